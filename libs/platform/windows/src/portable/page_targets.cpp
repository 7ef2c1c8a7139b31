/*
 * Maps each SystemPage and Site value to what opens it, by indexing fixed tables laid out in enum
 * order. Settings pages go through explorer.exe with a URI argument. Browser pages name the
 * browser's program and its own internal page.
 */
#include "page_targets.hpp"

#include <array>

#include "tovrin/base/fatal.hpp"

namespace tovrin::platform_windows {
namespace {

// Marked as not a browser, so the address is handed to explorer.exe.
constexpr PageTarget settings(std::string_view address) {
  return {"explorer.exe", false, address};
}
// Marked as a browser, so the program is found by its file name in App Paths.
constexpr PageTarget chrome(std::string_view page) {
  return {"chrome.exe", true, page};
}
constexpr PageTarget edge(std::string_view page) {
  return {"msedge.exe", true, page};
}

// In the order of SystemPage.
constexpr std::array<PageTarget, 27> kPages{
    settings("ms-settings:windowsupdate"),
    settings("windowsdefender:"),
    settings("ms-settings:storagesense"),
    settings("ms-settings:network-status"),
    settings("ms-settings:network-proxy"),
    chrome("chrome://extensions"),
    edge("edge://extensions"),
    chrome("chrome://settings/search"),
    edge("edge://settings/search"),
    settings("ms-settings:appsfeatures"),
    settings("ms-settings:startupapps"),
    settings("ms-settings:display"),
    settings("ms-settings:powersleep"),
    settings("ms-settings:batterysaver"),
    settings("ms-settings:sound"),
    settings("ms-settings:bluetooth"),
    settings("ms-settings:printers"),
    settings("ms-settings:notifications"),
    settings("ms-settings:defaultapps"),
    settings("ms-settings:troubleshoot"),
    settings("ms-settings:network-wifi"),
    settings("ms-settings:mousetouchpad"),
    settings("ms-settings:dateandtime"),
    settings("ms-settings:recovery"),
    settings("ms-settings:backup"),
    settings("ms-settings:privacy-webcam"),
    settings("ms-settings:privacy-microphone"),
};

// In the order of Site.
constexpr std::array<std::string_view, 6> kSites{
    "https://www.malwarebytes.com/adwcleaner",
    "https://www.malwarebytes.com/",
    "https://ublockorigin.com/",
    "https://www.diskanalyzer.com/",
    "https://crystalmark.info/en/software/crystaldiskinfo/",
    "https://www.speedtest.net/",
};

// Each table has one row per value.
static_assert(kPages.size() == base::enum_count<core::SystemPage>());
// These asserts fail the build when an enum gains or loses a value without its table row. They do
// not check the order of the rows.
static_assert(kSites.size() == base::enum_count<core::Site>());

}  // namespace

PageTarget page_target(core::SystemPage page) {
  auto i = static_cast<std::size_t>(page);
  // A value at or past the table's end stops the program here instead of reading past the table.
  if (i >= kPages.size()) base::fatal("unknown settings page");
  return kPages[i];
}

std::string_view site_address(core::Site site) {
  auto i = static_cast<std::size_t>(site);
  if (i >= kSites.size()) base::fatal("unknown site");
  return kSites[i];
}

}  // namespace tovrin::platform_windows
