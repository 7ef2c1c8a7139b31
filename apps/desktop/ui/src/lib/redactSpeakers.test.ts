// Who speaks and who is written to: the senders and recipients on a mail's header lines, a chat's
// speakers beside a pasted status page or form whose labels are no one, and the Ukrainian set
// phrases whose name-like words name no one. Each table puts its values into messages in both
// languages, letter cases and with punctuation; the near misses beside it must go as written.
import { changed, expectShapes, nearMisses, type Shape } from "../test/redactTables";
import { redactorFor, redactText } from "./redact";

// Names nobody lists: only where they stand can tell that they are names.
const PEOPLE: Shape["values"] = {
  en: [
    ["Zoreslav Velykodub", ["Zoreslav", "Velykodub"]],
    ["Thaddeus Orlyk; Svitozar Hrim; Zoreslav Velykodub", ["Thaddeus", "Orlyk", "Svitozar", "Hrim", "Zoreslav"]],
    ['"Velykodub, Zoreslav" <zv@example.com>; Thaddeus Orlyk', ["Velykodub", "Zoreslav", "zv@", "Thaddeus", "Orlyk"]],
  ],
  uk: [
    ["Зореслав Великодуб", ["Зореслав", "Великодуб"]],
    ["Тадей Орлик; Світозар Грім; Зореслав Великодуб", ["Тадей", "Орлик", "Світозар", "Грім", "Зореслав"]],
    ["Зореслав Великодуб <zv@example.com>, Тадей Орлик", ["Зореслав", "Великодуб", "zv@", "Тадей", "Орлик"]],
  ],
};

describe("a mail's senders and recipients", () => {
  expectShapes(
    "every name on a header line",
    {
      templates: {
        en: [
          "From: {}\nSent: Monday, May 6, 2024 10:32 AM\nTo: Support\nSubject: Printer",
          "To: {}\nSubject: Backup",
          "Cc: {}",
          "---------- Forwarded message ---------\nFrom: Support <help@example.com>\nTo: {}",
          "Від: {}\nКому: Підтримка",
          // Pasted into the one-line ask box, a header's lines run together.
          "From: {} Sent: Monday, May 6, 2024 10:32 AM To: Support Subject: Printer",
        ],
        uk: [
          "Від: {}\nНадіслано: 6 травня 2024 р. 10:32\nКому: Підтримка\nТема: Принтер",
          "Кому: {}\nТема: Резервна копія",
          "Копія: {}",
          "Прихована копія: {}",
          "От: {}\nКому: Поддержка",
          "> Кому: {}",
          "Від: {} Кому: Підтримка Тема: Принтер",
        ],
      },
      values: PEOPLE,
      cases: ["as", "lower", "upper"],
      anywhere: false,
    },
    [
      "From: Microsoft account team\nSubject: Unusual sign-in activity",
      "To: Support\nSubject: the printer prints nothing",
      "From: PrivatBank Support\nTo: me",
      "Від: Служба підтримки\nКому: мені",
      "Кому: усім\nТема: Принтер",
    ].flatMap((text) => [text, text.toLowerCase(), `Hi, what is this?\n\n${text}`, text.replaceAll("\n", " ")]),
  );

  // Inside a sentence only a capitalised label counts: "I want to: …" names no one.
  expectShapes(
    "every name after a header's label inside a sentence",
    {
      templates: {
        en: ["I got this: To: {} Cc: Support Subject: Invoice. Is it a scam?"],
        uk: ["Прийшов лист Від: {} і там посилання{p}"],
      },
      values: PEOPLE,
      cases: ["as", "upper"],
    },
    nearMisses(["all I want to: restart it and see{p}", "copy it from: the desktop{p}"], ["as", "lower"]),
  );

  it("masks the recipients and leaves the header's labels, times and subject", () => {
    expect(
      redactText(
        "From: Zoreslav Velykodub <zv@example.com>\nSent: Monday, May 6, 2024 10:32 AM\nTo: Thaddeus Orlyk; Svitozar Hrim\nSubject: Printer",
      ),
    ).toBe("From: [name] <[email]>\nSent: Monday, May 6, 2024 10:32 AM\nTo: [name]; [name]\nSubject: Printer");
    expect(redactText("Від: Зореслав Великодуб\nКому: Тадей Орлик; Світозар Грім\nТема: Принтер")).toBe(
      "Від: [name]\nКому: [name]; [name]\nТема: Принтер",
    );
  });

  it("masks a recipient in the other turns of the conversation", () => {
    const redact = redactorFor(["Кому: Світозар Грім", "Світозар каже, що принтер офлайн"]);
    expect(redact("Світозар каже, що принтер офлайн")).toBe("[name] каже, що принтер офлайн");
  });
});

