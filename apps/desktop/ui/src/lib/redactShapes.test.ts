// Redaction of the shapes a support chat sees every day: pasted tool output, shorthand, keys typed
// in groups, mail and addresses in the neighbours' formats, and names where people put them. Each
// table puts its values into sentence shapes at the start, in the middle and at the end of a
// message, in several letter cases, with and without punctuation, in English and in Ukrainian as
// people in Ukraine write it (Russian-spelled and in Latin letters too); the near misses beside
// each shape must go as written.
import {
  type Case,
  type Lang,
  type Shape,
  both,
  changed,
  expectShapes,
  filled,
  nearMisses,
  whole,
} from "../test/redactTables";
import { redactorFor, redactText } from "./redact";

describe("secrets in pasted tool output", () => {
  // A label and its value as netsh, a router page or a settings list prints them.
  const labels: Record<Lang, readonly string[]> = {
    en: [
      "Key Content",
      "Pre-shared key",
      "WPA2 Pre-Shared Key",
      "Wireless Password",
      "Passphrase",
      "Network Key (Passphrase)",
      "Network security key",
    ],
    uk: [
      "Вміст ключа",
      "Содержимое ключа",
      "Пароль мережі",
      "Пароль бездротової мережі",
      "Ключ мережі",
      "Ключ безопасности сети",
    ],
  };
  const spacing = [" : ", "            : ", " . . . . : ", "\t", "   ", " = "];
  const values: Shape["values"] = {
    en: [["vesna_2019!", ["vesna_2019"]], ...whole("sun flower", "Kvitka")],
    uk: whole("пельмені77", "kalyna"),
  };
  const lines = (lang: Lang) =>
    labels[lang].flatMap((label) =>
      spacing.flatMap((space) => [`    ${label}${space}{}`, `${label}${space}{}\n    Cost settings`]),
    );
  // The line alone, inside a paste, and after the user's own words.
  const paste = (line: string) => [
    line,
    `Security settings\n-----------------\n    Authentication         : WPA2-Personal\n${line}\n\nCost settings`,
    `Here is what it shows:\n${line}`,
  ];
  const templates = { en: lines("en").flatMap(paste), uk: lines("uk").flatMap(paste) };
  const statuses = [
    "Present",
    "Absent",
    "Присутній",
    "Відсутній",
    "Присутствует",
    "Отсутствует",
    "(not shown)",
    "None",
  ];
  expectShapes("a value after a label line", { templates, values, cases: ["as", "upper"], anywhere: false }, [
    // A status in the secret's place stays, however the label is lined up.
    ...["Security key", "Ключ безпеки", "Ключ безопасности", "Key Content", "Network key"].flatMap((label) =>
      spacing.flatMap((space) => statuses.map((status) => `    ${label}${space}${status}`)),
    ),
    "Security settings\n-----------------\n    Authentication         : WPA2-Personal\n    Cipher                 : CCMP\n    Security key           : Present",
    // A label of an `ipconfig /all` paste never takes the next line.
    "Windows IP Configuration\n\n   Host Name . . . . . . . . . . . . : \n   Primary Dns Suffix  . . . . . . . : \n   Node Type . . . . . . . . . . . . : Hybrid\n   IP Routing Enabled. . . . . . . . : No",
    "   Connection-specific DNS Suffix  . : \n   Description . . . . . . . . . . . : Realtek PCIe GbE Family Controller\n   DHCP Enabled. . . . . . . . . . . : Yes",
    "Password:\nSecurity key : Present",
    // Labels that only sound like a secret's.
    "    Key Index : 1",
    "    Group Key Update Period : 3600 seconds",
    "WPA key renewal interval: 3600",
    "Error code: 0x80070005",
    "Stop code: CRITICAL_PROCESS_DIED",
    "Код помилки: 0x80070643",
    "    Name                   : Wi-Fi\n    State                  : connected\n    Band                   : 5 GHz\n    Signal                 : 92%",
  ]);

  it("masks the value of a label that a tool lines up with dots", () => {
    expect(redactText("   Host Name . . . . . . . . . . . . : ZORESLAV-HOME\n   Node Type . . : Hybrid")).toBe(
      "   Host Name . . . . . . . . . . . . : [computer name]\n   Node Type . . : Hybrid",
    );
    expect(redactText("Registered Owner:          Zoreslav Velykodub")).toBe("Registered Owner:          [name]");
    expect(redactText('    SSID name              : "Kyivstar_5G"\n    Key Content            : mamatato1985')).toBe(
      "    SSID name              : [name]\n    Key Content            : [password]",
    );
  });
});

