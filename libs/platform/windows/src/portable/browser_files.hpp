#pragma once

// Chrome's and Edge's profile files: the extensions of each profile with their flags, and the
// host of its default search engine. Read only; a file that cannot be read leaves its part out.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/core/platform.hpp"

namespace tovrin::platform_windows {

constexpr std::uint64_t kMaxJsonFile = 33554432;

// Host and path of the stores' update services, as they appear in an extension's update_url.
extern const std::string_view kChromeStoreMarker;
extern const std::string_view kEdgeStoreMarker;

// Every Chrome profile, then every Edge profile, under the local application data folder.
std::vector<core::BrowserProfile> read_browser_profiles(const FileSystem& fs,
                                                        std::string_view base);

// One JSON document: at most 32 MiB, UTF-8, no byte-order mark, nothing but white space around,
// nested at most base::kMaxJsonDepth deep. A name given twice in an object keeps its last value.
std::optional<base::Json> read_json_file(const FileSystem& fs, const std::string& path);

// An extension from its settings, or nothing when it is not one the user could have installed.
std::optional<core::Extension> read_extension(const FileSystem& fs, const std::string& profile,
                                              const std::string& id, const base::Json& settings);

// The extension's newest version folder by byte order of the names.
std::optional<std::string> extension_version_dir(const FileSystem& fs, const std::string& profile,
                                                 const std::string& id);

// The texts among an array's elements; nothing for any other value.
std::vector<std::string> string_items(const base::Json& value);

// The lower-cased host of a search URL template, or nothing.
std::optional<std::string> search_host_of(std::string_view url);

}  // namespace tovrin::platform_windows