describe("a chat log beside a pasted status page or form", () => {
  // The labels of settings pages, router pages, `cmdkey /list` and mail headers: none names anyone.
  const forms: Record<"en" | "uk", readonly string[]> = {
    en: [
      "Sent: Monday, May 6, 2024 10:32 AM\nImportance: High",
      "Target: Seagate Expansion\nStatus: Connected\nSaved for: this logon only",
      "Primary DNS: 8.8.8.8\nSecondary DNS: 1.1.1.1\nLink speed: 1 Gbps",
      "Manufacturer: Realtek\nDescription: Realtek PCIe GbE Family Controller\nDriver date: 2024-05-06",
      "Connection: Wi-Fi\nSecurity: WPA2-Personal\nProtocol: Wi-Fi 6\nBand: 5 GHz",
    ],
    uk: [
      "MAC-адреса: відсутня\nПервинний DNS: 8.8.8.8\nВторинний DNS: 1.1.1.1",
      "Швидкість: 100 Мбіт/с\nСтан: Підключено\nТип: Ethernet",
      "Виробник: Realtek\nОпис: Realtek PCIe GbE Family Controller\nВерсія драйвера: 10.68",
      "Мережевий профіль: Приватна\nПротокол: Wi-Fi 6\nДіапазон: 5 ГГц",
    ],
  };

  expectShapes(
    "the speakers of a chat, whatever their names",
    {
      templates: {
        en: [
          "{}: did you restart it?\nThaddeus: yes, twice",
          "{}: try turning it off and on\nThaddeus: done, still nothing\n{}: then call the shop",
          "{}: hi\nSvitozar: hello\n{}: the printer again",
        ],
        uk: ["{}: ти перезавантажив?\nТадей: так, двічі", "{}: привіт\nСвітозар: вітаю\n{}: знову принтер"],
      },
      values: {
        en: [["Zoreslav", ["Zoreslav"]]],
        uk: [["Зореслав", ["Зореслав"]]],
      },
      cases: ["as", "upper"],
      anywhere: false,
    },
    [
      ...["en", "uk"].flatMap((lang) =>
        forms[lang as "en" | "uk"].flatMap((form) => [
          form,
          form.toUpperCase(),
          `${form}\n\nWhat does it mean?`,
          // As the one-line ask box sends a paste.
          `${form.replaceAll("\n", " ")} What does it mean? Can you help?`,
        ]),
      ),
    ],
  );

  it.each([
    ["Status: Online\nOwner: Zoreslav Velykodub\nPlan: Family", "Status: Online\nOwner: [name]\nPlan: Family"],
    ["Account holder: Zoreslav Velykodub", "Account holder: [name]"],
    ["Стан: Активна\nВласник: Зореслав Великодуб", "Стан: Активна\nВласник: [name]"],
    // A file's owner is one of Windows' accounts.
    ["Owner: BUILTIN\\Administrators\nOwner: SYSTEM", "Owner: BUILTIN\\Administrators\nOwner: SYSTEM"],
    ["Owner: Administrators", "Owner: Administrators"],
  ])("masks the owner a page names, not Windows' own: %j", (text, sent) => {
    expect(redactText(text)).toBe(sent);
  });

  it("still masks a chat that was pasted after a form", () => {
    expect(redactText("Status: Connected\nTarget: Seagate Expansion\n\nZoreslav: did you restart?\nMe: yes")).toBe(
      "Status: Connected\nTarget: Seagate Expansion\n\n[name]: did you restart?\nMe: yes",
    );
  });
});