describe("secrets in sentences and shorthand", () => {
  expectShapes(
    "a PIN, an unlock code or a one-time code",
    {
      templates: {
        en: [
          "my PIN's {}{p} it doesn't work",
          "the unlock code is {}{p}",
          "code from the SMS {}{p}",
          "I got a text with the code {}{p}",
          "verification code: {}{p}",
          "SIM PIN {} and it asks again",
          "my card pincode is {}{p}",
          "the code they sent is {}{p}",
        ],
        uk: [
          "мій пін {}{p} не підходить",
          "код з смс {}{p}",
          "код розблокування телефону {}{p}",
          "прийшов код {}{p} а він не підходить",
          "пин-код {}{p}",
          "код из смс {}{p}",
          "вот код с смс {}{p}",
          "код подтверждения {}{p}",
          "kod z sms {}{p}",
          "pin kod {}{p}",
        ],
      },
      values: { en: whole("4821", "482913", "482 913"), uk: whole("4821", "482913") },
      cases: ["as", "lower", "upper"],
    },
    [
      ...nearMisses(
        [
          "my PIN doesn't work{p}",
          "the PIN is greyed out{p}",
          "the unlock code screen shows up every time{p}",
          "the SMS code never comes{p}",
          "I got error code 0x80070005{p}",
          "I received code 19 in Device Manager{p}",
          "code 12345678 and 1234-5678",
        ],
        ["as", "lower"],
      ),
      ...nearMisses(
        ["код з смс не приходить{p}", "код помилки 43{p}", "отримав код 43 в диспетчері пристроїв"],
        ["as"],
        "uk",
      ),
    ],
  );

  expectShapes(
    "a password written before its label",
    {
      templates: {
        en: ["{} is the password{p}", "{} is my wifi password{p}", "I think {} is the pass{p}"],
        uk: [
          "{} — це пароль{p}",
          "{} це мій пароль від вайфаю{p}",
          "{} — пароль від роутера{p}",
          "{} это мой пароль от вайфая{p}",
          "{} tse parol vid wifi{p}",
        ],
      },
      values: {
        en: [...whole("sunflower", "Kvitka2024"), ['"open sesame"', ["open sesame"]]],
        uk: whole("лелека", "kalyna77"),
      },
      cases: ["as", "lower", "title"],
    },
    [
      ...nearMisses(
        [
          "this is the password prompt{p}",
          "what is the password{p}",
          "that is the password I used{p}",
          "the password is case sensitive{p}",
        ],
        ["as", "lower"],
      ),
      ...nearMisses(["Що таке пароль{p}", "це пароль від вайфаю?", "той самий пароль{p}"], ["as", "lower"], "uk"),
    ],
  );

  it.each([
    // The whole word goes, after whatever stands before it, and the blank before it stays.
    ["Hi, Kvitka2024 is my password", "Hi, [password] is my password"],
    ["ok sunflower77 — це мій пароль", "ok [password] — це мій пароль"],
    ["Привіт, лелека — це мій пароль", "Привіт, [password] — це мій пароль"],
    // A key set before the password's key is no password.
    ['@{ UserName = "zoreslav"; Password = "Kvitka2024" }', '@{ UserName = "[name]"; Password = "[password]" }'],
  ])("masks a password written before its label exactly: %j", (text, sent) => {
    expect(redactText(text)).toBe(sent);
  });

  expectShapes(
    "a password after slang, Russian-spelled or transliterated labels",
    {
      templates: {
        en: ["my pw's {}{p}", "passwrd: {}{p}", "psw {}{p}"],
        uk: [
          "пас {}{p}",
          "пас: {}{p}",
          "пасс от вайфая {}{p}",
          "пасворд {}{p}",
          "пароль от вайфая {}{p}",
          "пароль к роутеру {}{p}",
          "пароль вайфая {}{p}",
          "parol vid wifi {}{p}",
          "parol: {}{p}",
        ],
      },
      values: { en: whole("hunter2"), uk: whole("kvitka2024", "kvitka") },
      cases: ["as", "lower", "title"],
    },
    [
      ...nearMisses(
        [
          "пас не підходить{p}",
          "пасс не подходит{p}",
          "пароль от вайфая забыла{p}",
          "пароль від вайфаю не підходить вже тиждень",
        ],
        ["as", "lower"],
        "uk",
      ),
      ...nearMisses(["parol vid wifi ne pidkhodyt{p}", "the password is too long{p}"], ["as", "lower"]),
    ],
  );

  expectShapes(
    "a login named with a service",
    {
      templates: {
        en: ["my google login is {}{p}", "login for steam: {}{p}", "my Netflix login: {}{p}", "login v google {}{p}"],
        uk: [
          "логін у гуглі {}{p} а пароль забула",
          "логин в фейсбуке {}{p}",
          "логін від інстаграму {}{p}",
          "мій логін у Дії {}{p}",
        ],
      },
      values: { en: whole("marichka_kr", "zirochka.k", "olenka1990"), uk: whole("marichka_kr", "zirochka.k") },
      cases: ["as", "lower", "title"],
    },
    [
      ...nearMisses(["my google login doesn't work{p}", "login for steam fails{p}"], ["as", "lower"]),
      ...nearMisses(["логін у гуглі не пам'ятаю{p}", "логин в фейсбуке не подходит{p}"], ["as", "lower"], "uk"),
    ],
  );

  expectShapes(
    "a key typed in groups",
    {
      templates: {
        en: ["product key {}{p}", "{} is my key", "the key is {}{p} it says invalid"],
        uk: ["ключ продукту {}{p}", "ключ Windows: {}{p}", "ось ключ {}{p}"],
      },
      values: both([
        ["VK7JG NPHTM C97JM 9MPGT 3V66T", ["VK7JG", "NPHTM", "3V66T"]],
        ["VK7JG-NPHTM-C97JM-9MPGT-3V66T", ["VK7JG", "NPHTM", "3V66T"]],
        ["NKGG6 WBPCC HXWMY 6DQGJ CPQVG", ["NKGG6", "WBPCC", "CPQVG"]],
        ["XK3P 9QRT 2MZA 7B4C", ["XK3P", "7B4C"]],
        ["3AKX7-9B2QM-LL4FD", ["3AKX7", "LL4FD"]],
      ]),
      cases: ["as", "lower"],
    },
    nearMisses([
      "Intel AX201 AX210 AX211 cards{p}",
      "RTX 3080 GPU and AX201 Wi-Fi{p}",
      "ERROR ABORT RETRY IGNORE{p}",
      "Windows 10 Pro 22H2 build 19045{p}",
    ]),
  );

  expectShapes(
    "a token after its label",
    {
      templates: {
        en: ["Authorization: Bearer {}{p}", "curl says 401 with bearer {}", "token: {}{p}", "the api key is {}{p}"],
        uk: ["токен {}{p} не працює", "Authorization: Bearer {}{p}"],
      },
      values: both([
        [
          "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U",
          ["eyJhbGci", "eyJzdWIi", "dozjgNry"],
        ],
        ["sk-live-abcDEFghiJKL", ["abcDEFghiJKL"]],
      ]),
      cases: ["as"],
    },
    nearMisses(["Bearer token auth fails{p}", "the token expired{p}", "the api key is wrong{p}"], ["as", "lower"]),
  );
});

