/*
 * Serves the application's embedded assets. request_path turns a URL of the app's origin into a
 * percent-decoded path. resolve_asset looks it up through a chain of fallbacks in an AssetTable,
 * which binary-searches a span sorted by path. serve_asset decompresses the found asset with
 * Brotli and labels it by content_type: first by the bytes' signature, then by the file extension.
 */
#include <tovrin/webhost/assets.hpp>

#include <algorithm>

#include <tovrin/base/fatal.hpp>
#include <tovrin/webhost/permissions.hpp>

namespace tovrin::webhost {
namespace {

// Every path that matches nothing, and the root, ends here.
constexpr std::string_view kEntryDocument = "/index.html";

bool has_prefix(std::string_view bytes, std::string_view magic) {
  return bytes.starts_with(magic);
}

// Only a dot after the last slash counts: "/x/App.JS" gives "js", while "/a.b/c" and "/README"
// give "".
std::string lowered_extension(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  std::string ext(path.substr(dot + 1));
  for (auto& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

}  // namespace

// The table refers to the caller's span without copying it, so the span must outlive the table.
// The >= test makes equal neighbours fail too, so duplicate paths reach base::fatal like unsorted
// ones.
AssetTable::AssetTable(std::span<const Asset> sorted) : entries_(sorted) {
  const bool ordered =
      std::adjacent_find(sorted.begin(), sorted.end(), [](const Asset& a, const Asset& b) {
        return a.path >= b.path;
      }) == sorted.end();
  if (!ordered) base::fatal("webhost: asset table not sorted by path");
}

const Asset* AssetTable::find(std::string_view path) const {
  // lower_bound depends on the order the constructor checked; only an exact match is returned.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                             [](const Asset& a, std::string_view p) { return a.path < p; });
  return it != entries_.end() && it->path == path ? &*it : nullptr;
}

const Asset* resolve_asset(const AssetTable& table, std::string_view request_path) {
  std::string path(request_path);
  // A path without a leading slash gets one, so "about" and "/about" resolve alike.
  if (!path.starts_with('/')) path.insert(0, "/");
  if (path == "/") return table.find(kEntryDocument);
  // Fallback order: exact path, then path + ".html", then its directory's index.html; "/about"
  // tries "/about", "/about.html", "/about/index.html" and then "/index.html".
  if (const auto* a = table.find(path)) return a;
  if (const auto* a = table.find(path + ".html")) return a;
  std::string dir = path;
  while (dir.size() > 1 && dir.ends_with('/')) dir.pop_back();
  if (const auto* a = table.find(dir + "/index.html")) return a;
  // Any other path gets the entry document, so routes the page handles itself still load it.
  return table.find(kEntryDocument);
}

std::string_view content_type(std::string_view path, std::string_view bytes) {
  // Signatures first: they tell the truth whatever the file is called.
  if (has_prefix(bytes, "wOF2") || has_prefix(bytes, "wOFF")) return "application/font-woff";
  if (has_prefix(bytes, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (has_prefix(bytes, "GIF87a") || has_prefix(bytes, "GIF89a")) return "image/gif";
  if (has_prefix(bytes, "\xff\xd8\xff")) return "image/jpeg";
  // WEBP needs 12 bytes because its tag sits at offset 8 behind the RIFF header.
  if (bytes.size() >= 12 && has_prefix(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") {
    return "image/webp";
  }
  // This four-byte signature holds NULs, so the view is built with an explicit length.
  if (has_prefix(bytes, std::string_view("\0\0\1\0", 4))) return "image/x-icon";

  static constexpr std::pair<std::string_view, std::string_view> kByExtension[] = {
      {"html", "text/html"},       {"htm", "text/html"},         {"js", "text/javascript"},
      {"mjs", "text/javascript"},  {"css", "text/css"},          {"json", "application/json"},
      {"map", "application/json"}, {"svg", "image/svg+xml"},     {"png", "image/png"},
      {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},       {"gif", "image/gif"},
      {"webp", "image/webp"},      {"ico", "image/x-icon"},      {"woff2", "font/woff2"},
      {"woff", "font/woff"},       {"ttf", "font/ttf"},          {"otf", "font/otf"},
      {"txt", "text/plain"},       {"wasm", "application/wasm"},
  };
  // The lower-cased extension is compared; a path without one gives "", which matches no entry.
  const std::string ext = lowered_extension(path);
  for (const auto& [e, type] : kByExtension) {
    if (e == ext) return type;
  }
  return "application/octet-stream";
}

std::optional<std::string> request_path(std::string_view url, std::string_view origin) {
  // Anything outside the app's origin has no request path.
  if (origin_of(url) != origin) return std::nullopt;
  std::string_view rest = url.substr(url.find("//") + 2);
  const auto path_start = rest.find_first_of("/?#");
  rest = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
  // Query and fragment are dropped before decoding.
  rest = rest.substr(0, rest.find_first_of("?#"));
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A '%' is decoded only when two hex digits follow it, else kept as is: "/a%20b" gives "/a b",
    // "/%zz" stays "/%zz". Decoding happens once, so "%2F" becomes a real "/".
    if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
      path += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  if (path.empty()) path = "/";
  return path;
}

std::expected<ServedAsset, std::string> serve_asset(const AssetTable& table,
                                                    std::string_view request_path) {
  const Asset* asset = resolve_asset(table, request_path);
  // The error names the path as requested, not as resolved.
  if (!asset) return std::unexpected(std::string("not found: ") + std::string(request_path));
  auto body = brotli_decompress(asset->brotli);
  if (!body) return std::unexpected(std::string(asset->path) + ": " + body.error());
  // The type comes from the table's path and the decompressed bytes, so a fallback to index.html
  // is served as HTML.
  return ServedAsset{std::string(content_type(asset->path, *body)), std::move(*body)};
}

}  // namespace tovrin::webhost