describe("a chat's stamped lines and a quoted mail's sender", () => {
  expectShapes(
    "a speaker with the time said, or a quoted mail's sender",
    {
      templates: {
        en: [
          "[10:42] {}: the printer is offline again",
          "10:42 {}: the printer is offline again",
          "[16/12/2026, 10:42:11] {}: ok\n[16/12/2026, 10:43:02] Svitozar Hrim: try restarting",
          "{}, [16.12.2026 10:42]\nthe printer is offline",
          "On Tue, Dec 15, 2026 at 10:42 AM {} <zv@example.com> wrote:\n> the printer is offline",
          "On Mon, 14 Dec 2026, {} <zv@example.com> wrote:",
        ],
        uk: [
          "[10:42] {}: принтер знову не друкує",
          "вт, 15 груд. 2026 р. о 10:42 {} <zv@example.com> пише:\n> принтер не друкує",
        ],
      },
      values: {
        en: [
          ["Zoreslav Velykodub", ["Zoreslav", "Velykodub"]],
          ["Zoreslav V.", ["Zoreslav"]],
        ],
        uk: [["Зореслав Великодуб", ["Зореслав", "Великодуб"]]],
      },
      cases: ["as"],
      anywhere: false,
    },
    nearMisses(
      [
        "[10:42] Windows Update: failed with 0x80070002",
        "10:42 Error: the disk is full",
        "[SOLVED] the printer is offline after the update",
        "On Tue, Dec 15, 2026 at 10:42 AM the printer stopped",
      ],
      ["as"],
    ),
  );
});

describe("Ukrainian set phrases", () => {
  const phrases = {
    uk: [
      "Слава Україні! Героям слава!",
      "Дякую! Слава Україні!",
      "Дякую!\nСлава Україні!",
      "Дякую, слава Богу, запрацювало{p}",
      "Слава Ісусу Христу! Ноутбук гальмує{p}",
      "Христос воскрес! Ноутбук не вмикається{p}",
      "Привіт, Христос Воскрес! Чому гальмує?",
      "Вітаю з Днем святого Миколая{p}",
      "З Днем святого Валентина! Принтер не друкує{p}",
      "Пане Боже, допоможи{p}",
      "Ой, Боже мій, знову синій екран{p}",
      "Діва Марія, все зникло{p}",
      "На Івана Купала вимкнули світло{p}",
      "На Петра і Павла вимкнули світло{p}",
      "Дякую! Будьмо!",
      "Віра, Надія, Любов — так звуть мої папки{p}",
    ],
    en: [
      "Slava Ukraini! Heroiam slava!",
      "Thanks for the help! Slava Ukraini!",
      "Happy St. Patrick's Day{p} the laptop is slow",
      "Thank God it works{p}",
      "Hail Mary, it booted{p}",
    ],
  };

  it.each([
    ["uk", nearMisses(phrases.uk, ["as", "lower", "upper"], "uk")],
    ["en", nearMisses(phrases.en, ["as", "lower", "title"], "en")],
  ])("keeps the %s phrases as written", (_lang, texts) => {
    expect(changed(texts)).toEqual([]);
  });

  expectShapes(
    "a name beside a set phrase",
    {
      templates: {
        en: ["Slava Ukraini! My name is {}{p} the laptop is slow"],
        uk: ["Слава Україні! Мене звати {}{p} ноутбук гальмує", "Христос воскрес! Це {}{p} принтер не друкує"],
      },
      values: {
        en: [["Zoreslav", ["Zoreslav"]]],
        uk: [
          ["Зореслав", ["Зореслав"]],
          ["Слава", ["Слава"]],
        ],
      },
      cases: ["as"],
    },
    [],
  );

  expectShapes(
    "a sign-off after a set phrase",
    {
      templates: {
        en: ["Thanks! Slava Ukraini!\n{}"],
        uk: ["Дякую! Слава Україні!\n{}", "Все працює.\nЗ повагою, {}", "Христос воскрес!\nДякую, {}"],
      },
      values: {
        en: [["Zoreslav", ["Zoreslav"]]],
        uk: [
          ["Зореслав", ["Зореслав"]],
          ["Слава", ["Слава"]],
        ],
      },
      cases: ["as", "title"],
      anywhere: false,
    },
    [],
  );
});
