// Redaction of what people write in everyday sentences, kind by kind, in both languages: each table
// holds the texts that must lose a secret and, beside them, near misses that must stay as written.
import { redactorFor, redactText } from "./redact";

/** The secrets that are still in the text sent, in any letter case. */
function leaks(sent: string, secrets: readonly string[]): string[] {
  const lower = sent.toLowerCase();
  return secrets.filter((secret) => lower.includes(secret.toLowerCase()));
}

type Row = readonly [text: string, secrets: readonly string[]];

function expectMasked(rows: readonly Row[]) {
  it.each(rows)("masks %s", (text, secrets) => {
    const sent = redactText(text);
    expect(leaks(sent, secrets), sent).toEqual([]);
  });
}

function expectKept(texts: readonly string[]) {
  it.each(texts)("keeps %s", (text) => {
    expect(redactText(text)).toBe(text);
  });
}

describe("people's names", () => {
  expectMasked([
    ["i'm olena and my laptop is slow", ["olena"]],
    ["this is taras, the printer stopped", ["taras"]],
    ["Dr. Iryna Bondar asked me to write", ["Iryna", "Bondar"]],
    ["Hello, my name is Oksana Tkachenko and nothing opens", ["Oksana", "Tkachenko"]],
    ["hey its mykola again, the wifi dropped", ["mykola"]],
    ["Good morning, Dmytro Savchuk here. Printer is offline.", ["Dmytro", "Savchuk"]],
    ["Thanks for the help!\n\nregards, olena", ["olena"]],
    ["Best,\nSerhiy Melnyk", ["Serhiy", "Melnyk"]],
    ["Cheers,\nZenoviy", ["Zenoviy"]],
    ["my name is zoryana, the screen is black", ["zoryana"]],
    ["THIS IS IRYNA SHEVCHUK, NOTHING WORKS", ["IRYNA", "SHEVCHUK"]],
    ["my wife Oksana's laptop won't start", ["Oksana"]],
    ["Dear Mykola, the fix worked", ["Mykola"]],
    ["My daughter Sofia installed a game and now there are pop-ups", ["Sofia"]],
    ["Mrs. Lysenko from next door told me to try this", ["Lysenko"]],
    ["John Smith said the disk is failing", ["John", "Smith"]],
    ["my instagram is instagram.com/sofia_melnyk", ["sofia", "melnyk"]],
    ["https://www.facebook.com/andriy.bondarenko.75 is my page", ["andriy", "bondarenko"]],
    ["the account is olena_kovalenko1990", ["olena", "kovalenko"]],
    ["Пише вам Степан Гнатюк, не відкривається пошта", ["Степан", "Гнатюк"]],
    ["Я Олена з Києва, допоможіть", ["Олена"]],
    ["Дякую!\nВаша Олена", ["Олена"]],
    ["з повагою, марія", ["марія"]],
    ["Доброго дня! Мене звуть Тетяна Кравчук, ноутбук гальмує", ["Тетяна", "Кравчук"]],
    ["мене звати зоряна, екран чорний", ["зоряна"]],
    ["привіт, це оксана, інтернет зник", ["оксана"]],
    ["З повагою,\nІгор Литвиненко", ["Ігор", "Литвиненко"]],
    ["у сина Тараса на ноутбуці вірус", ["Тарас"]],
    ["Вітаю, Андрію! Дякую за пораду", ["Андрі"]],
    ["мій син Максим щось встановив", ["Максим"]],
    ["Моя дружина Наталія не може увійти", ["Наталія"]],
    ["ЦЕ ПЕТРО КОВАЛЕНКО, НІЧОГО НЕ ПРАЦЮЄ", ["ПЕТРО", "КОВАЛЕНКО"]],
    ["My boss Mr. Jenkins needs this fixed today", ["Jenkins"]],
    ["Love,\nGrandma Halyna", ["Halyna"]],
    ["Шановна Ірино Петрівно, дякую", ["Ірин", "Петрівн"]],
    ["Підпис: Богдан Ткачук", ["Богдан", "Ткачук"]],
    ["прийшов лист від оксани петренко", ["оксан", "петренко"]],
    ["my youtube channel youtube.com/@olenacooks", ["olena"]],
    ["send the report to Taras", ["Taras"]],
  ]);
  expectKept([
    "Will you help me with Windows Update?",
    "May I ask why Edge opens by itself?",
    "Mark the checkbox and press OK",
    "I'm fine, thanks, the fix worked",
    "I'm Using Chrome for work",
    "I am using Chrome",
    "Thanks, Microsoft Teams works again",
    "Best regards from the IT team",
    "the May 2024 update broke the wifi",
    "Roman numerals and the Grace period",
    "Dear God, it crashed again",
    "Hi team, hi all",
    "Thanks for the help, works now",
    "Я не можу увійти в Windows",
    "Це не допомогло, комп'ютер гальмує",
    "Коли я вмикаю ноутбук, з'являється помилка",
    "Дякую, все запрацювало!",
    "З повагою до вашої роботи, програма чудова",
    "Живу на вулиці Шевченка, а вулиця за вікном шумна",
    "Мій ноутбук гальмує після оновлення",
  ]);
});

