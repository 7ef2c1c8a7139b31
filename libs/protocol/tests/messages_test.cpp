/*
 * Tests the line protocol between client and service: each request or response is one JSON object,
 * tagged by "op" or "status" and written with a trailing line feed. The service parses a request
 * line without that line feed, while the client also accepts it. Syntax and tag faults carry a
 * line and column, but faults from matching a variant's fields do not. Value rules such as name
 * lengths, list sizes and allowed DNS servers are applied once the fields are read. The helpers
 * build arrays of a chosen length to probe the list limits at their edges.
 */
#include "tovrin/protocol/messages.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tovrin::protocol {
namespace {

// Callers pass only well-formed dotted addresses, so the parse result is dereferenced directly.
base::Ipv4 ip(const char* text) {
  return *base::parse_ipv4(text);
}

// Builds strings by byte count for the length limits: repeat("\xD0\x96", 3) is 6 bytes but 3
// characters.
std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

std::string names_json(std::size_t n) {
  std::string out = "[";
  // names_json(3) gives ["A0","A1","A2"]; the index keeps every name distinct.
  for (std::size_t i = 0; i < n; ++i) out += (i ? ",\"A" : "\"A") + std::to_string(i) + "\"";
  return out + "]";
}

// A list of `n` distinct dotted addresses, 10.0.0.1 onwards.
std::string servers_json(std::size_t n) {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i)
    out += (i ? ",\"10.0.0." : "\"10.0.0.") + std::to_string(i + 1) + "\"";
  return out + "]";
}

std::string settings_json(std::size_t n) {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) {
    // settings_json(2) gives two settings, adapters "A0" and "A1", each with an empty server list.
    out +=
        (i ? "," : "") + std::string("{\"adapter\":\"A") + std::to_string(i) + "\",\"servers\":[]}";
  }
  return out + "]";
}

