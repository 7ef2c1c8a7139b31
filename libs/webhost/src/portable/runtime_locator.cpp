/*
 * Runs the runtime search against a Probe supplied by the caller, so the registry and files are
 * reached only through its three functions. find_runtime either checks one override folder or
 * walks search_order, reading each install's version from its folder name. The helpers build the
 * registry key, the DLL path and the resolved override folder, all with backslashes.
 */
#include "runtime_locator.hpp"

#include <fmt/format.h>

namespace tovrin::webhost::runtime {
namespace {

// The order of these entries is the order in which channels are tried.
constexpr Channel kChannels[] = {
    {"stable", "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"},
    {"beta", "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"},
    {"dev", "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"},
    {"canary", "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"},
};

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

std::string_view trim_separators(std::string_view path) {
  while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
  return path;
}

bool contains_case_insensitive(std::string_view text, std::string_view part) {
  // ASCII case folding, which is enough for path text such as "Edge".
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    std::size_t j = 0;
    while (j < part.size() && lower(text[i + j]) == lower(part[j])) ++j;
    if (j == part.size()) return true;
  }
  return false;
}

std::string with_backslashes(std::string path) {
  for (auto& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

std::string Version::text() const {
  return fmt::format("{}.{}.{}.{}", parts[0], parts[1], parts[2], parts[3]);
}

std::optional<Version> parse_version(std::string_view text) {
  Version v;
  std::size_t at = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
    const std::size_t start = at;
    std::uint64_t n = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      n = n * 10 + static_cast<std::uint64_t>(text[at] - '0');
      // The check runs after each digit, so n never exceeds 4294967295 * 10 + 9 and cannot wrap;
      // "4294967296" gives none.
      if (n > 0xFFFFFFFFu) return std::nullopt;
      ++at;
    }
    // An empty part, as in "1..2.3", gives none; leading zeros, as in "01", are read as their
    // value.
    if (at == start) return std::nullopt;
    v.parts[i] = static_cast<std::uint32_t>(n);
  }
  if (at != text.size()) return std::nullopt;
  return v;
}

std::string_view root_name(Root root) {
  return root == Root::machine ? "HKLM" : "HKCU";
}

std::span<const Channel> channels() {
  return kChannels;
}

std::vector<Candidate> search_order() {
  std::vector<Candidate> order;
  for (const auto& c : kChannels) {
    // Gives eight candidates: stable for the machine, then stable for the user, then beta, dev and
    // canary in the same way.
    order.push_back({c, Root::machine});
    order.push_back({c, Root::user});
  }
  return order;
}

std::string client_state_key(const Channel& channel) {
  return fmt::format("Software\\Microsoft\\EdgeUpdate\\ClientState\\{}", channel.guid);
}

std::string runtime_dll(std::string_view folder, std::string_view arch) {
  // Example: folder "C:/rt/" with arch "x64" gives
  // "C:\rt\EBWebView\x64\EmbeddedBrowserWebView.dll".
  return fmt::format("{}\\EBWebView\\{}\\EmbeddedBrowserWebView.dll",
                     with_backslashes(std::string(trim_separators(folder))), arch);
}

std::string last_component(std::string_view folder) {
  folder = trim_separators(folder);
  std::size_t start = folder.size();
  while (start > 0 && !is_separator(folder[start - 1])) --start;
  return std::string(folder.substr(start));
}

bool is_absolute_path(std::string_view path) {
  const bool drive = path.size() >= 3 &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && is_separator(path[2]);
  // The third character must not be a separator, so three leading separators are not a UNC path;
  // "C:foo" is not absolute either.
  const bool unc =
      path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) && !is_separator(path[2]);
  return drive || unc;
}

std::string resolve_override(std::string_view folder, std::string_view exe_dir) {
  if (is_absolute_path(folder)) return with_backslashes(std::string(folder));
  // Example: "rt" with exe_dir "D:\app\" gives "D:\app\rt".
  return with_backslashes(fmt::format("{}\\{}", trim_separators(exe_dir), folder));
}

std::expected<Runtime, Unusable> find_runtime(const Inputs& inputs, const Probe& probe) {
  if (inputs.override_folder) {
    // The folder is resolved and converted to backslashes first, so the browser-folder check also
    // catches forward slashes. The trailing backslash that check adds lets a folder ending in
    // "\Edge\Application" match as well.
    const std::string folder = resolve_override(*inputs.override_folder, inputs.exe_dir);
    // The browser's own install folder is not a runtime, whatever it holds.
    if (contains_case_insensitive(folder + "\\", "\\Edge\\Application\\")) {
      return std::unexpected(Unusable{
          fmt::format("the folder {} is the browser's own, not a WebView2 Runtime", folder)});
    }
    const std::string dll = runtime_dll(folder, inputs.arch);
    if (!probe.exists(dll)) {
      return std::unexpected(Unusable{fmt::format("no WebView2 Runtime in the folder {}", folder)});
    }
    const auto text = probe.dll_version(dll);
    const auto version = text ? parse_version(*text) : std::nullopt;
    if (!version) {
      return std::unexpected(
          Unusable{fmt::format("the WebView2 Runtime in {} has no version", folder)});
    }
    if (*version < inputs.minimum) {
      return std::unexpected(
          Unusable{fmt::format("the WebView2 Runtime in {} is version {}, older than {}", folder,
                               version->text(), inputs.minimum.text()),
                   true});
    }
    // Type 1 marks a folder belonging to the app, and the source is that folder itself.
    return Runtime{dll, *version, 1, folder};
  }

  std::optional<std::string> too_old;
  for (const auto& candidate : search_order()) {
    const auto location = probe.location(candidate.channel, candidate.root);
    if (!location || location->empty()) continue;
    // The version comes from the folder name, not from the DLL, so a folder whose name is not a
    // version is skipped.
    const auto version = parse_version(last_component(*location));
    if (!version) continue;
    if (*version < inputs.minimum) {
      // Only the first too-old version found is named in the message.
      if (!too_old) too_old = version->text();
      continue;
    }
    const std::string dll = runtime_dll(*location, inputs.arch);
    if (!probe.exists(dll)) continue;
    // The first candidate that is new enough and has its DLL wins; its source reads like "stable
    // (HKLM)".
    return Runtime{dll, *version, 0,
                   fmt::format("{} ({})", candidate.channel.name, root_name(candidate.root))};
  }
  // Reached only when no candidate was usable; too_old then tells the caller that an update is
  // needed rather than an install.
  if (too_old) {
    return std::unexpected(
        Unusable{fmt::format("the installed WebView2 Runtime is version {}, older than {}",
                             *too_old, inputs.minimum.text()),
                 true});
  }
  return std::unexpected(Unusable{"no WebView2 Runtime is installed"});
}

}  // namespace tovrin::webhost::runtime