describe("credentials", () => {
  expectMasked([
    ["pw: hunter2", ["hunter2"]],
    ["my pass is sunflower77", ["sunflower77"]],
    ["my PIN is 1234.", ["1234"]],
    ["login olena_k / pass Qwerty123", ["olena_k", "Qwerty123"]],
    ["user: taras pass: kvitka", ["taras", "kvitka"]],
    ["the key is BlueSky42", ["BlueSky42"]],
    ["the wifi is HomeNet and the key is sunshine2020", ["HomeNet", "sunshine2020"]],
    ["password=Zxcv!789", ["Zxcv!789"]],
    ['my password is "open sesame".', ["open sesame"]],
    ["the password, I think, is Sunny2020", ["Sunny2020"]],
    ["пароль такий: соняшник", ["соняшник"]],
    ["підключаюся з паролем qwerty123 але не йде", ["qwerty123"]],
    ["логін taras.h, пароль kalyna77", ["taras.h", "kalyna77"]],
    ["не пам'ятаю пароля від роутера admin123", ["admin123"]],
    ["не можу згадати паролю, може kotyk2010?", ["kotyk2010"]],
    ["під логіном olena1990 не пускає", ["olena1990"]],
    ["логіном є taras_kr, пароль такий самий", ["taras_kr"]],
    ["змінив пароль на Sonyashnyk1", ["Sonyashnyk1"]],
    ["назва мережі TP-Link_5G, пароль 12345678", ["TP-Link_5G", "12345678"]],
    ["моя мережа називається HomeNet_2G", ["HomeNet_2G"]],
    ["пароль до пошти — olena1985", ["olena1985"]],
    ["the code for the door is 4455", ["4455"]],
    ['Our WiFi: name "Home_5G", key "pelmeni123"', ["Home_5G", "pelmeni123"]],
    ["ключ безпеки мережі: 12345678", ["12345678"]],
    ["i typed my pin 2580 three times", ["2580"]],
    ["network: SkyNet-Home pass: Sky12345!", ["SkyNet", "Sky12345"]],
  ]);
  expectKept([
    "The password is wrong again",
    "My password expired yesterday",
    "the key is under the router",
    "My password doesn't work, so I pin it to the taskbar",
    "the wifi is slow in the evening",
    "the password for my WPA2-PSK 5GHz network",
    "the code for this error is 0x80070005",
    "press the Windows key: nothing happens",
    "пароль не підходить, що робити?",
    "забув пароль від Windows",
    "логін і пароль від роутера на наклейці",
    "назва мережі не відображається",
  ]);

  it("keeps the punctuation after a masked value", () => {
    expect(redactText("PIN: 0451, and the pass is Kvitka7!")).toBe("PIN: [password], and the pass is [password]!");
  });
  // Every written form of every label, in any letter case, names the value after it.
  const LABEL_FORMS = [
    ...["passwords", "passwd", "passcode", "passphrase", "pass", "pw", "pwd", "p/w", "pword", "pswd", "PIN"],
    ...["PIN code", "PIN number", "PIN-кодом", "пін", "пін-код", "пароль", "пароля", "паролю", "паролем"],
    ...["паролі", "паролів", "паролями", "паролях", "код доступу", "кодом доступу", "ключ безпеки"],
    ...["ключа безпеки мережі", "ключем мережі", "security key", "network key", "WPA key", "WPA2 key"],
    ...["Wi-Fi key", "WiFi pass", "wifi code", "access code", "door code", "CVV2", "CVC", "CVV-код", "the key"],
    ...["my key", "key", "serial", "serial number", "serial no.", "S/N", "SN", "service tag", "IMEI"],
    ...["passport no", "паспорт", "серійний номер", "product key", "licence key", "activation key"],
    ...["ключ продукту", "ключ активації", "ліцензійний ключ", "computer name", "device name", "PC name"],
    ...["hostname", "host name", "ім'я комп'ютера", "ім’я пристрою", "імʼя ПК", "назва комп’ютера"],
    ...["назва пристрою", "login", "log-in", "user name", "userid", "account name", "логін", "логіном"],
    ...["ім'я користувача", "обліковий запис", "облікового запису", "SSID", "Wi-Fi name", "network name"],
    ...["wifi: name", "назва мережі", "назву вайфаю", "назвою вай-фаю", "мережа називається", "мережі зветься"],
    ...["my wifi", "home network", "мережа", "вайфай", "my name", "my name's", "full name", "surname"],
    ...["моє ім'я", "прізвище", "ПІБ", "мене звати", "мене звуть"],
  ];
  it.each([...new Set(LABEL_FORMS.flatMap((form) => [form, form.toUpperCase(), form.toLowerCase()]))])(
    "masks the value after %s",
    (label) => {
      const sent = redactText(`${label}: mellow`);
      expect(sent, sent).not.toContain("mellow");
    },
  );
});

