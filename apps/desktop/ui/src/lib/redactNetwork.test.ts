// Network addresses in the sentences people write and in the tool output they paste: an address
// goes whatever word stands before it, whole, and so does a host name that spells it; a version
// right after its word and the public resolvers stay.
import { redactText } from "./redact";
import { expectShapes, filled } from "../test/redactTables";

/** An address and its parts after the first: a cut address must not leave any of them. */
const address = (value: string) => [value, [value, value.slice(value.indexOf(".") + 1)]] as const;
const ADDRESSES = ["192.168.1.20", "10.0.0.53", "93.211.33.87", "172.16.5.4"].map(address);

describe("addresses in sentences", () => {
  expectShapes(
    "an address after any word but a version's",
    {
      templates: {
        en: [
          "my NAS server is {}{p}",
          "DNS server {} does not answer{p}",
          "I've got {} on the laptop{p}",
          "the TV has {}{p} and it won't connect",
          "I have a VPN on {}{p}",
          "my Kyivstar router gives {}{p}",
          "after the driver update the printer got {}{p}",
          "I live at 5 Main Street {}{p}",
          "Main Street {} is my ip{p}",
          "version 2.1 is installed, the gateway is {}{p}",
        ],
        uk: [
          "мій NAS сервер має {}{p}",
          "DNS сервер {} не відповідає{p}",
          "на ноутбуці {}{p}",
          "телевізор має {}{p} і не підключається",
          "у мене VPN на {}{p}",
          "роутер Київстар видає {}{p}",
          "після оновлення драйвера принтер отримав {}{p}",
          "вул. Хрещатик {}{p}",
          "версія 2.1, а шлюз {}{p}",
        ],
      },
      values: { en: ADDRESSES, uk: ADDRESSES },
      cases: ["as", "lower", "title", "upper"],
    },
    [
      ...filled(
        [
          "version {}{p}",
          "v{}{p}",
          "the driver is {}{p}",
          "build {} broke it{p}",
          "router firmware {}{p} is it old?",
          "firmware of the router {}{p}",
          "drivers 1.0.0.1, also {}{p}",
          "Microsoft Windows [Version {}]",
        ],
        ["1.2.3.4", "3.0.0.4", "2.1.3.45"],
        "en",
        ["as", "lower", "title", "upper"],
      ),
      ...filled(
        ["версія {}{p}", "драйвер {}{p}", "прошивка роутера {}{p} чи треба оновити?", "збірка {}{p}"],
        ["1.2.3.4", "3.0.0.4"],
        "uk",
        ["as", "lower", "title", "upper"],
      ),
      // The public resolvers the app itself names, after any word.
      ...filled(
        ["my server is {}{p}", "I set DNS to {}{p} and it works", "ping {} answers{p}"],
        ["8.8.8.8", "1.1.1.1", "9.9.9.9", "208.67.222.222"],
        "en",
      ),
      ...filled(["сервер {}{p}", "поставив DNS {}{p}"], ["8.8.8.8", "1.1.1.1"], "uk"),
    ],
  );
});

// Each with the addresses it holds; "{}" stands for the user's words around the paste.
const TRACERT = `Tracing route to example.com [93.184.216.34]
over a maximum of 30 hops:

  1    <1 ms    <1 ms    <1 ms  192.168.1.1
  2     8 ms     7 ms     9 ms  93-75-12-1.isp.example [93.75.12.1]
  3    12 ms    11 ms    12 ms  c-73-15-22-1.hsd1.example.net [73.15.22.1]
  4    14 ms    13 ms    14 ms  ip-10-20-30-1.core.example.net [10.20.30.1]

Trace complete.`;
const PATHPING = `Tracing route to OLENA-PC [192.168.1.34]
  0  DESKTOP-7F3K2LQ [192.168.1.35]
  1  static-93-75-12-9.provider.example [93.75.12.9]
Computing statistics for 25 seconds...`;
const CLIENTS = `ID  Client Name      MAC Address        Assigned IP     Lease Time
1   Galaxy-S21       AA-BB-CC-11-22-33  192.168.0.100   01:23:45
2   Living-Room-TV   AA-BB-CC-11-22-44  192.168.0.101   12:00:00
3   unknown          AA-BB-CC-11-22-55  192.168.0.102   Permanent`;
const CLIENTS_UK = `Список DHCP-клієнтів
Ім'я пристрою    MAC-адреса         IP-адреса       Оренда
Galaxy-S21       AA-BB-CC-11-22-33  192.168.0.100   01:23:45
Телевізор        AA-BB-CC-11-22-44  192.168.0.101   12:00:00`;
const CMDKEY = `Currently stored credentials:

    Target: Domain:target=TERMSRV/192.168.1.50
    Type: Domain Password
    User: OFFICE\\operator

    Target: LegacyGeneric:target=10.0.0.12
    Type: Generic
    Local machine persistence`;
const ARP = `Interface: 192.168.1.34 --- 0x7
  Internet Address      Physical Address      Type
  192.168.1.1           a4-2b-b0-11-22-33     dynamic
  192.168.1.77          3c-52-82-44-55-66     dynamic
  224.0.0.22            01-00-5e-00-00-16     static`;
const PASTES: readonly (readonly [string, readonly string[]])[] = [
  [
    TRACERT,
    [
      "93.184.216.34",
      "192.168.1.1",
      "93-75-12-1",
      "93.75.12.1",
      "73-15-22-1",
      "73.15.22.1",
      "10-20-30-1",
      "10.20.30.1",
    ],
  ],
  [PATHPING, ["192.168.1.34", "192.168.1.35", "93-75-12-9", "93.75.12.9"]],
  [CLIENTS, ["192.168.0.100", "192.168.0.101", "192.168.0.102"]],
  [CLIENTS_UK, ["192.168.0.100", "192.168.0.101"]],
  [CMDKEY, ["192.168.1.50", "10.0.0.12"]],
  [ARP, ["192.168.1.34", "192.168.1.1", "192.168.1.77", "224.0.0.22"]],
];

describe("addresses in pasted tool output", () => {
  expectShapes(
    "every address of a paste",
    {
      templates: {
        en: ["{}", "Here is what it shows:\n{}", "{}\n\nWhy is it so slow?"],
        uk: ["{}", "Ось що показує:\n{}", "{}\n\nЧому так повільно?"],
      },
      values: { en: PASTES, uk: PASTES },
      cases: ["as", "lower", "upper"],
      anywhere: false,
    },
    [
      // Hyphens between numbers that no host's name holds.
      ...filled(["steps 1-2-3-4 done{p}", "the score was 3-1-2-0{p}"], [""], "en"),
      ...filled(["кроки 1-2-3-4 зроблено{p}"], [""], "uk"),
    ],
  );

  it("masks only the address in a host's name and keeps the provider's domain", () => {
    expect(redactText("  2     8 ms  93-75-12-1.isp.example [93.75.12.1]")).toBe(
      "  2     8 ms  [address].isp.example [[address]]",
    );
    expect(redactText("Target: LegacyGeneric:target=TERMSRV/192.168.1.50")).toBe(
      "Target: LegacyGeneric:target=TERMSRV/[address]",
    );
  });
});
