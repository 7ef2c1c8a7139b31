// What the assistant needs to help, which must reach it as written: Windows' error codes in every
// form Windows prints them, hardware IDs, and the cities of a time zone's label. Beside each, what
// looks like it and must still go: a serial or a phone number, a DOMAIN\login, a name.
import { redactText } from "./redact";
import { changed, filled } from "../test/redactTables";

const ALL_CASES = ["as", "lower", "title", "upper"] as const;

describe("what the assistant needs stays", () => {
  it.each([
    [
      "Windows' error codes",
      filled(
        [
          "I get {}{p} every time",
          "Windows Update failed with {}{p}",
          "the upgrade stops at 35% with {}{p}",
          "error {}{p}",
          "Error code: {}{p}",
          "what does {} mean?",
        ],
        [
          "0x80070002-0x20009",
          "0x80070002 - 0x20009",
          "0xC1900101 – 0x40017",
          "0x8007042B-0x4000D",
          "0x800F0922",
          "0x80070005",
          "0xc000021a",
          "-2147024894",
          "80070002",
          "8024402F",
        ],
        "en",
        ALL_CASES,
      ),
    ],
    [
      "Windows' error codes in Ukrainian",
      filled(
        ["помилка {}{p}", "оновлення не встановлюється: {}{p}", "Код помилки: {}{p}", "видає {} при оновленні{p}"],
        ["0x80070002-0x20009", "0xC1900101 - 0x40017", "0x80070643", "-2147024894"],
        "uk",
        ALL_CASES,
      ),
    ],
    [
      "a blue screen's codes",
      filled(
        [
          "STOP: 0x0000007B (0xFFFFF880009A9928, 0xFFFFFFFFC0000034, 0x0000000000000000, 0x0000000000000000){p}",
          "failed with -2147024894 (0x80070002){p}",
          "error number {}{p}",
        ],
        ["80070002"],
        "en",
      ),
    ],
    [
      "hardware IDs",
      filled(
        ["my adapter is {}{p}", "Device Manager shows {}{p} with a yellow mark", "{} has no driver{p}"],
        [
          "USB\\VID_0BDA&PID_8153",
          "PCI\\VEN_10EC&DEV_8168&SUBSYS_86771043&REV_15",
          "HID\\VID_046D&PID_C52B&MI_00",
          "ACPI\\PNP0A08",
          "HDAUDIO\\FUNC_01&VEN_10EC&DEV_0257&SUBSYS_17AA2233",
          "USBSTOR\\Disk&Ven_SanDisk&Prod_Ultra&Rev_1.00",
        ],
        "en",
        ALL_CASES,
      ),
    ],
    [
      "hardware IDs in Ukrainian",
      filled(
        ["адаптер {} не працює{p}", "у диспетчері пристроїв {}{p}"],
        ["USB\\VID_0BDA&PID_8153", "PCI\\VEN_8086&DEV_A370&SUBSYS_00348086&REV_10"],
        "uk",
        ALL_CASES,
      ),
    ],
    [
      "a time zone's cities",
      filled(
        ["{}", "Time zone: {}", "my clock shows {}{p}", "systeminfo shows Time Zone:                 {}"],
        [
          "(UTC+02:00) Helsinki, Kyiv, Riga, Sofia, Tallinn, Vilnius",
          "(UTC-04:00) Georgetown, La Paz, Manaus, San Juan",
          "(UTC+04:00) Port Louis",
          "(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna",
          "(UTC+10:00) Canberra, Melbourne, Sydney",
          "(UTC-06:00) Guadalajara, Mexico City, Monterrey",
          "(GMT+02:00) Athens, Beirut, Istanbul, Minsk",
        ],
        "en",
        ALL_CASES,
      ),
    ],
    [
      "a time zone's cities in Ukrainian",
      filled(
        ["Часовий пояс: {}", "стоїть {}{p}"],
        [
          "(UTC+02:00) Гельсінкі, Київ, Рига, Софія, Таллінн, Вільнюс",
          "(UTC+02:00) Хельсинки, Киев, Рига, София, Таллин, Вильнюс",
        ],
        "uk",
        // A label in capitals before a question reads as a speaker's name: a matter of speakers.
        ["as", "lower"],
      ),
    ],
    [
      "ping's and tracert's figures",
      filled(
        ["{}", "ping shows {}{p}", "пінг показує {}{p}"],
        [
          "Reply from 8.8.8.8: bytes=32 time=14ms TTL=117",
          "Minimum = 1ms, Maximum = 3ms, Average = 2ms",
          "Minimum = 1 ms, Maximum = 3 ms, Average = 2 ms",
        ],
        "en",
        ["as", "upper"],
      ),
    ],
    [
      "a version placed at an address",
      filled(
        ["{}{p}", "the driver is {} now{p}"],
        ["31.0.101.4502 at home", "27.20.100.9664 at 5 GHz", "v2.1 at work"],
        "en",
      ),
    ],
    [
      "a settings page's Ukrainian words that end as a patronymic or a status",
      filled(
        ["{}", "Привіт. {}", "{} Що це означає?"],
        [
          "Оперативна пам'ять: 16 ГБ",
          "Мережа: Активна",
          "Мережа: Приватна\nСтан: Підключена",
          "Стан: Активна\nТариф: Сімейний",
          "Ефективна продуктивність: 95%",
          "Network: Private\nWi-Fi: Connected",
        ],
        "uk",
        ["as", "lower"],
      ),
    ],
  ])("keeps %s", (_name, texts) => {
    expect(changed(texts)).toEqual([]);
  });

  it.each([
    // A serial, a phone number or an address beside an error code still goes.
    ["serial S3Z9NB0K123456X, error 0x80070002-0x20009", "serial [code], error 0x80070002-0x20009"],
    ["error 0x80070005, call me on 050 123 45 67", "error 0x80070005, call me on [number]"],
    ["0x80070002-S3Z9NB0K123456X", "[code]"],
    // An account is still one beside a hardware ID.
    ["USB\\VID_0BDA&PID_8153 on CONTOSO\\zoreslav", "USB\\VID_0BDA&PID_8153 on [name]"],
    [
      "whoami: DESKTOP-7F3K2LQ\\olena, USB\\VID_0BDA&PID_8153",
      "whoami: [computer name]\\[name], USB\\VID_0BDA&PID_8153",
    ],
    ["Signed in as AzureAD\\ZoreslavVelykodub", "Signed in as [name]"],
    // A name outside the label, or one a cue gives away, still goes.
    ["Time zone (UTC+02:00) Kyiv, my name is Sofia", "Time zone (UTC+02:00) Kyiv, my name is [name]"],
    ["(UTC+02:00) Kyiv. Sofia here", "(UTC+02:00) Kyiv. [name] here"],
    ["Sofia set the time zone to (UTC+02:00) Kyiv", "[name] set the time zone to (UTC+02:00) Kyiv"],
    // A version keeps the address it is placed at from being read as a mailbox; the address goes.
    ["driver version: 27.20.100.9664 at 192.168.1.4", "driver version: 27.20.100.9664 at [address]"],
    ["write to 380501234567 at gmail dot com", "write to [email]"],
    // A network's or a device's name gives away its owner's name, not the ordinary words beside it.
    [
      "network name: Velykodub_WiFi. The wifi drops when Velykodub's son plays",
      "network name: [name]. The wifi drops when [name]'s son plays",
    ],
    [
      "SSID: Velykodub-Office-5G, the office printer is fine. Router: Velykodub_Router, the router is old",
      "SSID: [name], the office printer is fine. Router: [computer name], the router is old",
    ],
    // A patronymic still goes, and a network's name after its label.
    ["Олена Іванівна каже, що мережа: Velykodub_Home", "[name] каже, що мережа: [name]"],
    // A title after a figure is a unit; before a name it is still a cue.
    ["time=14ms, Ms Velykodub answered", "time=14ms, Ms [name] answered"],
  ])("still masks what stands beside: %s", (text, sent) => {
    expect(redactText(text)).toBe(sent);
  });
});
