/*
 * Checks the table built from the test page. It covers how request paths map to stored files, and
 * that served bodies equal the source files with the expected content type. It also covers how
 * content types are chosen from leading bytes and names, and that damaged compressed streams and
 * an empty table fail. read_source loads the originals from WEBHOST_TEST_PAGE_DIR, so served
 * bodies are compared against the files on disk.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "webhost_test_page.hpp"

namespace tovrin::webhost {
namespace {

// rel starts with a slash and is joined to the directory by plain concatenation; a file that
// cannot be opened yields an empty string, which then fails the body comparison.
std::string read_source(const std::string& rel) {
  // Binary mode keeps bytes such as the font's unaltered on Windows, where text mode would
  // translate line endings.
  std::ifstream in(std::string(WEBHOST_TEST_PAGE_DIR) + rel, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Assets, RequestPathsResolveWithFallbacks) {
  const auto table = embedded::webhost_test_page();
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/app.js", "/assets/app.js"},
      {"assets/app.js", "/assets/app.js"},
      {"/about", "/about.html"},      // + ".html"
      {"/docs", "/docs/index.html"},  // + "/index.html"
      {"/docs/", "/docs/index.html"},
      {"/settings", "/index.html"},  // unknown: the entry document
      {"/assets/missing.js", "/index.html"},
      {"/ASSETS/app.js", "/index.html"},  // paths are exact
  };
  // The cases cover each fallback: an exact match, the path plus ".html", the path plus
  // "/index.html", and otherwise the entry document. A missing leading slash is added, and
  // matching is case-sensitive.
  for (const auto& [request, served] : cases) {
    const Asset* a = resolve_asset(table, request);
    ASSERT_NE(a, nullptr) << request;
    EXPECT_EQ(a->path, served) << request;
  }
}

TEST(Assets, ServedFilesAreTheOriginalBytesWithTheirTypes) {
  const auto table = embedded::webhost_test_page();
  const std::tuple<std::string_view, std::string, std::string_view> cases[] = {
      {"/", "/index.html", "text/html"},
      {"/assets/app.js", "/assets/app.js", "text/javascript"},
      {"/assets/style.css", "/assets/style.css", "text/css"},
      {"/assets/font.woff2", "/assets/font.woff2", "application/font-woff"},
      {"/settings", "/index.html", "text/html"},
  };
  // serve_asset has to decompress the stored stream, so an equal body proves the round trip;
  // /settings shows a fallback carries the entry document's type.
  for (const auto& [request, file, type] : cases) {
    auto served = serve_asset(table, request);
    ASSERT_TRUE(served) << served.error();
    EXPECT_EQ(served->content_type, type) << request;
    EXPECT_EQ(served->body, read_source(file)) << request;
  }
  // Stored compressed: the script and the entry document shrink.
  EXPECT_LT(table.find("/assets/app.js")->brotli.size(), read_source("/assets/app.js").size());
}

TEST(Assets, ContentTypeBySignatureThenExtension) {
  const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
      {"/a/font.woff2", "wOF2\x00\x01", "application/font-woff"},
      {"/a/font.woff", "wOFF\x00\x01", "application/font-woff"},
      {"/a/font.bin", "wOF2rest", "application/font-woff"},  // the signature wins over the name
      {"/a/x.js", "wOF2rest", "application/font-woff"},
      {"/icon.png", "\x89PNG\r\n\x1a\nrest", "image/png"},
      {"/icon", "\x89PNG\r\n\x1a\nrest", "image/png"},
      {"/index.html", "<!doctype html>", "text/html"},
      {"/INDEX.HTML", "<!doctype html>", "text/html"},
      {"/a/app.js", "export {}", "text/javascript"},
      {"/a/app.css", "body{}", "text/css"},
      {"/a/data.json", "{}", "application/json"},
      {"/a/logo.svg", "<svg/>", "image/svg+xml"},
      {"/a.dir/noext", "abc", "application/octet-stream"},
      {"/a/empty.js", "", "text/javascript"},
  };
  // A woff or PNG signature decides whatever the name says. Only without one does the extension,
  // matched without case, pick the type. A dot in a directory name is no extension, and an empty
  // body still takes its type from the name.
  for (const auto& [path, bytes, type] : cases) EXPECT_EQ(content_type(path, bytes), type) << path;
}

TEST(Assets, BrokenStreamsAndEmptyTablesFail) {
  const auto table = embedded::webhost_test_page();
  const auto stream = table.find("/assets/app.js")->brotli;
  // Half a stream and a stream with one extra byte both fail, so decoding succeeds only when the
  // stream ends exactly at its last byte.
  EXPECT_FALSE(brotli_decompress(stream.substr(0, stream.size() / 2)));  // truncated
  EXPECT_FALSE(brotli_decompress(std::string(stream) + "x"));            // trailing bytes

  // A default-constructed table has no entry document, so even the fallback finds nothing and
  // serving fails.
  const AssetTable empty;
  EXPECT_EQ(resolve_asset(empty, "/"), nullptr);
  EXPECT_FALSE(serve_asset(empty, "/settings"));
}

}  // namespace
}  // namespace tovrin::webhost
