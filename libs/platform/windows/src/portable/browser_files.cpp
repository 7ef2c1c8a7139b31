/*
 * Reads Chromium-style browser profiles through the FileSystem interface and turns each profile's
 * extension settings into core::Extension records along with its default search host.
 * read_browser_profiles walks each folder in kBrowserFolders and keeps the names that
 * is_profile_name accepts. For each profile it parses Preferences, which must exist, and Secure
 * Preferences, which may not, then merges their extensions.settings by id and hands each entry to
 * read_extension. read_extension uses the manifest embedded in the settings, or else reads
 * manifest.json from the highest-named version folder, which extension_name also searches for
 * localized names. Missing, oversized or malformed files give nullopt or leave the item out.
 */
#include "browser_files.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>

#include "clean_walk.hpp"

namespace tovrin::platform_windows {

using base::Json;

// Both markers are matched as substrings anywhere in a manifest's update_url, not as a prefix.
const std::string_view kChromeStoreMarker = "clients2.google.com/service/update2/crx";
const std::string_view kEdgeStoreMarker = "edge.microsoft.com/extensionwebstorebase";

namespace {

// Each pattern is compared whole against every permission and match string, so a narrower pattern
// never counts as all sites.
constexpr std::array<std::string_view, 5> kAllSitesPatterns{"<all_urls>", "*://*/*", "http://*/*",
                                                            "https://*/*", "*://*/"};

// A whole JSON number that fits a signed 64-bit value.
std::optional<std::int64_t> integer_of(const Json* v) {
  if (!v) return std::nullopt;
  // An unsigned value above the int64 maximum, such as 2^63, gives nullopt instead of wrapping to
  // a negative number. Floats, strings and other types give nullopt too.
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(u);
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  return std::nullopt;
}

// Returns null for a non-object or a missing key. Callers check each step for null before looking
// one level deeper.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool is_true(const Json* v) {
  return v && v->is_boolean() && v->get<bool>();
}

const std::string* text_of(const Json* v) {
  return v && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}

// Only exactly 32 characters from 'a' to 'p' pass, so uppercase ids are rejected before any file
// is read.
bool is_extension_id(std::string_view id) {
  return id.size() == 32 &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= 'a' && c <= 'p'; });
}

// Only ASCII letters change; bytes of multi-byte UTF-8 characters are left as they are.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A missing name gives the id, and an empty name gives an empty string. For "__MSG_appName__" (15
// characters) the key is substr(6, 7), which is "appName". The minimum length of 8 keeps the
// prefix and the suffix from overlapping.
std::string extension_name(const FileSystem& fs, const std::string& profile, const std::string& id,
                           const Json& manifest) {
  const std::string* name = text_of(member(manifest, "name"));
  if (!name) return id;
  if (name->empty()) return {};
  if (!(name->starts_with("__MSG_") && name->size() >= 8 && name->ends_with("__"))) return *name;
  std::string key = name->substr(6, name->size() - 8);
  const std::string* locale_text = text_of(member(manifest, "default_locale"));
  // Only the default_locale folder, or "en" when none is set, is tried. If its messages.json is
  // missing, the result is the id.
  std::string locale = locale_text ? *locale_text : "en";
  auto version = extension_version_dir(fs, profile, id);
  if (!version) return id;
  auto messages = read_json_file(
      fs, join_path(join_path(join_path(*version, "_locales"), locale), "messages.json"));
  if (!messages || !messages->is_object()) return id;
  // Keys match without regard to ASCII case. The first matching member decides the result, and if
  // its message is not a string the id is returned.
  std::string wanted = ascii_lower(key);
  for (const auto& [member_name, value] : messages->items()) {
    if (ascii_lower(member_name) != wanted) continue;
    const std::string* message = text_of(member(value, "message"));
    return message ? *message : id;
  }
  return id;
}

}  // namespace