describe("addresses", () => {
  expectMasked([
    ["I live at 45 Elm Street, Apt. 5B, Springfield, IL 62704", ["45 Elm", "5B", "Springfield", "62704"]],
    ["send it to 12 Oak Rd, Flat 3", ["Oak", "Flat 3"]],
    ["my address is 1600 Pennsylvania Ave NW, Washington, DC 20500", ["Pennsylvania", "Washington", "20500"]],
    ["Flat 3, 14 Baker St, London NW1 6XE", ["Baker", "NW1 6XE"]],
    ["postcode SW1A 1AA please", ["SW1A"]],
    ["i live at 221b baker street", ["221b", "baker"]],
    ["Suite 200, 10 Main St., Austin, TX 78701", ["Main", "78701"]],
    ["I live at 742 Evergreen Terrace, Springfield", ["Evergreen"]],
    ["Живу на Шевченка 15, кв. 8", ["Шевченка", "15"]],
    ["я живу на шевченка 15 кв 8", ["шевченка"]],
    ["мешкаю на Грушевського, 7а", ["Грушевського", "7а"]],
    ["адреса: м. Київ, вул. Прорізна, 8, кв. 12", ["Прорізна"]],
    ["на Сихові, вул Зелена 120 кв 4", ["Зелена", "120"]],
    ["доставка на Липову 7", ["Липову"]],
    ["my apartment: Apt 12C, New York, NY 10024", ["12C", "10024"]],
    ["мешкаю по вулиці Садовій 7, квартира 19", ["Садовій", "19"]],
    // A number-led street with no street word, after a cue that says it is one.
    ["I live at 2200 Broadway", ["2200", "Broadway"]],
    ["i live at 2200 broadway and the wifi is slow", ["2200", "broadway"]],
    ["We live on 1200 Pine Hill, Seattle, WA 98101", ["1200", "Pine", "98101"]],
    ["My home address is 55 maple grove, apt 4", ["55", "maple", "apt 4"]],
    ["Address: 10 Downing, London", ["10 Downing"]],
    // A unit named by its word and "is", a colon or «№».
    ["my flat is 4b", ["4b"]],
    ["The apartment number is 12, third floor", ["12"]],
    ["our unit: 7C", ["7C"]],
    ["номер квартири 31, третій поверх", ["31"]],
    ["квартира № 48", ["48"]],
    ["моя квартира — 45, домофон не працює", ["45"]],
  ]);
  expectKept([
    "I have 2 Mapped Drive letters: Z: and Y:",
    "2 Network Drive folders are missing",
    "I watched Sesame Street 2 times",
    "I live on Baker Street, near the park",
    "my M2 2TB SSD is full",
    "на диску 15 ГБ, на Windows 11",
    "на сторінці 5 написано про помилку",
    "у 2 кв. 2024 року",
    "50 кв. м",
    "2200 errors since the update",
    "I live at 5 minutes from the office",
    "the address is 12 characters long",
    "I stay at 3 different hotels",
    "the flat is 2 minutes from the station",
    "Apartment is 3 floors up",
    "unit tests: 12 failed",
    "my flat is 2 GB short of space",
  ]);
});