it("masks Google's one-time code, which names itself", () => {
  expect(redactText("G-482913 is your Google verification code")).toBe("[password] is your Google verification code");
  expect(redactText("прийшло G-482913, а далі помилка")).toBe("прийшло [password], а далі помилка");
});

describe("serial numbers after their labels", () => {
  expectShapes(
    "a serial number",
    {
      templates: {
        en: ["S/N {}{p}", "serial number of my laptop is {}{p}", "serial # {}{p}", "SN: {}{p}"],
        uk: [
          "с/н {}{p}",
          "с/н: {}{p}",
          "серійник {}{p}",
          "серійний номер ноутбука {}{p}",
          "серийник телефона {}{p}",
          "seriinyi nomer {}{p}",
        ],
      },
      values: both(whole("PF3K9ZT2", "5CG1234XYZ", "ABCDEFGH")),
      cases: ["as", "title"],
    },
    [
      ...nearMisses(["the serial number is on the bottom{p}", "S/N is on the sticker{p}"], ["as", "lower"]),
      ...nearMisses(
        ["серійний номер не показується{p}", "серійник десь на наклейці{p}", "с/н не видно{p}"],
        ["as", "lower"],
        "uk",
      ),
    ],
  );
});

describe("e-mail written in words", () => {
  const mailboxes = (lang: Lang): Shape["values"][Lang] =>
    ["marichka", "olena.k", "zirka_77"].flatMap((local) =>
      [
        `${local} собака ukr.net`,
        `${local} собака ukr крапка net`,
        `${local} собачка gmail.com`,
        `${local} sobaka i.ua`,
        `${local} at gmail dot com`,
        `${local} (собака) i.ua`,
        ...(lang === "en" ? [`${local} at ukr dot net`] : [`${local} собака гмейл ком`]),
      ].map((mail) => [mail, [local]] as const),
    );
  expectShapes(
    "an e-mail address",
    {
      templates: {
        en: ["write to {}{p}", "my email is {}{p} thanks", "{} is my mail"],
        uk: ["моя пошта {}{p}", "пишіть: {}{p}", "{} — моя пошта"],
      },
      values: { en: mailboxes("en"), uk: mailboxes("uk") },
      cases: ["as"],
    },
    [
      ...nearMisses(
        [
          "look at gmail dot com settings{p}",
          "I logged in at gmail.com{p}",
          "sign in at accounts.google.com{p}",
          "meet me at 5 at the office{p}",
        ],
        ["as", "lower"],
      ),
      ...nearMisses(["у мене собака{p}", "собака гавкає{p}"], ["as", "lower"], "uk"),
    ],
  );

  it("masks a plain mailbox before a mail service's name only where it is announced or is a name", () => {
    expect(redactText("my email is zoreslav at gmail")).toBe("my email is [email]");
    expect(redactText("write to olena at gmail")).toBe("write to [email]");
    expect(redactText("the setting at gmail is off")).toBe("the setting at gmail is off");
  });
});

