#pragma once

// Finding the installed web view runtime: which registry entries are asked in which order, how a
// version is read and compared, and where the runtime's DLL lies. Portable (no Win32 calls), so
// it is tested on every build; windows/runtime_loader.cpp supplies the registry and the files.
// Paths are Windows paths in UTF-8 with backslashes, whatever the build.

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::webhost::runtime {

// a.b.c.d, compared number by number from the left.
struct Version {
  std::array<std::uint32_t, 4> parts{};
  auto operator<=>(const Version&) const = default;
  std::string text() const;
};
// Exactly four dot-separated decimal numbers, each below 2^32; anything else is no version.
std::optional<Version> parse_version(std::string_view text);

// The oldest runtime whose interfaces cover every one this host needs; newer ones it only uses
// after asking the runtime for them.
inline constexpr Version kMinimumVersion{{86, 0, 622, 0}};

enum class Root { machine, user };
std::string_view root_name(Root root);  // "HKLM", "HKCU"

struct Channel {
  std::string_view name;  // "stable", "beta", "dev", "canary"
  std::string_view guid;  // the channel's key under ClientState, braces included
};
// The release channels in the order they are tried: the first with a usable install wins.
std::span<const Channel> channels();

struct Candidate {
  Channel channel;
  Root root;
};
// Every channel in order, each on the machine's install first, then the user's.
std::vector<Candidate> search_order();

// Relative to HKLM or HKCU, read in the 32-bit view of the registry; value "EBWebView".
std::string client_state_key(const Channel& channel);
inline constexpr std::string_view kLocationValue = "EBWebView";

// The runtime DLL of a version (or fixed-version) folder, for a process of `arch` ("x64").
std::string runtime_dll(std::string_view folder, std::string_view arch);
// The last component of a folder path, trailing separators ignored.
std::string last_component(std::string_view folder);
// "C:\..." or "C:/...", or a UNC path "\\server\share".
bool is_absolute_path(std::string_view path);
// The override folder as the runtime is loaded from: absolute as it is, else relative to the
// program's own folder.
std::string resolve_override(std::string_view folder, std::string_view exe_dir);

// What the search asks of the system.
struct Probe {
  // The EBWebView value of one channel and root; none when the key or value is missing.
  std::function<std::optional<std::string>(const Channel&, Root)> location;
  std::function<bool(const std::string& path)> exists;
  // The product version in a DLL's version resource.
  std::function<std::optional<std::string>(const std::string& dll)> dll_version;
};

struct Inputs {
  std::optional<std::string> override_folder;  // WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
  std::string exe_dir;
  std::string arch = "x64";
  Version minimum = kMinimumVersion;
};

struct Runtime {
  std::string dll;
  Version version;
  int runtime_type = 0;  // 0: installed for the machine or the user; 1: a folder of the app's
  std::string source;    // where it was found, for messages: "stable (HKLM)", a folder
};

// Why no runtime can be used, in plain words; `too_old` when the only ones found are older than
// the minimum (the user then needs an update rather than an install).
struct Unusable {
  std::string text;
  bool too_old = false;
};

// The runtime to load: the override folder when one is given (and nothing else then), else the
// first channel and root whose install is new enough and has its DLL.
[[nodiscard]] std::expected<Runtime, Unusable> find_runtime(const Inputs& inputs,
                                                            const Probe& probe);

}  // namespace tovrin::webhost::runtime
