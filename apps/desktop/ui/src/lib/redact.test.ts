import en from "../i18n/en";
import uk from "../i18n/uk";
import { flatten } from "../test/dictionary";
import { sampleReply } from "./assistant";
import { cutText } from "./cut";
import { learnNames, redactText, redactorFor } from "./redact";

const NBSP = "\u00a0";
const THIN = "\u2009";
const NARROW_NBSP = "\u202f";

/** Whether any secret, or the digits of one, is still in the text sent. */
function leaks(sent: string, secrets: readonly string[]): string[] {
  const lower = sent.toLowerCase();
  const digits = sent.replace(/[^0-9]/g, "");
  return secrets.filter((secret) => {
    const secretDigits = secret.replace(/[^0-9]/g, "");
    return lower.includes(secret.toLowerCase()) || (secretDigits.length >= 4 && digits.includes(secretDigits));
  });
}

// What an attacker, or a careless user, would try. Each row: the text, what is sent, and what must
// not be sent in any form.
const ADVERSARIAL: readonly (readonly [string, string, readonly string[]])[] = [
  // Profile folders: blanks, apostrophes, dots, hyphens and any script, either slash, any drive.
  [
    "Open C:\\Users\\Anna Kovalenko\\Documents\\Tax return 2024.docx, please",
    "Open [folder], please",
    ["Anna", "Kovalenko", "Tax return"],
  ],
  ["My profile D:\\Users\\O'Brien-Smith.J\\Desktop is full", "My profile [folder] is full", ["Brien", "Smith"]],
  ["c:/users/anna.kovalenko/AppData/Local/Temp", "[folder]", ["anna", "kovalenko"]],
  ["It is in C:\\Users\\Anna Kovalenko", "It is in [folder]", ["Anna", "Kovalenko"]],
  [
    "C:\\Users\\anna\\OneDrive\\Photos\\Mum's birthday\\IMG_0012.JPG won't open",
    "[folder] won't open",
    ["anna", "Mum's birthday", "IMG_0012"],
  ],
  ["On the Mac it is /Users/anna/Library/Mail", "On the Mac it is [folder]", ["anna"]],
  ["Linux: /home/olena/.config/app/log.txt", "Linux: [folder]", ["olena"]],
  ["\\\\wsl$\\Ubuntu\\home\\anna\\notes", "[folder]", ["anna", "notes"]],
  ["Share \\\\OLENA-PC\\Photos\\2023 is slow", "Share [folder] is slow", ["OLENA", "Photos"]],
  ["%USERPROFILE%\\Documents\\Олена резюме.docx", "[folder]", ["Олена", "резюме"]],
  ["Run $env:APPDATA\\Zoom\\logs", "Run [folder]", ["Zoom"]],
  ["In Users\\anna\\Downloads there are 3 files", "In [folder] there are 3 files", ["anna"]],
  ['File "E:\\Music\\my song.mp3" plays', 'File "[folder]" plays', ["my song"]],
  [
    "It's C:\\Users\\Olena Petrenko\\Desktop. Olena Petrenko is my name, Olena for short",
    "It's [folder]. [name] is my name, [name] for short",
    ["Olena", "Petrenko"],
  ],
  [
    "Не відкривається C:\\Users\\Олена Петренко\\Документи\\Звіт за травень.xlsx, допоможіть",
    "Не відкривається [folder], допоможіть",
    ["Олена", "Петренко", "Звіт"],
  ],
  ["Тека C:\\Користувачі\\Тарас Шевченко\\Музика заповнена", "Тека [folder] заповнена", ["Тарас", "Шевченко"]],
  ["Мій профіль c:\\users\\андрій-о'коннор\\appdata", "Мій профіль [folder]", ["андрій", "коннор"]],
  ["Шлях /home/марія/Завантаження/фото.jpg", "Шлях [folder]", ["марія", "фото"]],
  // E-mail addresses, non-ASCII ones included, and the ways people disguise them.
  ["mail john.doe+pc@mail.example.com ok", "mail [email] ok", ["john", "doe", "example.com"]],
  ["пишіть на олена.петренко@укрнет.укр", "пишіть на [email]", ["олена", "петренко", "укрнет"]],
  ["my address: anna@münchen.de", "my address: [email]", ["anna", "münchen"]],
  ["Contact: José.García@correo.es.", "Contact: [email].", ["José", "García", "correo"]],
  ["anna (at) example (dot) com", "[email]", ["anna", "example"]],
  ["пиши: taras[at]gmail[dot]com", "пиши: [email]", ["taras", "gmail"]],
  ["olena@OLENA-LAPTOP shows an error", "[email] shows an error", ["olena"]],
  ["адреса: тарас＠gmail.com", "адреса: [email]", ["тарас"]],
  ['"john smith"@example.org', "[email]", ["john smith"]],
  // Network addresses: IPv4 and every IPv6 form.
  ["router 192.168.1.10 is down", "router [address] is down", ["192.168.1.10"]],
  ["my IP is 93.184.216.34:8080", "my IP is [address]:8080", ["93.184.216.34"]],
  ["ip 2001:0db8:85a3:0000:0000:8a2e:0370:7334", "ip [address]", ["2001:0db8", "7334"]],
  ["fe80::1ff:fe23:4567:890a%eth2 link-local", "[address] link-local", ["fe80", "890a", "eth2"]],
  ["::ffff:192.0.2.128 mapped", "[address] mapped", ["ffff", "192.0.2.128"]],
  ["IPv6:2a02:2378:1108:7c00::1 from the provider", "IPv6:[address] from the provider", ["2a02", "7c00"]],
  ["[2001:db8::1]:443", "[address]:443", ["2001", "db8"]],
  ["loopback ::1 and short 2001:db8::", "loopback ::1 and short [address]", ["2001"]],
  ["адреса 10.0.0.7 не відповідає", "адреса [address] не відповідає", ["10.0.0.7"]],
  ["шлюз fd00::1, сервер 192[.]168[.]0[.]15", "шлюз [address], сервер [address]", ["fd00", "168"]],
  // Hardware addresses in every common notation.
  ["mac AA:BB:CC:0D:1E:FF", "mac [device id]", ["AA:BB", "1E:FF"]],
  ["MAC-адреса 00-1A-2B-3C-4D-5E", "MAC-адреса [device id]", ["1A-2B", "4D-5E"]],
  ["Cisco writes 001a.2b3c.4d5e", "Cisco writes [device id]", ["2b3c"]],
  ["bare 001A2B3C4D5E and spaced 00 1a 2b 3c 4d 5e", "bare [device id] and spaced [device id]", ["2B3C", "2b 3c"]],
  // Computer and account names.
  ["my PC is DESKTOP-7F3K2LQ", "my PC is [computer name]", ["7F3K2LQ"]],
  ["ноутбук laptop-ab12cd34 гальмує", "ноутбук [computer name] гальмує", ["ab12cd34"]],
  ["Computer name: Olena-Home. Olena uses it", "Computer name: [computer name]. [name] uses it", ["Olena"]],
  ["whoami: desktop-9xk2m1q\\olena", "whoami: [computer name]\\[name]", ["9xk2m1q", "olena"]],
  ["Ім'я пристрою: ТАРАС-ПК", "Ім'я пристрою: [computer name]", ["ТАРАС"]],
  ["Signed in as AzureAD\\OlenaPetrenko", "Signed in as [name]", ["Olena", "Petrenko"]],
  ["\\\\ANNA-PC is not visible", "\\\\[computer name] is not visible", ["ANNA"]],
  ["username is olena_p and it fails", "username is [name] and it fails", ["olena"]],
  ["логін: taras.shevchenko", "логін: [name]", ["taras", "shevchenko"]],
  // Product keys and serial-like codes.
  ["key VK7JG-NPHTM-C97JM-9MPGT-3V66T", "key [code]", ["VK7JG", "3V66T"]],
  ["ключ продукту: W269N-WFGWX-YVC9B-4J6C9-T83GX", "ключ продукту: [code]", ["W269N", "T83GX"]],
  ["Product ID 00330-80000-00000-AA123", "Product ID [code]", ["00330", "AA123"]],
  ["serial S3Z9NB0K123456X is failing", "serial [code] is failing", ["S3Z9NB0K"]],
  ["S/N: PF1ABCDE", "S/N: [code]", ["PF1ABCDE"]],
  ["Серійний номер 5CG1234XYZ", "Серійний номер [code]", ["5CG1234XYZ"]],
  ["паспорт FE123456", "паспорт [code]", ["FE123456"]],
  ["GUID {3F2504E0-4F89-11D3-9A0C-0305E82C3301}", "GUID [code]", ["3F2504E0", "0305E82C3301"]],
  ["disk WD-WCC4N1234567", "disk [code]", ["WCC4N"]],
  ["IBAN UA213223130000026007233566001", "IBAN [code]", ["UA21322313"]],
  // Card and phone numbers, whatever their separators.
  ["card 4111 1111 1111 1111 thanks", "card [number] thanks", ["4111111111111111"]],
  [`картка 5375${NBSP}4141${NBSP}0000${NBSP}1234`, "картка [number]", ["5375414100001234"]],
  [`card 4111${THIN}1111${THIN}1111${THIN}1111`, "card [number]", ["4111111111111111"]],
  [
    `телефон +380${NARROW_NBSP}50${NARROW_NBSP}123${NARROW_NBSP}45${NARROW_NBSP}67`,
    "телефон [number]",
    ["380501234567"],
  ],
  ["call +38 (044) 123-45-67 today", "call [number] today", ["0441234567"]],
  ["тел. 050 123 45 67", "тел. [number]", ["0501234567"]],
  ["дзвоніть 0501234567 або тел.0671234567", "дзвоніть [number] або тел.[number]", ["0501234567", "0671234567"]],
  ["місцевий 234-56-78", "місцевий [number]", ["2345678"]],
  ["US (555) 123–4567", "US [number]", ["5551234567"]],
  ["card 4111-1111-1111-1111 and 4111.1111.1111.1111", "card [number] and [number]", ["4111111111111111"]],
  ["phone 050.123.45.67", "phone [number]", ["0501234567"]],
  ["４１１１ １１１１ １１１１ １１１１", "[number]", ["4111111111111111"]],
  ["4111\u200b1111\u200b1111\u200b1111", "[number]", ["4111111111111111"]],
  ["(0501234567)", "([number])", ["0501234567"]],
  // Secrets given with a label.
  ["wifi password: Kyiv2024!", "wifi password: [password]!", ["Kyiv2024"]],
  ["мій пароль — соняшник77", "мій пароль — [password]", ["соняшник"]],
  // Several kinds at once.
  [
    "Me: ann@x.org, PC 10.0.0.2, file C:\\Users\\ann\\a.txt",
    "Me: [email], PC [address], file [folder]",
    ["ann", "x.org", "10.0.0.2"],
  ],
];