describe("street addresses in the neighbours' formats", () => {
  expectShapes(
    "an address",
    {
      templates: {
        en: ["I live at {}{p}", "send it to {}{p} please", "{} is my address"],
        uk: ["адреса: {}{p}", "я живу {}{p}", "{} — моя адреса"],
      },
      values: both([
        // Polish
        ["ul. Marszałkowska 10/12, 00-001 Warszawa", ["Marszałkowska", "10/12", "00-001"]],
        ["ul. Długa 5 m. 3, 80-827 Gdańsk", ["Długa", "80-827"]],
        ["ul. Polna 7", ["Polna"]],
        // German
        ["Hauptstraße 5, 10115 Berlin", ["Hauptstraße", "10115"]],
        ["Lindenweg 12a", ["Lindenweg", "12a"]],
        ["Berliner Straße 12, 10115 Berlin", ["Berliner", "10115"]],
        ["Goethestr. 7", ["Goethestr"]],
        // Canadian
        ["45 King St W, Toronto, ON M5H 1J8", ["King", "M5H"]],
        ["Calgary, AB T2P 2M5", ["T2P"]],
        ["Toronto, on m5v 3l9", ["m5v"]],
        // The postcode and the city first
        ["10115 Berlin, Hauptstr. 5", ["10115", "Hauptstr"]],
        ["00-001 Warszawa, ul. Długa 5", ["00-001", "Długa"]],
        // Ukrainian, the street word after the name, and in Latin letters
        ["Шевченка вулиця 15", ["Шевченка", "15"]],
        ["Перемоги проспект 37, кв. 12", ["Перемоги", "37"]],
        ["Садова вул., 7", ["Садова"]],
        ["Shevchenka vulytsia 15", ["Shevchenka"]],
        ["vul. Zelena 7, kv. 4", ["Zelena"]],
      ]),
      cases: ["as"],
    },
    [
      ...nearMisses(
        [
          "between 10-100 Mbps{p}",
          "10115 files in 300 folders{p}",
          "ON M5V{p}",
          "ul. is short for ulica{p}",
          "I live in Berlin{p}",
          "Toronto is cold{p}",
        ],
        ["as", "lower"],
      ),
      ...nearMisses(
        [
          "вулиця Шевченка перекрита{p}",
          "на вулиці 15 градусів морозу{p}",
          "на площі 3 години стояв{p}",
          "Google Drive 15 GB{p}",
        ],
        ["as"],
        "uk",
      ),
    ],
  );

  it("masks a postcode after its label", () => {
    for (const text of ["my postal code is M5V 3L9", "postal code: m5v3l9", "індекс 01001", "PLZ: 10115"])
      expect(redactText(text), text).toMatch(/\[street address\]$/);
  });
});

