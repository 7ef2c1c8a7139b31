// The YAML reader: any bytes are refused or read within its depth and node limits, and every
// node read can be named and turned into JSON without throwing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tovrin/base/yaml.hpp"

using namespace tovrin::base;

namespace {

std::size_t visit(const yaml::Node& node, int depth) {
  if (depth > yaml::kMaxYamlDepth + 1) std::abort();
  (void)yaml::describe(node);
  (void)yaml::resolve_scalar(node);
  (void)yaml::position(node);
  std::size_t count = 1;
  for (const auto& child : node.children) count += visit(child, depth + 1);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto single = yaml::parse_single_document(text)) {
    if (visit(*single, 0) > yaml::kMaxYamlNodes) std::abort();
    if (auto json = yaml::to_json(*single)) (void)to_compact_text(*json);
  }
  if (auto all = yaml::parse_documents(text)) {
    std::size_t nodes = 0;
    for (const auto& document : *all) nodes += visit(document, 0);
    if (nodes > yaml::kMaxYamlNodes) std::abort();
  }
  return 0;
}
