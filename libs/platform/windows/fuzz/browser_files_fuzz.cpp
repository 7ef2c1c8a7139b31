// The browser profile readers: the input, split at NUL bytes, is a profile's Preferences, its
// Secure Preferences, an extension's manifest.json and its English messages.json. Any content is
// read or left out, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browser_files.hpp"
#include "memory_fs.hpp"

using namespace tovrin::platform_windows;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    std::size_t end = input.find('\0', start);
    parts.emplace_back(input.substr(start, end - start));
    if (end == std::string_view::npos || parts.size() == 4) break;
    start = end + 1;
  }
  parts.resize(4);

  const std::string base = R"(C:\Users\u\AppData\Local)";
  const std::string profile = base + R"(\Google\Chrome\User Data\Default)";
  const std::string id(32, 'a');
  const std::string version = profile + R"(\Extensions\)" + id + R"(\1.0_0)";
  testing::MemoryFs fs;
  fs.file(profile + R"(\Preferences)", parts[0]);
  fs.file(profile + R"(\Secure Preferences)", parts[1]);
  fs.file(version + R"(\manifest.json)", parts[2]);
  fs.file(version + R"(\_locales\en\messages.json)", parts[3]);

  (void)read_browser_profiles(fs, base);
  // The manifest and messages are read even when the fuzzed Preferences name no extension.
  (void)read_extension(fs, profile, id, tovrin::base::Json::object());
  if (auto settings = read_json_file(fs, profile + R"(\Preferences)")) {
    (void)read_extension(fs, profile, id, *settings);
  }
  (void)search_host_of(parts[0]);
  return 0;
}