describe("names where people put them", () => {
  // Names nobody lists, and common ones: a place where a name stands names someone either way.
  const names: Record<Lang, readonly string[]> = {
    en: ["Zoreslav", "Thaddeus Velykodub", "Olena"],
    uk: ["Зореслав", "Світозар Великодуб", "Олена"],
  };
  const values = (lang: Lang) => names[lang].map((name) => [name, name.split(" ")] as const);
  const named = (templates: Shape["templates"], cases: readonly Case[], anywhere = true): Shape => ({
    templates,
    values: { en: values("en"), uk: values("uk") },
    cases,
    anywhere,
  });

  expectShapes(
    "a chat-log speaker",
    named(
      {
        en: [
          "{}: did you restart the router?\nMe: yes, twice",
          "My son wrote:\n{}: try turning it off and on\nMe: did that",
          "[10:32] {}: did you update the drivers?",
          "{}: you need to update the driver",
          "12.05.24, 10:32 - {}: did you restart it?\n12.05.24, 10:33 - Me: yes",
          "{}, [12.05.2024 10:32]\nDid you restart the router?",
        ],
        uk: [
          "{}: ти перезавантажив роутер?\nЯ: так",
          "{}: а ви пробували оновити драйвер?",
          "[10:32] {}: ти пробував?\nЯ: ні",
        ],
      },
      ["as", "upper"],
      false,
    ),
    [
      "Update: reinstalling the driver helped",
      "Note: did you restart?",
      "Error: did not find the file. Did you turn it on?",
      "Status: Media disconnected\nDescription: Realtek PCIe GbE Family Controller",
      "Browser: Chrome\nOS: Windows 10",
      "Q: why is it slow?\nA: too many startup apps",
      "Відповідь: ні, не допомогло",
      "Примітка: а ви пробували перезавантажити?",
    ],
  );

  expectShapes(
    "a sign-off",
    named(
      {
        en: [
          "The printer still prints nothing.\n{}",
          "Thanks for the help! {}",
          "It's fixed now.\n\n— {}",
          "Anyway, it works. Thanks!\n-- {}",
        ],
        uk: ["Ноутбук гальмує.\n{}", "Дякую! {}", "Дякую вам за допомогу!\n{}", "Все запрацювало.\n\n— {}"],
      },
      ["as"],
      false,
    ),
    [
      "Thanks! It worked",
      "It works! Finally",
      "It works now!\nThank you",
      "My laptop is slow.\nWindows 11",
      "The printer still prints nothing.\nHelp",
      "It says:\nAccess denied",
      "Device Manager shows:\nRealtek Audio",
      "Дякую!\nВсе працює",
      "Ноутбук гальмує.\nДопоможіть",
      "Чому ноутбук гальмує? Дякую!",
    ],
  );

  expectShapes(
    "a name before «here»",
    named(
      {
        en: ["{} here{p} the printer is offline", "Hi, {} here. The screen is black", "{} here again, still slow"],
        uk: ["{} тут{p} принтер не друкує", "{} на зв'язку{p} ноутбук гальмує"],
      },
      ["as", "upper"],
    ),
    nearMisses([
      "Click here{p} then press OK",
      "Same here{p} my PC freezes",
      "Microsoft Edge here is the default browser",
    ]),
  );

  expectShapes(
    "a Ukrainian vocative that starts a sentence",
    {
      templates: {
        en: ["{}, what should I do?", "{}! Did you see my message?"],
        uk: ["{}, допоможіть, будь ласка", "{}! Ноутбук не вмикається", "{}, дякую"],
      },
      values: {
        en: whole("Tarase", "Oleno", "Andriiu"),
        uk: [
          ["Тарасе", ["Тарас"]],
          ["Олено", ["Олен"]],
          ["Андрію", ["Андрі"]],
          ["Миколо", ["Микол"]],
          ["Олю", ["Олю"]],
        ],
      },
      cases: ["as", "upper"],
    },
    nearMisses(
      [
        "Добре, спробую{p}",
        "Слухайте, а що робити?",
        "Загалом, все працює{p}",
        "Дякую, все працює{p}",
        "Ні, не допомогло{p}",
      ],
      ["as", "upper"],
      "uk",
    ),
  );

  expectShapes(
    "a name after a Russian or transliterated cue",
    named(
      {
        en: [
          "mene zvaty {}{p} u mene problema",
          "pryvit, tse {}{p} internet znyk",
          "z povahoyu, {}",
          "menya zovut {}{p}",
        ],
        uk: [
          "Меня зовут {}{p} ноутбук тормозит",
          "Привет, это {}{p} комп тормозит",
          "С уважением, {}",
          "Здравствуйте, я {}{p}",
        ],
      },
      ["as", "upper"],
    ),
    [...nearMisses(["мене не звати на роботу{p}", "Это Windows 11{p}", "Привет! Ноутбук тормозит{p}"], ["as"], "uk")],
  );

  expectShapes(
    "a name inside a device or host name",
    named(
      {
        en: [
          "{}'s AirPods won't connect{p}",
          'Connect to "{}’s iPhone" failed{p}',
          "the printer shows up as {}-Printer{p}",
          "can't ping {}-nas.local{p}",
          "iPhone ({}) doesn't show up{p}",
        ],
        uk: [
          "{}'s AirPods не підключаються{p}",
          "принтер у мережі — {}-Printer{p}",
          "не пінгується {}-laptop.local{p}",
          "айфон ({}) не бачить ПК{p}",
        ],
      },
      ["as", "title"],
    ),
    [
      ...nearMisses([
        "Mom's iPhone doesn't sync{p}",
        "the Apple AirPods won't connect{p}",
        "Office-Printer shows offline{p}",
        "ping printer.local works{p}",
        "iPhone (2020) doesn't show up{p}",
        "iPhone (USB) is not detected{p}",
        "The desktop-friendly layout and the Laptop-Mode setting",
      ]),
      ...nearMisses(["MAC-адреса не змінюється{p}", "«Навушники» не підключаються{p}"], ["as"], "uk"),
    ],
  );

  it("masks the owner in a quoted device name and keeps its ordinary words", () => {
    for (const [text, sent] of [
      ["«Навушники Тараса» не підключаються", "«Навушники [name]» не підключаються"],
      ['"AirPods Світозара" не підключаються', '"AirPods [name]" не підключаються'],
      ["у списку є «айфон Олени»", "у списку є «айфон [name]»"],
      ["наушники Тараса не подключаются", "наушники [name] не подключаются"],
      ["navushnyky Tarasa ne pidkliuchaiutsia", "navushnyky [name] ne pidkliuchaiutsia"],
    ] as const)
      expect(redactText(text)).toBe(sent);
  });
});