// A value that is not an array gives an empty list, and non-string items are skipped.
std::vector<std::string> string_items(const Json& value) {
  std::vector<std::string> out;
  if (!value.is_array()) return out;
  for (const auto& item : value) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

std::optional<Json> read_json_file(const FileSystem& fs, const std::string& path) {
  auto bytes = fs.read_file(path, kMaxJsonFile);
  if (!bytes) return std::nullopt;
  // The reader would skip a byte-order mark; such a file is not one the browsers write.
  if (bytes->starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // The browsers' own files keep the last of a repeated name; nesting past the reader's limit
  // leaves the file unread rather than letting its depth reach the stack.
  auto value = base::parse_json(*bytes, base::DuplicateKeys::keep_last);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// The highest name is chosen by byte-wise string comparison, so "9.0_0" beats "10.0_0". Entries
// that do not lead to a folder are ignored.
std::optional<std::string> extension_version_dir(const FileSystem& fs, const std::string& profile,
                                                 const std::string& id) {
  std::string folder = join_path(join_path(profile, "Extensions"), id);
  auto names = fs.list(folder);
  if (!names) return std::nullopt;
  std::vector<std::string> folders;
  for (const auto& name : *names) {
    if (fs.leads_to_folder(join_path(folder, name))) folders.push_back(name);
  }
  if (folders.empty()) return std::nullopt;
  return join_path(folder, *std::max_element(folders.begin(), folders.end()));
}

std::optional<core::Extension> read_extension(const FileSystem& fs, const std::string& profile,
                                              const std::string& id, const Json& settings) {
  if (!is_extension_id(id)) return std::nullopt;
  // A missing or non-integer location counts as 1.
  std::int64_t location = integer_of(member(settings, "location")).value_or(1);
  if (is_true(member(settings, "was_installed_by_default")) ||
      is_true(member(settings, "was_installed_by_oem"))) {
    return std::nullopt;
  }
  // Extensions with these location values are left out, just like default and OEM installs.
  if (location == 5 || location == 7 || location == 9 || location == 10) return std::nullopt;

  // If the settings carry no object manifest and the file on disk cannot be found or parsed, the
  // extension is dropped.
  Json manifest;
  if (const Json* m = member(settings, "manifest"); m && m->is_object()) {
    manifest = *m;
  } else {
    auto version = extension_version_dir(fs, profile, id);
    if (!version) return std::nullopt;
    auto read = read_json_file(fs, join_path(*version, "manifest.json"));
    if (!read) return std::nullopt;
    manifest = std::move(*read);
  }

  core::Extension ext;
  ext.id = id;
  // The first rule that applies decides. A non-zero integer or a non-empty array of
  // disable_reasons means disabled; otherwise a present state decides. For example,
  // disable_reasons 0 with state 0 gives disabled.
  const Json* reasons = member(settings, "disable_reasons");
  if (auto n = integer_of(reasons); n && *n != 0) {
    ext.enabled = false;
  } else if (reasons && reasons->is_array() && !reasons->empty()) {
    ext.enabled = false;
  } else if (auto state = integer_of(member(settings, "state"))) {
    ext.enabled = *state != 0;
  } else {
    ext.enabled = true;
  }

  const std::string* update = text_of(member(manifest, "update_url"));
  std::string_view update_url = update ? std::string_view(*update) : std::string_view();
  ext.name = extension_name(fs, profile, id, manifest);
  ext.from_store = is_true(member(settings, "from_webstore")) ||
                   update_url.find(kChromeStoreMarker) != std::string_view::npos ||
                   update_url.find(kEdgeStoreMarker) != std::string_view::npos;

  // Patterns are gathered from permissions, host_permissions and each content script's matches.
  std::vector<std::string> patterns;
  auto add = [&](const Json* v) {
    if (!v) return;
    auto items = string_items(*v);
    patterns.insert(patterns.end(), items.begin(), items.end());
  };
  add(member(manifest, "permissions"));
  add(member(manifest, "host_permissions"));
  if (const Json* scripts = member(manifest, "content_scripts"); scripts && scripts->is_array()) {
    for (const auto& script : *scripts) add(member(script, "matches"));
  }
  ext.all_sites = std::any_of(patterns.begin(), patterns.end(), [](const std::string& p) {
    return std::find(kAllSitesPatterns.begin(), kAllSitesPatterns.end(), p) !=
           kAllSitesPatterns.end();
  });
  ext.by_other_program = location == 2 || location == 3 || location == 6;
  return ext;
}

std::optional<std::string> search_host_of(std::string_view url) {
  auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  auto rest = url.substr(scheme + 3);
  if (auto next = rest.find("://"); next != std::string_view::npos) rest = rest.substr(0, next);
  rest = rest.substr(0, rest.find_first_of(":/?"));
  if (rest.empty()) return std::nullopt;
  return ascii_lower(rest);
}

std::vector<core::BrowserProfile> read_browser_profiles(const FileSystem& fs,
                                                        std::string_view base) {
  std::vector<core::BrowserProfile> out;
  for (const auto& browser : kBrowserFolders) {
    std::string data = join_path(base, browser.relative);
    auto names = fs.list(data);
    // A browser whose data folder cannot be listed is skipped.
    if (!names) continue;
    for (const auto& name : *names) {
      if (!is_profile_name(name)) continue;
      std::string profile = join_path(data, name);
      auto prefs = read_json_file(fs, join_path(profile, "Preferences"));
      // A profile whose Preferences cannot be read is left out entirely.
      if (!prefs) continue;
      // A missing Secure Preferences becomes a null Json, for which member finds nothing.
      auto secure = read_json_file(fs, join_path(profile, "Secure Preferences")).value_or(Json());

      // Secure Preferences wins per extension, whole value for whole value.
      std::map<std::string, Json> settings;
      // Preferences is merged first, so a Secure Preferences entry replaces that id's whole value.
      for (const Json* doc : {&*prefs, &secure}) {
        const Json* all = member(*doc, "extensions");
        if (all) all = member(*all, "settings");
        if (!all || !all->is_object()) continue;
        for (const auto& [id, value] : all->items()) settings[id] = value;
      }

      core::BrowserProfile record;
      record.browser = browser.browser;
      // The map yields the ids in sorted order, so extensions are listed in that order.
      for (const auto& [id, value] : settings) {
        if (auto ext = read_extension(fs, profile, id, value)) {
          record.extensions.push_back(std::move(*ext));
        }
      }
      const Json* url = member(*prefs, "default_search_provider_data");
      if (url) url = member(*url, "template_url_data");
      if (url) url = member(*url, "url");
      // The search host comes only from Preferences, never from Secure Preferences.
      if (const std::string* text = text_of(url)) record.search_host = search_host_of(*text);
      out.push_back(std::move(record));
    }
  }
  return out;
}

}  // namespace tovrin::platform_windows