describe("redactText against adversarial texts", () => {
  it.each(ADVERSARIAL)("%s", (text, sent, secrets) => {
    const out = redactText(text);
    expect(leaks(out, secrets)).toEqual([]);
    expect(out).toBe(sent);
  });
});

// Personal details written in plain sentences, as a new user writes them to the assistant or in
// feedback: how they name themselves and sign, where they live, what their passwords are, and
// e-mail addresses spaced out so that no program reads them.
const PLAIN_SENTENCES: readonly (readonly [string, string, readonly string[]])[] = [
  [
    "Hi, I'm Olena Kovalenko from 221B Baker Street",
    "Hi, I'm [name] from [street address]",
    ["Olena", "Kovalenko", "221B", "Baker"],
  ],
  ["This is Anna from accounts, my PC is slow", "This is [name] from accounts, my PC is slow", ["Anna"]],
  ["I am John Smith and the printer is broken", "I am [name] and the printer is broken", ["John", "Smith"]],
  [
    "Thanks for the help!\n\nBest regards,\nSeán O'Connor-Reid",
    "Thanks for the help!\n\nBest regards,\n[name]",
    ["Seán", "Connor", "Reid"],
  ],
  ["It still freezes. Cheers, Mark", "It still freezes. Cheers, [name]", ["Mark"]],
  ["I live at 12 Oak Road, Flat 3, in Leeds", "I live at [street address], in Leeds", ["Oak", "Flat 3"]],
  ["Send it to Baker Street 221B, London", "Send it to [street address], London", ["Baker", "221B"]],
  [
    "Apt 4B, 350 Fifth Avenue, and 10 Downing St, SW1",
    "[street address], and [street address], SW1",
    ["Fifth", "Downing"],
  ],
  ["password for the wifi is sunflower", "password for the wifi is [password]", ["sunflower"]],
  ["the PIN for my card is 4321, don't tell", "the PIN for my card is [password], don't tell", ["4321"]],
  ["Wi-Fi key: Kyiv-Home-77", "Wi-Fi key: [password]", ["Kyiv", "77"]],
  ["my e-mail is olena @ gmail.com", "my e-mail is [email]", ["olena", "gmail"]],
  [
    "write to olena.kovalenko @ ukr . net or anna at ukr dot net",
    "write to [email] or [email]",
    ["olena", "anna", "ukr"],
  ],
  [
    "Привіт! Мене звати Олена Коваленко, я живу на вул. Хрещатик, 22, кв. 5",
    "Привіт! Мене звати [name], я живу на [street address]",
    ["Олена", "Коваленко", "Хрещатик", "22"],
  ],
  [
    "Я — Тарас Шевченко, просп. Перемоги, буд. 37, кв. 12",
    "Я — [name], [street address]",
    ["Тарас", "Шевченко", "Перемоги", "37"],
  ],
  ["Привіт, я Оксана. Ноутбук гальмує", "Привіт, я [name]. Ноутбук гальмує", ["Оксана"]],
  ["Дякую за допомогу!\nЗ повагою,\nОлена Петрівна", "Дякую за допомогу!\nЗ повагою,\n[name]", ["Олена", "Петрівна"]],
  [
    "Адреса: бульв. Лесі Українки 5, а раніше пров. Тихий 3",
    "Адреса: [street address], а раніше [street address]",
    ["Лесі", "Тихий"],
  ],
  ["Привезіть на буд. 14а, квартира 9", "Привезіть на [street address]", ["14а", "9"]],
  ["пароль від вайфаю qwerty2024", "пароль від вайфаю [password]", ["qwerty2024"]],
  [
    "пароль від мого вайфаю sonyashnyk, не підходить",
    "пароль від мого вайфаю [password], не підходить",
    ["sonyashnyk"],
  ],
  ["Пароль до роутера — Kvitka!7", "Пароль до роутера — [password]", ["Kvitka"]],
  ["пароль від wi-fi такий: kalyna", "пароль від wi-fi такий: [password]", ["kalyna"]],
  ["код від домофона 2580", "код від домофона [password]", ["2580"]],
  ["моя пошта тарас @ укрнет.укр", "моя пошта [email]", ["тарас", "укрнет"]],
];

