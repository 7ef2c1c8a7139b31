#pragma once

// The DLLs a Windows program imports at load time, read from its file (a PE32+ image's import
// directory; delay-loaded imports are not among them), and the DLLs Windows always loads from
// System32 whatever the search order (the KnownDLLs of Windows 10 and 11, with ntdll and
// kernelbase). Portable: only bytes are read.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::test_support {

inline constexpr std::array<std::string_view, 30> kKnownDlls = {
    "advapi32.dll", "clbcatq.dll", "combase.dll",  "comdlg32.dll", "coml2.dll",    "difxapi.dll",
    "gdi32.dll",    "gdiplus.dll", "imagehlp.dll", "imm32.dll",    "kernel32.dll", "kernelbase.dll",
    "msctf.dll",    "msvcrt.dll",  "normaliz.dll", "nsi.dll",      "ntdll.dll",    "ole32.dll",
    "oleaut32.dll", "psapi.dll",   "rpcrt4.dll",   "sechost.dll",  "setupapi.dll", "shcore.dll",
    "shell32.dll",  "shlwapi.dll", "user32.dll",   "wldap32.dll",  "ws2_32.dll",   "wow64.dll",
};

inline bool is_known_dll(std::string_view name) {
  return std::find(kKnownDlls.begin(), kKnownDlls.end(), name) != kKnownDlls.end();
}

// Lower-cased names, in the order of the import directory; nullopt for a file that is not a
// 64-bit PE image.
inline std::optional<std::vector<std::string>> load_time_imports(
    const std::filesystem::path& program) {
  std::ifstream in(program, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
  auto u16 = [&](std::size_t at) -> std::uint32_t {
    return at + 2 <= b.size() ? b[at] | (b[at + 1] << 8) : 0;
  };
  auto u32 = [&](std::size_t at) -> std::uint32_t {
    return at + 4 <= b.size() ? u16(at) | (u16(at + 2) << 16) : 0;
  };
  if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return std::nullopt;
  const std::size_t pe = u32(0x3c);
  if (u32(pe) != 0x00004550u) return std::nullopt;  // "PE\0\0"
  const std::size_t optional_header = pe + 24;
  if (u16(optional_header) != 0x20b) return std::nullopt;  // PE32+
  const std::size_t sections = optional_header + u16(pe + 20);
  const std::uint32_t section_count = u16(pe + 6);
  // Data directory 1: the import directory.
  const std::uint32_t imports = u32(optional_header + 112 + 8);
  auto offset_of = [&](std::uint32_t rva) -> std::optional<std::size_t> {
    for (std::uint32_t i = 0; i < section_count; ++i) {
      const std::size_t s = sections + i * 40;
      const std::uint32_t virtual_address = u32(s + 12);
      const std::uint32_t size = std::max(u32(s + 8), u32(s + 16));
      if (rva >= virtual_address && rva < virtual_address + size) {
        return rva - virtual_address + u32(s + 20);
      }
    }
    return std::nullopt;
  };
  std::vector<std::string> out;
  if (imports == 0) return out;
  auto at = offset_of(imports);
  if (!at) return std::nullopt;
  for (std::size_t d = *at; d + 20 <= b.size(); d += 20) {
    const std::uint32_t name_rva = u32(d + 12);
    if (name_rva == 0) break;
    auto name_at = offset_of(name_rva);
    if (!name_at) return std::nullopt;
    std::string name;
    for (std::size_t i = *name_at; i < b.size() && b[i] != 0; ++i) {
      name.push_back(static_cast<char>(std::tolower(b[i])));
    }
    out.push_back(std::move(name));
  }
  return out;
}

}  // namespace tovrin::test_support
