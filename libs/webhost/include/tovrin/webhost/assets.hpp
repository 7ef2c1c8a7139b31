#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovrin::webhost {

// One page file as the program stores it: the request path and the file's Brotli stream.
struct Asset {
  std::string_view path;    // "/index.html", "/assets/index-abc.js"
  std::string_view brotli;  // RFC 7932 stream
};

// The embedded page: entries sorted by path (byte order), as tovrin_embed_page() generates them.
class AssetTable {
 public:
  AssetTable() = default;
  explicit AssetTable(std::span<const Asset> sorted);

  // Exact look-up of one request path.
  const Asset* find(std::string_view path) const;
  std::span<const Asset> entries() const { return entries_; }

 private:
  std::span<const Asset> entries_;
};

// The file served for a request path: the path itself, then the path + ".html", then the path +
// "/index.html", and last "/index.html" (so unknown paths of a single-page app get the entry
// document). Null only when the table has no entry document either.
const Asset* resolve_asset(const AssetTable& table, std::string_view request_path);

// The content type of a file: by its content's signature where it has a known one (fonts,
// images), else by the path's extension; "application/octet-stream" when neither tells.
std::string_view content_type(std::string_view path, std::string_view bytes);

// Decompresses a whole Brotli stream into a fresh buffer.
[[nodiscard]] std::expected<std::string, std::string> brotli_decompress(std::string_view stream);

// The request path of an address at `origin` ("http://tovrin.localhost"): what follows the
// origin up to "?" or "#", percent-decoded ("/" when empty); none for an address elsewhere.
std::optional<std::string> request_path(std::string_view url, std::string_view origin);

struct ServedAsset {
  std::string content_type;
  std::string body;
};

// Serves one request of the page's origin: look-up with fallbacks, decompression (no cache; every
// request decompresses again), content type.
[[nodiscard]] std::expected<ServedAsset, std::string> serve_asset(const AssetTable& table,
                                                                  std::string_view request_path);

}  // namespace tovrin::webhost