describe("what the assistant needs stays", () => {
  it.each([
    [
      "Windows Hello and its sign-in ways",
      filled(
        ["I can't set up Windows Hello {}{p} it says something went wrong", "Windows Hello {} stopped working{p}"],
        ["PIN", "Face", "Fingerprint"],
        "en",
      ),
    ],
    [
      "Windows Hello in Ukrainian",
      filled(
        [
          "Не працює Windows Hello {}{p}",
          "Налаштування Windows Hello: {}{p}",
          "Не працює {} Windows Hello{p}",
          "Не работает {} Windows Hello{p}",
        ],
        ["PIN", "Face", "Fingerprint", "PIN-код", "ПІН-код", "ПИН-код"],
        "uk",
      ),
    ],
    [
      "a greeting to a program",
      filled(
        ["Hi {}{p} why is my laptop so slow?", "Hey {}! Can you check my disk?"],
        ["Copilot", "Cortana", "ChatGPT"],
        "en",
      ),
    ],
    ["a greeting to a program in Ukrainian", filled(["Привіт, {}{p} допоможи"], ["Copilot", "Cortana"], "uk")],
    [
      "programs written in Cyrillic",
      filled(
        ["це {} блокує сайти{p}", "ось {} пише, що знайшов вірус{p}", "мені здається, це {}{p}"],
        ["Аваст", "Скайп", "Касперський", "Телеграм", "Вайбер"],
        "uk",
      ),
    ],
    [
      "a router's firmware version",
      filled(
        [
          "router firmware {}{p} is it old?",
          "the router firmware is {}{p}",
          // An address's word earlier in the sentence makes no address of a version.
          "router ip is fine, the wifi chip's firmware {}{p}",
        ],
        ["3.0.0.4", "1.2.10.3"],
        "en",
      ),
    ],
    [
      "a router's firmware version in Ukrainian",
      filled(["прошивка роутера {}{p} чи треба оновити?"], ["1.1.4.2", "3.0.0.4"], "uk"),
    ],
  ])("keeps %s", (_name, texts) => {
    expect(changed(texts)).toEqual([]);
  });

  it("still masks the router's own address beside its firmware version", () => {
    expect(redactText("router firmware 1.2.3.4, router IP 192.168.1.1")).toBe(
      "router firmware 1.2.3.4, router IP [address]",
    );
  });
});

describe("a conversation", () => {
  it("masks a name learned from an e-mail address in the other turns", () => {
    const turns = [
      "my email is thaddeus.velykodub@gmail.com",
      "Thaddeus says velykodub is the surname",
      "ТАДЕУС didn't reply",
    ];
    const redact = redactorFor(turns);
    expect(redact(turns[1] as string)).toBe("[name] says [name] is the surname");
    // A role's mailbox, or one of ordinary words, gives away no name.
    const support = redactorFor(["write to support@example.com", "Support never answers"]);
    expect(support("Support never answers")).toBe("Support never answers");
    const shop = redactorFor(["write to the.best.shop@example.com", "Best regards, the shop"]);
    expect(shop("Best regards, the shop")).toBe("Best regards, the shop");
  });

  it("masks the owner of a host in the other turns", () => {
    const redact = redactorFor(["can't ping zoreslav-nas.local", "zoreslav says it was fine yesterday"]);
    expect(redact("zoreslav says it was fine yesterday")).toBe("[name] says it was fine yesterday");
  });
});