TEST(Request, EveryOperationRoundTripsThroughItsLine) {
  struct Case {
    Request request;
    const char* line;
  } cases[] = {
      {{Request::Ping{}}, R"({"op":"ping"})"},
      {{Request::SetMachineStartup{"OneDrive", false}},
       R"({"op":"set_machine_startup","name":"OneDrive","enabled":false})"},
      {{Request::CreateRestorePoint{}}, R"({"op":"create_restore_point"})"},
      {{Request::EnableAdapters{}}, R"({"op":"enable_adapters"})"},
      {{Request::DisableAdapters{{"Wi-Fi"}}}, R"({"op":"disable_adapters","names":["Wi-Fi"]})"},
      {{Request::RenewIp{}}, R"({"op":"renew_ip"})"},
      {{Request::UsePublicDns{}}, R"({"op":"use_public_dns"})"},
      {{Request::RestoreDns{{{"Ethernet", {}}, {"Wi-Fi", {ip("192.168.1.1"), ip("8.8.4.4")}}}}},
       R"({"op":"restore_dns","settings":[{"adapter":"Ethernet","servers":[]},)"
       R"({"adapter":"Wi-Fi","servers":["192.168.1.1","8.8.4.4"]}]})"},
  };
  for (const auto& c : cases) {
    // The writer appends one line feed, which is cut off before parsing because parse_request
    // takes the line without it.
    std::string line = write_request(c.request);
    EXPECT_EQ(line, std::string(c.line) + "\n");
    auto back = parse_request(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(back) << c.line << ": " << back.error();
    // The parsed request must equal the one written, so the round trip keeps every field,
    // including the DNS servers.
    EXPECT_EQ(*back, c.request) << c.line;
  }
}

TEST(Request, KeyOrderIsFreeAndTrailingWhiteSpaceIsAccepted) {
  auto any_order =
      parse_request(R"({"enabled":true,"name":"OneDrive","op":"set_machine_startup"})");
  ASSERT_TRUE(any_order) << any_order.error();
  EXPECT_EQ(*any_order, (Request{Request::SetMachineStartup{"OneDrive", true}}));

  // A trailing carriage return counts as JSON white space, so a line ended by CR LF still parses
  // once the line feed has been removed.
  auto cr = parse_request("{\"op\":\"ping\"}\r");
  ASSERT_TRUE(cr) << cr.error();
  EXPECT_EQ(cr->op(), Op::ping);
  EXPECT_TRUE(parse_request(" \t{ \"op\" : \"ping\" } \t"));

  // Texts with escapes and characters beyond ASCII arrive as UTF-8.
  auto name = parse_request(
      R"({"op":"set_machine_startup","name":"\u0428\u0430\u0440 \ud83d\ude00","enabled":true})");
  ASSERT_TRUE(name) << name.error();
  EXPECT_EQ(std::get<Request::SetMachineStartup>(name->value).name,
            "\xD0\xA8\xD0\xB0\xD1\x80 \xF0\x9F\x98\x80");
}

TEST(Request, ReadingFaultsGiveTheReadersTexts) {
  // Every unknown-variant fault lists all eight operations in this order.
  const std::string ops =
      "`ping`, `set_machine_startup`, `create_restore_point`, `enable_adapters`, "
      "`disable_adapters`, `renew_ip`, `use_public_dns`, `restore_dns`";
  // Positions point at the last character read before the fault. For {"op":"ping" the end of input
  // is reported at column 12, the closing quote, and for {"op":5} at column 7, where the 5 is; the
  // empty line gives column 0.
  struct Case {
    std::string line;
    std::string error;
  } cases[] = {
      // Syntax.
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\"op\":\"ping\"", "EOF while parsing an object at line 1 column 12"},
      {"{\"op\":\"ping\",}", "trailing comma at line 1 column 14"},
      {"{'op':'ping'}", "key must be a string at line 1 column 2"},
      // Not an object (the positional array form is refused too).
      {"\"ping\"",
       "invalid type: string \"ping\", expected internally tagged enum Request at line 1 column 6"},
      {"5",
       "invalid type: integer `5`, expected internally tagged enum Request at line 1 column 1"},
      {"[\"ping\"]",
       "invalid type: sequence, expected internally tagged enum Request at line 1 column 8"},
      {"null", "invalid type: null, expected internally tagged enum Request at line 1 column 4"},
      // The tag.
      {"{}", "missing field `op` at line 1 column 2"},
      {R"({"name":"x","enabled":true})", "missing field `op` at line 1 column 27"},
      {R"({"op":"ping","op":"ping"})", "duplicate field `op` at line 1 column 17"},
      {R"({"op":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 7"},
      {R"({"op":null})", "invalid type: null, expected variant identifier at line 1 column 10"},
      {R"({"op":"PING"})",
       "unknown variant `PING`, expected one of " + ops + " at line 1 column 12"},
      {R"({"op":"Ping"})",
       "unknown variant `Ping`, expected one of " + ops + " at line 1 column 12"},
      // After the value.
      {"{\"op\":\"ping\"} x", "trailing characters at line 1 column 15"},
      {"{\"op\":\"ping\"}\n{\"op\":\"ping\"}", "trailing characters at line 2 column 1"},
      // Matching the variant's fields: no position.
      {R"({"op":"ping","x":1})", "unknown field `x`, there are no fields"},
      {R"({"x":1,"op":"renew_ip"})", "unknown field `x`, there are no fields"},
      {R"({"op":"enable_adapters","names":[]})", "unknown field `names`, there are no fields"},
      {R"({"op":"set_machine_startup","name":"a","enabled":true,"x":1})",
       "unknown field `x`, expected `name` or `enabled`"},
      {R"({"op":"disable_adapters","names":["a"],"name":"a"})",
       "unknown field `name`, expected `names`"},
      {R"({"op":"restore_dns","settings":[],"x":0})", "unknown field `x`, expected `settings`"},
      {R"({"op":"restore_dns","settings":[{"adapter":"a","servers":[],"x":0}]})",
       "unknown field `x`, expected `adapter` or `servers`"},
      {R"({"op":"set_machine_startup","name":"OneDrive"})", "missing field `enabled`"},
      {R"({"op":"set_machine_startup","enabled":true})", "missing field `name`"},
      {R"({"op":"disable_adapters"})", "missing field `names`"},
      {R"({"op":"restore_dns"})", "missing field `settings`"},
      {R"({"op":"restore_dns","settings":[{"adapter":"a"}]})", "missing field `servers`"},
      {R"({"op":"set_machine_startup","name":"a","name":"b","enabled":true})",
       "duplicate field `name`"},
      {R"({"op":"disable_adapters","names":["a"],"names":["b"]})", "duplicate field `names`"},
      {R"({"op":"restore_dns","settings":[{"adapter":"a","adapter":"b","servers":[]}]})",
       "duplicate field `adapter`"},
      {R"({"op":"set_machine_startup","name":"a","enabled":"yes"})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"op":"set_machine_startup","name":7,"enabled":true})",
       "invalid type: integer `7`, expected a string"},
      {R"({"op":"disable_adapters","names":"Wi-Fi"})",
       "invalid type: string \"Wi-Fi\", expected a sequence"},
      {R"({"op":"disable_adapters","names":[true]})",
       "invalid type: boolean `true`, expected a string"},
      {R"({"op":"restore_dns","settings":{}})", "invalid type: map, expected a sequence"},
      {R"({"op":"restore_dns","settings":[["a",[]]]})",
       "invalid type: sequence, expected struct DnsSetting"},
      {R"({"op":"restore_dns","settings":[{"adapter":"a","servers":[1]}]})",
       "invalid type: integer `1`, expected IPv4 address"},
      {R"({"op":"restore_dns","settings":[{"adapter":"a","servers":["01.1.1.1"]}]})",
       "invalid IPv4 address syntax"},
      {R"({"op":"restore_dns","settings":[{"adapter":"a","servers":["1.1.1.1 "]}]})",
       "invalid IPv4 address syntax"},
      {R"({"op":"restore_dns","settings":[{"adapter":"a","servers":["::1"]}]})",
       "invalid IPv4 address syntax"},
      // Fields are judged before what follows the value.
      {"{\"op\":\"ping\",\"x\":1} junk", "unknown field `x`, there are no fields"},
  };
  // ASSERT_FALSE stops the test before r.error() is read from a result that holds a request.
  for (const auto& c : cases) {
    auto r = parse_request(c.line);
    ASSERT_FALSE(r) << c.line;
    EXPECT_EQ(r.error(), c.error) << c.line;
  }
}

