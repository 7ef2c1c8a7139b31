// Builds whose dependency prefix has no Brotli decoder (the Windows cross build today): the
// asset table still compiles, serving it fails plainly.

#include <tovrin/webhost/assets.hpp>

namespace tovrin::webhost {

std::expected<std::string, std::string> brotli_decompress(std::string_view) {
  return std::unexpected(std::string("this build has no Brotli decoder"));
}

}  // namespace tovrin::webhost
