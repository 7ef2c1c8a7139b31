/*
 * Appends one timestamped line to the service log. A log strictly larger than kLogRotateAbove is
 * first moved aside to service.log.1.
 */
#include <chrono>
#include <string>

#include <fmt/format.h>

#include "log_file.hpp"
#include "tovrin/win/handle.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {

using win::UniqueHandle;

void append_log(const std::filesystem::path& folder, std::string_view text) {
  auto file = folder / L"service.log";
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) {
    // The size comes in two 32-bit halves: a high part of 1 and a low part of 16 make 4294967312
    // bytes.
    std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (size > kLogRotateAbove) {
      auto previous = folder / L"service.log.1";
      // If the move fails, the file stays where it is and the line is still appended to it.
      MoveFileExW(file.c_str(), previous.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  }
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  long long seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  // A clock set before 1970 is written as 0.
  if (seconds < 0) seconds = 0;
  std::string line = fmt::format("{} {}\n", seconds, log_text(text));
  // Opened for each line, shared for deleting too, so the file can be read, moved or removed
  // while the service runs.
  UniqueHandle out(CreateFileW(file.c_str(), FILE_APPEND_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out.valid()) return;
  DWORD written = 0;
  WriteFile(out.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace tovrin::service