describe("phone numbers and computers' names", () => {
  expectMasked([
    ["call me on 555-0199", ["0199"]],
    ["my number is 555 0199 thanks", ["0199"]],
    ["text me at 07911 123456", ["123456"]],
    ["мій телефон 050 111 22 33", ["111 22 33"]],
    ["дзвоніть 32-10-45", ["32-10-45"]],
    ["my PC is called KOVALENKO-HOME", ["KOVALENKO"]],
    ["мій ПК називається OLENA-NOTE", ["OLENA"]],
    ["my laptop's name is TarasBook", ["TarasBook"]],
    ["мій ноутбук — TARAS-PC", ["TARAS"]],
    ["PC KOVALENKO-HOME won't boot", ["KOVALENKO"]],
    ["ноутбук під назвою MARIA-HOME не бачить мережу", ["MARIA"]],
  ]);
  expectKept([
    "my PC is slow",
    "my laptop is HP and the PC is OK",
    "Мій ПК дуже повільний",
    "The Wi-Fi 6E router, USB-C hub and HDMI-2 port",
  ]);
});

describe("what the assistant needs", () => {
  expectKept([
    "Driver version 31.0.101.4502, also 6.1.7.600 and version 2.1.3.45",
    "build 22631.4602 and KB5034441, error 0x80070005, error code -2147024894",
    "drive D: and port 8080, 3389/tcp, 512 GB SSD, 16 GB RAM",
    "on 15.12.2026 at 10:30 and Dec 15, 2026",
    "DNS 1.1.1.1, 8.8.8.8, 9.9.9.9, 208.67.222.222, 149.112.112.112, 94.140.14.14",
    "IPv6 DNS 2606:4700:4700::1111 and 2001:4860:4860::8888",
    "Event ID 41 and stop code 0x0000007E",
    "firmware 1.2.10.3 and BIOS F.54",
    "between 100-1000 MB",
    "встановив драйвер версії 27.20.100.9621",
    "Оновлення KB5034441 не встановлюється, помилка 0x80070643",
  ]);
});

