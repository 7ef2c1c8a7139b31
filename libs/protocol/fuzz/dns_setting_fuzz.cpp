// DnsSetting's readers: one setting and a list, from text; what they take writes back as JSON
// that reads to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tovrin/protocol/dns_setting.hpp"

using namespace tovrin;
using namespace tovrin::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto one = dns_setting_from_text(text)) {
    auto again = dns_setting_from_text(base::to_compact_text(dns_setting_to_json(*one)));
    if (!again || !(*again == *one)) std::abort();
  }
  if (auto list = dns_settings_from_text(text)) {
    auto again = dns_settings_from_text(base::to_compact_text(dns_settings_to_json(*list)));
    if (!again || !(*again == *list)) std::abort();
  }
  (void)parse_name_servers(text);
  return 0;
}
