#pragma once

// What the Windows window tells the user when the web view cannot be had or stops: the cause of a
// failed start read from the runtime's error code, whether a failed creation is worth one more
// try, and the texts, in English or Ukrainian (dialog_language.hpp says which). Portable (error
// codes as plain numbers), so the table is tested on every build.

#include <cstdint>
#include <string>
#include <string_view>

namespace tovrin::webhost::detail {

enum class StartCause {
  no_runtime,       // no usable runtime on this PC: points to the runtime download
  runtime_too_old,  // only an older runtime: points to the download as well
  access_denied,    // the web view's data folder may not be written
  disk_full,        // the disk holding that folder is full (our own check of the folder)
  // The runtime refuses to start another version while running web views hold too many older
  // ones after an update: closing those programs or restarting helps, freeing space does not.
  old_versions_in_use,
  data_folder_is_file,  // a file stands where the web view's data folder must be
  failed,               // anything else
};

// The cause behind an error code of the runtime or of Windows (HRESULT).
StartCause cause_of(std::uint32_t hresult);

// The codes after which a new try cannot help: the window was closed while the web view was made
// (E_ABORT), or the profile is in use with other settings (ERROR_INVALID_STATE). Every other
// failure to create the environment or the web view is tried once more from a fresh environment.
inline constexpr std::uint32_t kAborted = 0x80004004u;
inline constexpr std::uint32_t kInvalidState = 0x8007139Fu;
bool worth_retrying(std::uint32_t hresult);

enum class Language { en, uk };
// The language of the messages for a Windows language id (GetUserDefaultUILanguage): Ukrainian
// for any Ukrainian locale, English otherwise.
Language language_for(std::uint16_t language_id);

// Where the runtime is downloaded from.
inline constexpr std::string_view kRuntimePage =
    "https://developer.microsoft.com/microsoft-edge/webview2/";

// The message for a start that failed for `cause`; `detail` is the technical reason, shown last;
// `data_folder` is the web view's data folder, named where the cause is about it.
std::string start_failure_text(StartCause cause, std::string_view product, std::string_view detail,
                               Language language, std::string_view data_folder = {});
// The runtime's browser process ended while the app ran.
std::string runtime_stopped_text(std::string_view product, Language language);
// The page's process failed again after the one reload.
std::string page_failed_text(std::string_view product, Language language);

}  // namespace tovrin::webhost::detail