TEST(Request, NestingDeeperThan128LevelsIsRefusedWhereItIsFound) {
  // The object itself is the first level.
  std::string ok = "{\"x\":" + std::string(127, '[') + std::string(127, ']') + ",\"op\":\"ping\"}";
  // The 127 arrays plus the object make 128 levels, which is allowed. Reading goes on to field
  // matching, so the fault is the unknown key x, not the depth.
  auto within = parse_request(ok);
  ASSERT_FALSE(within);
  EXPECT_EQ(within.error(), "unknown field `x`, there are no fields");

  // One more array makes 129 levels.
  std::string deep =
      "{\"x\":" + std::string(128, '[') + std::string(128, ']') + ",\"op\":\"ping\"}";
  auto refused = parse_request(deep);
  ASSERT_FALSE(refused);
  // {"x": fills columns 1 to 5, so the 128 brackets occupy columns 6 to 133. The refusal falls on
  // the last of them, where the 129th level opens.
  EXPECT_EQ(refused.error(), "recursion limit exceeded at line 1 column 133");
}

TEST(Request, ValueRulesAfterReading) {
  // With 255 of these two-byte characters accepted and 256 ASCII letters refused, the startup-name
  // limit counts characters, not bytes.
  const std::string cyrillic_255 = repeat("\xD0\x96", 255);  // 510 bytes
  struct Case {
    std::string line;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {R"({"op":"set_machine_startup","name":")" + std::string(255, 'a') + R"(","enabled":true})",
       nullptr},
      {R"({"op":"set_machine_startup","name":")" + std::string(256, 'a') + R"(","enabled":true})",
       "invalid startup entry name"},
      {R"({"op":"set_machine_startup","name":")" + cyrillic_255 + R"(","enabled":true})", nullptr},
      {R"({"op":"set_machine_startup","name":"","enabled":true})", "invalid startup entry name"},
      {R"({"op":"set_machine_startup","name":"a/b","enabled":true})", "invalid startup entry name"},
      {R"({"op":"set_machine_startup","name":"a\\b","enabled":true})",
       "invalid startup entry name"},
      {R"({"op":"set_machine_startup","name":"a\tb","enabled":true})",
       "invalid startup entry name"},
      {R"({"op":"set_machine_startup","name":"a\u0000","enabled":true})",
       "invalid startup entry name"},
      {R"({"op":"set_machine_startup","name":"a\u0085","enabled":true})",
       "invalid startup entry name"},
      {R"({"op":"set_machine_startup","name":"Steam's $helper [x]","enabled":true})", nullptr},
      {R"({"op":"disable_adapters","names":[]})", "invalid adapter list"},
      {R"({"op":"disable_adapters","names":)" + names_json(8) + "}", nullptr},
      {R"({"op":"disable_adapters","names":)" + names_json(9) + "}", "invalid adapter list"},
      {R"({"op":"disable_adapters","names":[")" + std::string(256, 'a') + R"("]})", nullptr},
      {R"({"op":"disable_adapters","names":[")" + std::string(257, 'a') + R"("]})",
       "invalid adapter name"},
      {R"({"op":"disable_adapters","names":["Wi-Fi","a$b"]})", "invalid adapter name"},
      {R"({"op":"disable_adapters","names":["a`b"]})", "invalid adapter name"},
      {R"({"op":"restore_dns","settings":[]})", "invalid DNS list"},
      {R"({"op":"restore_dns","settings":)" + settings_json(8) + "}", nullptr},
      {R"({"op":"restore_dns","settings":)" + settings_json(9) + "}", "invalid DNS list"},
      {R"({"op":"restore_dns","settings":[{"adapter":"a'b","servers":[]}]})",
       "invalid adapter name"},
      // Every static server an adapter can have, up to the one limit.
      {R"({"op":"restore_dns","settings":[{"adapter":"a","servers":)" +
           servers_json(kMaxDnsServers) + "}]}",
       nullptr},
      {R"({"op":"restore_dns","settings":[{"adapter":"a","servers":)" +
           servers_json(kMaxDnsServers + 1) + "}]}",
       "invalid DNS servers"},
      {R"({"op":"restore_dns","settings":[{"adapter":"a","servers":["224.0.0.1"]}]})",
       "invalid DNS servers"},
      {R"({"op":"restore_dns","settings":[{"adapter":"a","servers":["239.255.255.255"]}]})",
       "invalid DNS servers"},
      {R"({"op":"restore_dns","settings":[{"adapter":"a","servers":["0.0.0.0"]}]})",
       "invalid DNS servers"},
      {R"({"op":"restore_dns","settings":[{"adapter":"a","servers":["255.255.255.255"]}]})",
       "invalid DNS servers"},
      {R"({"op":"restore_dns","settings":[{"adapter":"a","servers":["127.0.0.1","10.0.0.1","240.0.0.1"]}]})",
       nullptr},
      // Setting by setting: the second setting's bad name is found after the first setting's
      // servers passed.
      {R"({"op":"restore_dns","settings":[{"adapter":"a","servers":[]},{"adapter":"","servers":["0.0.0.0"]}]})",
       "invalid adapter name"},
  };
  // nullptr marks an accepted line. The message streamed after EXPECT_TRUE is built only when the
  // expectation fails, so r.error() is called only on a failed result.
  for (const auto& c : cases) {
    auto r = parse_request(c.line);
    if (c.error == nullptr) {
      EXPECT_TRUE(r) << c.line << ": " << r.error();
    } else {
      ASSERT_FALSE(r) << c.line;
      EXPECT_EQ(r.error(), c.error) << c.line;
    }
  }
}

// The limits leave room for the largest list they allow: restore_dns with every adapter at its
// longest name and with every server, and the use_public_dns reply that carries such a list.
TEST(Request, TheLargestListTheLimitsAllowFitsInOneLine) {
  std::vector<DnsSetting> settings;
  for (std::size_t i = 0; i < kMaxAdapters; ++i) {
    // Each name is 255 four-byte characters (1020 bytes) plus the index digits; for indexes below
    // 10 that is 256 characters, the adapter-name limit.
    DnsSetting setting{repeat("\xF0\x9F\x96\xA7", 255) + std::to_string(i), {}};
    for (std::size_t k = 0; k < kMaxDnsServers; ++k) {
      // Each address 255.255.(200+i).(200+k) differs per adapter and per server.
      setting.servers.push_back(
          {{255, 255, static_cast<std::uint8_t>(200 + i), static_cast<std::uint8_t>(200 + k)}});
    }
    settings.push_back(std::move(setting));
  }
  auto line = write_request({Request::RestoreDns{settings}});
  // The limit is measured without the closing line feed.
  ASSERT_LE(line.size() - 1, kLineLimit);
  auto read = parse_request(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, Request{Request::RestoreDns{settings}});
  // The reply wraps the same list with its status and version keys and must still fit the limit.
  EXPECT_LE(write_response({Response::Ok{1, {}, settings}}).size(), kLineLimit);
}

TEST(Request, LineLimitIs16384Bytes) {
  std::string base = R"({"op":"ping"})";
  // Trailing spaces are white space after the value, so the padding keeps the request valid and
  // changes only its size.
  std::string exact = base + std::string(kLineLimit - base.size(), ' ');
  ASSERT_EQ(exact.size(), 16384u);
  EXPECT_TRUE(parse_request(exact));
  // One byte over the limit gives the size fault rather than any parse fault.
  auto over = parse_request(exact + " ");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "request too large");
}

TEST(AdapterName, Rule) {
  // Spaces, parentheses, hyphens and non-ASCII letters are all allowed.
  for (const char* ok :
       {"Wi-Fi", "Ethernet 2", "vEthernet (Default Switch)", "\xD0\x91\xD0\xB5\xD0\xB7"}) {
    EXPECT_TRUE(validate_adapter_name(ok)) << ok;
  }
  // 256 two-byte characters pass while 257 fail, so this limit also counts characters.
  EXPECT_TRUE(validate_adapter_name(repeat("\xD0\x96", 256)));
  // Refused here: an empty name, one that is too long, DEL, a two-byte control character, a line
  // feed, and a lone 0xFF byte that is not UTF-8.
  for (std::string bad : {std::string(), repeat("\xD0\x96", 257), std::string("a\x7f"),
                          std::string("a\xC2\x9F"), std::string("a\n"), std::string("bad\xFF")}) {
    auto r = validate_adapter_name(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "invalid adapter name");
  }
  // A std::string built from the literal leaves out the terminating NUL, so each listed
  // punctuation character is tried once, between "Wi" and "Fi".
  for (char c : std::string("*?[]`'\"$\\/")) {
    EXPECT_FALSE(validate_adapter_name(std::string("Wi") + c + "Fi")) << c;
  }
}

TEST(Response, WritesKeysInOrderAndLeavesEmptyListsOut) {
  // Response::ok() writes version 1 and no lists. status comes first and version second, then
  // names and dns, each only when it is not empty.
  EXPECT_EQ(write_response(Response::ok()), "{\"status\":\"ok\",\"version\":1}\n");
  EXPECT_EQ(write_response({Response::Ok{1, {"Wi-Fi", "Ethernet"}, {}}}),
            "{\"status\":\"ok\",\"version\":1,\"names\":[\"Wi-Fi\",\"Ethernet\"]}\n");
  EXPECT_EQ(write_response({Response::Ok{1, {}, {{"Ethernet", {ip("8.8.8.8")}}}}}),
            "{\"status\":\"ok\",\"version\":1,\"dns\":[{\"adapter\":\"Ethernet\",\"servers\":[\"8."
            "8.8.8\"]}]}\n");
  // Errors write status, kind and message in that order.
  EXPECT_EQ(write_response(Response::error(ErrorKind::rejected, "caller not allowed")),
            "{\"status\":\"error\",\"kind\":\"rejected\",\"message\":\"caller not allowed\"}\n");
  // What a failed change left in place follows the message.
  EXPECT_EQ(write_response({Response::Error{ErrorKind::failed, "os error: x", {"Wi-Fi"}, {}}}),
            "{\"status\":\"error\",\"kind\":\"failed\",\"message\":\"os error: "
            "x\",\"names\":[\"Wi-Fi\"]}\n");
  // Escapes as JSON needs, UTF-8 kept, never a raw line feed inside the line.
  EXPECT_EQ(
      write_response(Response::error(ErrorKind::not_found, "item not found: \xD0\x96\n\"x\"")),
      "{\"status\":\"error\",\"kind\":\"not_found\",\"message\":\"item not found: "
      "\xD0\x96\\n\\\"x\\\"\"}\n");
  // Bytes that are not UTF-8 (a lossy decode gone wrong elsewhere) still give one valid line.
  auto line = write_response(Response::error(ErrorKind::failed, "os error: \xFF"));
  // Whatever the writer does with the bad byte, the client's reader must accept the line it
  // produced.
  EXPECT_TRUE(parse_response(line)) << line;
}

TEST(Response, ClientReadsWhatTheServiceWrites) {
  std::vector<Response> replies{
      Response::ok(),
      {Response::Ok{1, {"Wi-Fi"}, {}}},
      {Response::Ok{1, {}, {{"Ethernet", {}}, {"Wi-Fi", {ip("1.1.1.1"), ip("8.8.8.8")}}}}},
      Response::error(ErrorKind::rejected, "invalid DNS list"),
      Response::error(ErrorKind::not_found, "item not found: Wi-Fi"),
      Response::error(ErrorKind::failed, "not supported on this platform"),
      {Response::Error{ErrorKind::failed, "os error: cannot enable", {"Ethernet", "Wi-Fi"}, {}}},
      {Response::Error{
          ErrorKind::failed, "os error: cannot set", {}, {{"Wi-Fi", {ip("9.9.9.9")}}}}},
  };
  for (const auto& reply : replies) {
    auto line = write_response(reply);
    // The client parses the line with its line feed still attached.
    auto back = parse_response(line);
    ASSERT_TRUE(back) << line << back.error();
    EXPECT_EQ(*back, reply) << line;
  }
}

// The client accepts unknown keys such as "extra" and any u32 version. It still refuses repeated
// keys, even unknown ones. Only syntax faults and faults of the "status" tag carry a position.
TEST(Response, ReadingRulesOfTheClient) {
  struct Case {
    std::string bytes;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"{\"status\":\"ok\",\"version\":7}", nullptr},
      {"{\"version\":4294967295,\"status\":\"ok\",\"extra\":true}\n", nullptr},
      {"{\"status\":\"error\",\"message\":\"m\",\"kind\":\"failed\",\"extra\":[1]}", nullptr},
      {"{\"status\":\"ok\"}", "missing field `version`"},
      {"{\"status\":\"ok\",\"version\":4294967296}",
       "invalid value: integer `4294967296`, expected u32"},
      {"{\"status\":\"ok\",\"version\":-1}", "invalid value: integer `-1`, expected u32"},
      {"{\"status\":\"ok\",\"version\":\"1\"}", "invalid type: string \"1\", expected u32"},
      {"{\"status\":\"ok\",\"version\":1,\"version\":1}", "duplicate field `version`"},
      {"{\"status\":\"ok\",\"version\":1,\"x\":1,\"x\":2}", "duplicate field `x`"},
      {"{\"status\":\"ok\",\"version\":1,\"names\":[1]}",
       "invalid type: integer `1`, expected a string"},
      {"{\"status\":\"ok\",\"version\":1,\"dns\":[{\"adapter\":\"a\",\"servers\":[],\"x\":1}]}",
       "unknown field `x`, expected `adapter` or `servers`"},
      {"{\"status\":\"ok\",\"version\":1,\"dns\":[{\"adapter\":\"a\",\"servers\":[\"1.1.1\"]}]}",
       "invalid IPv4 address syntax"},
      {"{\"status\":\"error\",\"kind\":\"denied\",\"message\":\"m\"}",
       "unknown variant `denied`, expected one of `rejected`, `not_found`, `failed`"},
      {"{\"status\":\"error\",\"kind\":\"failed\"}", "missing field `message`"},
      {"{\"status\":\"error\",\"kind\":\"failed\",\"message\":\"m\",\"names\":\"Wi-Fi\"}",
       "invalid type: string \"Wi-Fi\", expected a sequence"},
      {"{\"status\":\"error\",\"kind\":\"failed\",\"message\":\"m\",\"dns\":[{\"adapter\":\"a\"}]}",
       "missing field `servers`"},
      {"{\"version\":1}", "missing field `status` at line 1 column 13"},
      {"{\"status\":\"fine\",\"version\":1}",
       "unknown variant `fine`, expected `ok` or `error` at line 1 column 16"},
      {"[\"ok\",1]",
       "invalid type: sequence, expected internally tagged enum Response at line 1 column 8"},
      {"{\"status\":\"ok\",\"version\":1} x\n", "trailing characters at line 1 column 29"},
      {"{\"status\":\"ok\",\"versi", "EOF while parsing a string at line 1 column 21"},
  };
  for (const auto& c : cases) {
    auto r = parse_response(c.bytes);
    if (c.error == nullptr) {
      EXPECT_TRUE(r) << c.bytes << ": " << r.error();
    } else {
      ASSERT_FALSE(r) << c.bytes;
      EXPECT_EQ(r.error(), c.error) << c.bytes;
    }
  }
  // Version 7 is kept as read: it is neither rejected nor rewritten to 1.
  auto seven = parse_response("{\"status\":\"ok\",\"version\":7}");
  EXPECT_EQ(std::get<Response::Ok>(seven->value).version, 7u);
}

}  // namespace
}  // namespace tovrin::protocol
