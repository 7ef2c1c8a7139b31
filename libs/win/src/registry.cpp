/*
 * Opens registry keys and reads values as raw bytes, then as text or numbers. query_value grows
 * its buffer until the value fits. read_text and read_number pass the bytes and the registry type
 * to the base library's converters, and any failure comes back as an LSTATUS.
 */
#include "tovrin/win/registry.hpp"

#include "tovrin/base/registry_value.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::win {

std::expected<UniqueKey, LSTATUS> open_key(HKEY root, std::wstring_view path, REGSAM access) {
  // Copied so the API gets a null-terminated string; a string_view need not end in one.
  std::wstring p(path);
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(root, p.c_str(), 0, access, &key);
  if (status != ERROR_SUCCESS) return std::unexpected(status);
  return UniqueKey(key);
}

std::expected<RegValue, LSTATUS> query_value(HKEY key, std::wstring_view name) {
  std::wstring n(name);
  RegValue value;
  // Values up to 2048 bytes are read in one call; longer ones take a second call.
  DWORD size = 2048;
  while (true) {
    value.data.resize(size);
    DWORD type = 0;
    DWORD got = size;
    LSTATUS status = RegQueryValueExW(key, n.c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(value.data.data()), &got);
    if (status == ERROR_MORE_DATA) {
      // On ERROR_MORE_DATA, got holds the size needed. For example, a 5000-character string needs
      // 10002 bytes, so the buffer grows from 2048 straight to 10002. If no larger size is given,
      // the buffer doubles.
      size = got > size ? got : size * 2;
      continue;
    }
    if (status != ERROR_SUCCESS) return std::unexpected(status);
    value.type = type;
    // Trims the buffer to the bytes actually written, so the converters never see the unused tail.
    value.data.resize(got);
    return value;
  }
}

std::expected<std::string, LSTATUS> read_text(HKEY key, std::wstring_view name) {
  TOVRIN_TRY(value, query_value(key, name));
  TOVRIN_TRY_WRAP(text, LSTATUS, base::registry_text(value->type, value->data));
  return std::move(*text);
}

std::expected<std::uint32_t, LSTATUS> read_number(HKEY key, std::wstring_view name) {
  TOVRIN_TRY(value, query_value(key, name));
  TOVRIN_TRY_WRAP(number, LSTATUS, base::registry_number(value->type, value->data));
  return *number;
}

}  // namespace tovrin::win
