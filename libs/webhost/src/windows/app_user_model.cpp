/*
 * Gives the process its AppUserModelID and registers that ID for the user with a display name and
 * an icon file. The Context overload of register_app_user_model picks the widest PNG image in the
 * program's icon group resource and writes it into the given folder only when the file holds
 * different bytes. It then hands that path to the AppUserModel overload, which writes each
 * registry value only when it differs. Registration failures are dropped, and
 * set_app_user_model_id only tags the process.
 */
#include "app_user_model.hpp"

#include <fmt/format.h>

#include <shobjidl.h>

#include <array>
#include <fstream>
#include <iterator>
#include <utility>

#include "tovrin/base/result.hpp"
#include "tovrin/win/handle.hpp"
#include "tovrin/win/registry.hpp"
#include "tovrin/win/text.hpp"
#include "window_icon.hpp"

namespace tovrin::webhost::detail {
namespace {

// Icon images stored as PNG start with these eight bytes; bitmap images do not.
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// Returns an empty view when the resource is missing or cannot be loaded; otherwise the view
// points into the loaded module's resource data.
std::string_view resource_bytes(HMODULE module, LPCWSTR type, WORD id) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return {};
  return {static_cast<const char*>(data), SizeofResource(module, found)};
}

// Little-endian: bytes 0x02, 0x01 at `at` give 0x0102. The caller keeps at + 1 inside `bytes`.
std::uint16_t u16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Leaves `path` alone when it already holds `bytes`.
bool keep_file(const std::filesystem::path& path, std::string_view bytes) {
  {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file falls through to writing; equal bytes leave the file and its
    // timestamp untouched.
    if (in && std::string(std::istreambuf_iterator<char>(in), {}) == bytes) return true;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // False when opening, writing or closing failed, and the caller then registers no icon.
  return static_cast<bool>(out);
}

}  // namespace

std::wstring app_user_model_key(std::string_view id) {
  // For the ID "a.b" this gives Software\Classes\AppUserModelId\a.b.
  return L"Software\\Classes\\AppUserModelId\\" + win::to_wide(std::string(id));
}

std::expected<void, std::string> register_app_user_model(const AppUserModel& model) {
  // With an empty ID the key would be the AppUserModelId key itself.
  if (model.id.empty()) return std::unexpected(std::string("no application identifier"));
  win::UniqueKey key;
  LSTATUS status =
      RegCreateKeyExW(HKEY_CURRENT_USER, app_user_model_key(model.id).c_str(), 0, nullptr, 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key.out(), nullptr);
  if (status != ERROR_SUCCESS) {
    return std::unexpected(fmt::format("cannot register {}: {}", model.id,
                                       win::system_error_text(static_cast<DWORD>(status))));
  }
  std::array<std::pair<const wchar_t*, std::string>, 2> values = {
      std::pair{L"DisplayName", model.display_name},
      std::pair{L"IconUri", win::from_wide(model.icon.wstring())}};
  for (const auto& [name, text] : values) {
    if (text.empty()) continue;
    // A value that already holds this text is not written again.
    if (auto now = win::read_text(key.get(), name); now && *now == text) continue;
    const std::wstring wide = win::to_wide(text);
    status = RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                            static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) {
      return std::unexpected(fmt::format("cannot register {}: {}", model.id,
                                         win::system_error_text(static_cast<DWORD>(status))));
    }
  }
  return {};
}

std::optional<std::string> png_icon(HMODULE module, WORD group) {
  // The group: a 6-byte header whose last word counts the entries, then 14 bytes per image with
  // its width (0 for 256) first and its RT_ICON id last.
  const std::string_view directory = resource_bytes(module, RT_GROUP_ICON, group);
  // Shorter than the 6-byte header, the group cannot even give a count.
  if (directory.size() < 6) return std::nullopt;
  const std::size_t count = u16(directory, 4);
  std::optional<std::string> best;
  int best_width = 0;
  // Stops at the last whole entry the data holds, so a count larger than the resource cannot read
  // past it: 3 entries need 6 + 42 = 48 bytes.
  for (std::size_t i = 0; i < count && 6 + (i + 1) * 14 <= directory.size(); ++i) {
    const std::size_t entry = 6 + i * 14;
    const int width = directory[entry] == 0 ? 256 : static_cast<unsigned char>(directory[entry]);
    // Only a strictly wider image is loaded at all, so among equal widths the first PNG stays.
    if (width <= best_width) continue;
    const std::string_view image = resource_bytes(module, RT_ICON, u16(directory, entry + 12));
    // A wider bitmap image is skipped without raising best_width, so a narrower PNG can still be
    // chosen.
    if (!image.starts_with(kPngSignature)) continue;
    best = std::string(image);
    best_width = width;
  }
  return best;
}

void set_app_user_model_id(const Context& context) {
  // The call's result is not checked; an empty identifier leaves the process's ID as it was.
  if (!context.identifier.empty()) {
    SetCurrentProcessExplicitAppUserModelID(win::to_wide(context.identifier).c_str());
  }
}

void register_app_user_model(const Context& context, const std::filesystem::path& folder) {
  if (context.identifier.empty()) return;
  AppUserModel model{context.identifier, context.product_name, {}};
  if (auto icon = png_icon(GetModuleHandleW(nullptr), kApplicationIcon)) {
    const auto file = folder / "icon.png";
    // IconUri is written only when the file now holds the icon's bytes.
    if (keep_file(file, *icon)) model.icon = file;
  }
  base::ignore_error(register_app_user_model(model), "notifications then show the bare ID");
}

}  // namespace tovrin::webhost::detail
