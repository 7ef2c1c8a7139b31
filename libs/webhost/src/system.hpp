#pragma once

// What the host asks of the system it runs on; windows/system_windows.cpp and
// linux/system_linux.cpp answer it.

#include <expected>
#include <functional>
#include <string>

#include <tovrin/webhost/folders.hpp>

namespace tovrin::webhost::detail {

// The user's own folders for the application `identifier`: its data, the web view's profile and
// cache.
[[nodiscard]] std::expected<Folders, std::string> system_folders(const std::string& identifier);

// Runs `job` on a thread of its own that nobody joins; ends the process when none can start.
void start_job(std::move_only_function<void()> job);

}  // namespace tovrin::webhost::detail