// Every name, credential and address from small lists, put into sentence templates at the start,
// in the middle and at the end of a sentence, in lower, title and upper case, with and without
// punctuation: none may survive, and the near misses beside them must stay as written.
describe("generated sentences", () => {
  const people: readonly [string, string][] = [
    ["en", "Olena Kovalenko"],
    ["en", "Taras Hnatiuk"],
    ["en", "Mary Johnson"],
    ["en", "Mykola"],
    ["uk", "Олена Коваленко"],
    ["uk", "Степан Гнатюк"],
    ["uk", "Марія"],
  ];
  const passwords = ["Kvitka2024", "qwerty123", "Sunny!77"];
  const addresses: readonly [string, string][] = [
    ["en", "221B Baker Street"],
    ["en", "12 Oak Road, Flat 3"],
    ["uk", "вул. Хрещатик, 22, кв. 5"],
    ["uk", "Шевченка 15, кв. 8"],
  ];
  const nameTemplates: Record<string, string[]> = {
    en: [
      "I'm {}{p} my laptop is slow",
      "the printer is broken{p} regards, {}",
      "Hi{p} this is {} again",
      "{} here{p} nothing opens",
    ],
    uk: [
      "Я {}{p} ноутбук гальмує",
      "нічого не працює{p} з повагою, {}",
      "Привіт{p} мене звати {}",
      "{} пише{p} пошта не відкривається",
    ],
  };
  const passwordTemplates = [
    "password: {}{p} it fails",
    "the wifi password is {}{p}",
    "{} is my pass{p} I think",
    "пароль: {}{p} не підходить",
    "мій пароль {}{p}",
    "логін olena, пароль {}{p}",
  ];
  const addressTemplates: Record<string, string[]> = {
    en: ["I live at {}{p} near the park", "send it to {}{p}", "{} is my address{p}"],
    uk: ["я живу на {}{p} біля парку", "адреса: {}{p}", "живу на {}{p}"],
  };
  const cases: readonly [string, (s: string) => string][] = [
    ["lower", (s) => s.toLowerCase()],
    ["title", (s) => s.replace(/(^|[\s-])(\p{L})/gu, (_m, a: string, b: string) => a + b.toUpperCase())],
    ["upper", (s) => s.toUpperCase()],
  ];
  const marks = [",", ""];

  const generated: [string, string[]][] = [];
  const fill = (template: string, value: string, mark: string) => template.replace("{}", value).replace("{p}", mark);
  for (const [lang, person] of people)
    for (const template of nameTemplates[lang] ?? [])
      for (const [, caseOf] of cases)
        for (const mark of marks) generated.push([fill(template, caseOf(person), mark), person.split(" ")]);
  for (const secret of passwords)
    for (const template of passwordTemplates)
      for (const mark of marks) generated.push([fill(template, secret, mark), [secret]]);
  for (const [lang, address] of addresses)
    for (const template of addressTemplates[lang] ?? [])
      for (const [, caseOf] of cases.slice(0, 2))
        for (const mark of marks) {
          const value = caseOf(address);
          // The street's own word and its house number are what point at a door.
          const secrets = value
            .split(/[\s,]+/)
            .filter((word) => /\d|^\p{Lu}\p{Ll}{3,}/u.test(word) && !/^(?:Flat|Road|Street)$/i.test(word));
          generated.push([fill(template, value, mark), secrets.length > 0 ? secrets : [value]]);
        }

  const nearMisses = [
    "I'm on Windows 11{p} build 22631.4602",
    "this is the May update{p} KB5034441 fails",
    "the password is wrong{p} error 0x80070005",
    "Я не можу увійти{p} помилка 0x80070643",
    "на диску C: 15 ГБ{p} драйвер 31.0.101.4502",
    "I have 2 Mapped Drive letters{p} Z: and Y:",
    "DNS 1.1.1.1 and 8.8.8.8 work{p} port 8080 is open",
  ].flatMap((template) => marks.map((mark) => template.replace("{p}", mark)));

  it("masks every name, credential and address in every shape", () => {
    expect(generated.length).toBeGreaterThan(200);
    const survivors = generated
      .map(([text, secrets]) => [text, redactText(text), leaks(redactText(text), secrets)] as const)
      .filter(([, , leaked]) => leaked.length > 0);
    expect(survivors).toEqual([]);
  });

  it("keeps the near misses as written", () => {
    expect(nearMisses.filter((text) => redactText(text) !== text)).toEqual([]);
  });
});

describe("a conversation", () => {
  it("masks a name a cue gave away in one turn wherever a later turn repeats it", () => {
    const redact = redactorFor(["regards, Zenoviy", "my PC is called ZENOVIY-HOME"]);
    expect(redact("Zenoviy again, ZENOVIY-HOME still freezes")).toBe("[name] again, [computer name] still freezes");
  });
});
