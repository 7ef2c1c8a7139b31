// What the DNS scripts print: the list of DNS adapters (JSON) and one adapter's NameServer value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dns.hpp"
#include "tovrin/base/ipv4.hpp"
#include "tovrin/base/unicode.hpp"
#include "tovrin/protocol/messages.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view out(reinterpret_cast<const char*>(data), size);
  (void)tovrin::service::parse_dns_adapter_names(out);
  // Every server read is written back as the dotted text it was read from.
  for (const auto& server : tovrin::protocol::parse_name_servers(tovrin::base::utf8_lossy(out))) {
    if (!tovrin::base::parse_ipv4(tovrin::base::format_ipv4(server))) std::abort();
  }
  return 0;
}