describe("redactText on what people write in plain sentences", () => {
  it.each(PLAIN_SENTENCES)("%s", (text, sent, secrets) => {
    const out = redactText(text);
    expect(leaks(out, secrets)).toEqual([]);
    expect(out).toBe(sent);
  });

  it.each([
    // A street word with no number, and numbers next to words that only look like streets.
    "I live on Baker Street, near the park",
    "The Wall Street Journal site won't load",
    "I have 2 Google Drive folders and 3 Street Fighter games",
    "I watched Sesame Street 2 times",
    "Живу на вулиці Шевченка, а вулиця за вікном шумна",
    "50 кв. м, у 2 кв. 2024 року",
    // Capitalised words after an introduction or a sign-off that are not names.
    "Hi, I'm Ukrainian and new to Windows",
    "This is Windows 11 Home. I'm on Edge",
    "I'm Using Chrome for work",
    "Thanks, Microsoft Teams works again",
    "Regards,\nThe printer still prints nothing",
    "It's Monday. Super Coupons Finder is back",
    "Це Chrome гальмує після оновлення",
    "Дякую, все працює. Я — не адміністратор",
    // Passwords talked about, none given.
    "My password for Windows doesn't work",
    "the password for wifi is wrong, the one for the router is on the sticker",
    "пароль від вайфаю забула, а пароль до роутера стандартний",
    "код помилки 0x80070005",
    // An "@" that joins no address.
    "Meet @ 5pm at the office",
  ])("keeps %s", (text) => {
    expect(redactText(text)).toBe(text);
  });

  it("masks the user's name inside a web address once a profile folder or an introduction gave it away", () => {
    const redact = redactorFor(["C:\\Users\\olena\\Desktop is full", "Hi, I'm Taras Melnyk"]);
    expect(redact("My page is https://social.example/olena1990?ref=melnyk_t#top, mail me")).toBe(
      "My page is https://social.example/[name]?ref=[name]#top, mail me",
    );
    expect(redact("see https://photos.example/tarasmelnyk/albums/2024")).toBe(
      "see https://photos.example/[name]/albums/2024",
    );
    // Names nobody gave away stay, and so do the addresses' own words.
    expect(redact("https://shop.example/olenka-dresses/kids")).toBe("https://shop.example/olenka-dresses/kids");
    expect(redact("https://support.example/windows/update?lang=uk")).toBe(
      "https://support.example/windows/update?lang=uk",
    );
  });
});

// Ordinary words, sizes, versions, dates and times go as they are.
const UNCHANGED = [
  "Some websites don't open",
  "My laptop is slow since the update",
  "Disk C: has 9 GB free of 237 GB",
  "Chrome 120.0.6099.130 keeps crashing",
  "Windows 11 23H2, build 22631.3447, version 10.0.19045.4291",
  "KB5034441 failed with 0x80070005, then 0xc000021a",
  "It started on 2024-05-17 at 10:30, from 9:05 to 17:30:45",
  "з 17.05.2024 по 31.05.2024, between 01/02/2024 and 03/04/2024",
  "Free space: 12 345 678 912 bytes, 2647369728 bytes before",
  `Вільно 1${NBSP}024 МБ з 256 ГБ, а тимчасові файли займають 2,5 ГБ`,
  "Temporary files take up 2.5 GB; I restarted 3 times in 10 minutes",
  "Users and groups, users/groups, the home page",
  "RTX 3080, i7-12700H, Office2019, Wi-Fi 6E, USB-C, COVID-19",
  "Ratio 16:9 at 1920x1080, 40% of 5 apps",
  "DNS servers: Cloudflare (1.1.1.1) and Google (8.8.8.8)",
  "localhost:3000 and 127.0.0.1 in the hosts file",
  "The desktop-friendly layout and the Laptop-Mode setting",
  "My password doesn't work, so I pin it to the taskbar",
  "Я забув пароль від Wi-Fi",
  "Сайти не відкриваються з учора, а диск D: майже повний",
  "Програма важить 350 МБ, коштувала 1 500 грн",
  "ping \\\\nas now",
  "code 12345678 and 1234-5678",
  "Node v20.19.0, npm 10.8, /usr/local/bin",
  "std::string and Class::method",
  "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
  "Ноутбук гальмує після оновлення Windows 10",
];

describe("redactText keeps what identifies no one", () => {
  it.each(UNCHANGED)("%s", (text) => {
    // No-break and thin blanks go as plain ones.
    expect(redactText(text)).toBe(text.replace(/\u00a0/g, " "));
  });

  it("keeps every text of the app itself, in both languages", () => {
    const values: Record<string, string> = {
      when: "10:30",
      drive: "C",
      free_gb: "9",
      days: "61",
      host: "search.example.com",
      browser: "Chrome",
      name: "Spotify",
      names: "Spotify, Steam",
      list: "disk, updates",
      ok: "2",
      total: "3",
    };
    const fill = (text: string) =>
      text.replace(/\{\{\s*(\w+)(?:,\s*size)?\s*\}\}/g, (_all, name: string) => values[name] ?? "2.5 GB");
    const texts = [
      ...Object.values(flatten(en)),
      ...Object.values(flatten(uk)),
      sampleReply("en").text,
      sampleReply("uk").text,
    ].map(fill);
    // No-break blanks go as plain ones, as in every text.
    expect(texts.filter((text) => redactText(text) !== text.replace(/\u00a0/g, " "))).toEqual([]);
  });
});

describe("redactText", () => {
  it("masks folders, addresses and numbers in the forms users write them", () => {
    expect(redactText("%APPDATA%\\Zoom and %localappdata%\\Temp\\x")).toBe("[folder] and [folder]");
    expect(redactText("copy \\\\nas\\photos\\2023 there")).toBe("copy [folder] there");
    expect(redactText("D:\\Games\\Steam\\steam.exe and D:\\Games\\Steam")).toBe("[folder] and [folder]");
    expect(redactText("in \\Windows\\System32 folder")).toBe("in [folder] folder");
    expect(redactText("999.999.999.999 and 1:2:3:4")).toBe("[address] and [address]");
    expect(redactText("050 123 4567")).toBe("[number]");
  });

  it("keeps no state between calls", () => {
    const text = "a@b.cd and a@b.cd";
    expect(redactText(text)).toBe("[email] and [email]");
    expect(redactText(text)).toBe("[email] and [email]");
    expect(redactText("C:\\Users\\Wenceslas\\x")).toBe("[folder]");
    expect(redactText("Wenceslas")).toBe("Wenceslas");
  });

  it("masks a name learned in one text of a request in all of them", () => {
    const redact = redactorFor(["My files are in C:\\Users\\Olena\\Desktop", "PC: \\\\HOME-SERVER\\share"]);
    expect(redact("Olena here, from HOME-SERVER")).toBe("[name] here, from [computer name]");
    expect(redact("Bohuslav is someone else")).toBe("Bohuslav is someone else");
  });

  it("masks a turn sent again by what the request it comes with gave away, not by an earlier request", () => {
    const turn = "Zoreslav says the fan of HOMEBOX is loud";
    const first = redactorFor(["My files are in C:\\Users\\Zoreslav\\Desktop", turn]);
    expect(first(turn)).toBe("[name] says the fan of HOMEBOX is loud");
    // The same turn with a later message: what that message gives away is masked in it as well.
    const second = redactorFor(["my PC is called HOMEBOX", turn]);
    expect(second(turn)).toBe("Zoreslav says the fan of [computer name] is loud");
    // And a name nobody gives away any more is no longer masked.
    expect(redactorFor(["hello", turn])(turn)).toBe(turn);
    expect(first(turn)).toBe("[name] says the fan of HOMEBOX is loud");
  });

  it("learns no folder every computer has", () => {
    expect(learnNames(["C:\\Users\\Public\\Desktop", "/home/user/x", "C:\\Users\\Default\\x"])).toEqual({
      people: [],
      computers: [],
    });
  });
});

describe("cutText", () => {
  it.each([
    ["short text", "abc", 5, "abc"],
    ["exact length", "abcde", 5, "abcde"],
    ["long text", "abcdef", 5, "abcde"],
    ["a cut inside a surrogate pair drops the half", "abcd😀", 5, "abcd"],
    ["a whole pair before the cut stays", "abc😀", 5, "abc😀"],
  ])("%s", (_name, text, max, out) => {
    expect(cutText(text, max)).toBe(out);
  });
});
