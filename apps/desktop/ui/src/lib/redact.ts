// Masks what identifies the user or their computer in text that leaves the computer: folders,
// e-mail, network and device addresses, computer and account names, keys, serial numbers, and card
// and phone numbers. Only the copy that is sent is redacted; what the page shows and stores stays
// as written.
//
// Redaction errs on the side of removing: a word too many costs the assistant little, a name too
// many cannot be taken back. Ordinary words, sizes, versions, dates and times stay readable.

type Kind = "folder" | "email" | "device" | "address" | "computer" | "name" | "password" | "code" | "number";

const TOKENS: Record<Kind, string> = {
  folder: "[folder]",
  email: "[email]",
  device: "[device id]",
  address: "[address]",
  computer: "[computer name]",
  name: "[name]",
  password: "[password]",
  code: "[code]",
  number: "[number]",
};
const KINDS = Object.keys(TOKENS) as Kind[];

// While the rules run, each replaced span is one private-use character, so no later rule can match
// inside it or join it to its neighbours; the bracketed tokens are put in at the end. Spans kept as
// they are (dates, sizes) are parked the same way while the number rules run.
const PLACEHOLDER_BASE = 0xe000;
const KEEP_BASE = 0xe100;
const KEEP_LAST = 0xf8ff;
const placeholder = (kind: Kind) => String.fromCharCode(PLACEHOLDER_BASE + KINDS.indexOf(kind));
const PRIVATE_USE = /[\ue000-\uf8ff]/g;
// Invisible characters that can hide inside a number or an address; they carry nothing for a reader.
const INVISIBLE = /[\u00ad\u180e\u200b\u2060\ufeff]/g;

// Characters a Windows or Unix file name cannot hold (or that end a path in running text).
const NOT_IN_NAME = String.raw`\\/"<>|*?:\n\r\t“”«»`;
/** A character of a path segment. */
const SEG = String.raw`[^${NOT_IN_NAME}]`;
/** A segment character that is no sentence break (". ", ", ", ...): a segment never runs over one. */
const SEG_IN = String.raw`(?:(?![,;!?.]\s)${SEG})`;
const SEG_START = String.raw`[^\s${NOT_IN_NAME}]`;
// Windows drops a trailing blank or dot from a folder name, so a folder never ends in one; nor in
// "~", "$" or "%", which start another path ("... and ~/notes").
const SEG_END = String.raw`[^\s.~$%${NOT_IN_NAME}]`;
/** A segment followed by a separator: it runs through blanks, apostrophes and any script. */
const MID = String.raw`${SEG_START}(?:${SEG_IN}{0,98}${SEG_END})?`;
/** A character of a word in running text. */
const WCH = String.raw`[^\s${NOT_IN_NAME}.,;!?'’()\[\]{}]`;
const WORD = String.raw`${WCH}+(?:['’.]${WCH}+)*`;
/** Small words that join the capitalised words of a name or title: "Letter to Dr Smith". */
const JOINER = String.raw`(?:to|of|and|for|the|from|with|in|on|at|a|an|de|da|di|du|van|von|der|den|la|le|y|і|й|та|з|із|до|для|на|в|у|від|по|за)`;
/** A word, then any capitalised words after it: "Anna", "Anna Kovalenko", "Olena O'Brien". */
const WORDS = String.raw`${WORD}(?:(?: ${JOINER})? (?=\p{Lu}\p{Ll})${WORD})*`;
/** The last segment of a path: up to a file extension (blanks allowed), else a name as above. */
const FINAL = String.raw`(?:${SEG_START}${SEG_IN}{0,80}?(?:\.(?=[A-Za-z0-9]*[A-Za-z])[A-Za-z0-9]{1,5})+(?![\p{L}\p{N}_])|${WORDS})`;
const BODY = String.raw`(?:${MID}[\\/]+)*(?:${FINAL})?`;

/**
 * The pattern with every letter matched in either case. The "i" flag cannot be used where a
 * pattern tells capitals apart (\p{Lu}): with it, \p{Lu} matches small letters too.
 */
function ci(source: string): string {
  let out = "";
  let inClass = false;
  for (let i = 0; i < source.length; i += 1) {
    const c = source[i] ?? "";
    if (c === "\\") {
      // An escape is copied whole, a property escape with its braces.
      const next = source[i + 1] ?? "";
      const end = next === "p" || next === "P" ? source.indexOf("}", i) : i + 1;
      out += source.slice(i, end + 1);
      i = end;
      continue;
    }
    if (c === "[") inClass = true;
    else if (c === "]") inClass = false;
    const lower = c.toLowerCase();
    const upper = c.toUpperCase();
    if (lower === upper || /[{}]/.test(c)) out += c;
    else out += inClass ? lower + upper : `[${lower}${upper}]`;
  }
  return out;
}

const PROFILE_DIRS = ci(String.raw`(?:Users|Documents and Settings|Користувачі|Пользователи)`);
const HOME_DIRS = String.raw`(?:${PROFILE_DIRS}|${ci("home|media")})`;

/** Where a path starts: a drive, a network share, a variable, a home folder. */
const PATH_START = String.raw`(?:[A-Za-z]:[\\/]|[\\/]{2}[^\s${NOT_IN_NAME}]+[\\/]|%[A-Za-z_][\w()]*%|~[\\/]|\$HOME|\$\{HOME\}|\$${ci("env")}:|[\\/]+${HOME_DIRS}[\\/]|${PROFILE_DIRS}\\)`;
/** A path in double quotes ends at the closing quote, blanks and all. */
const QUOTED_PATH = new RegExp(
  String.raw`(?<=")${PATH_START}[^"\n]{0,260}(?=")|(?<=“)${PATH_START}[^”\n]{0,260}(?=”)|(?<=«)${PATH_START}[^»\n]{0,260}(?=»)|(?<=„)${PATH_START}[^“”\n]{0,260}(?=[“”])`,
  "gu",
);

const PATH = new RegExp(
  [
    // A drive: C:\..., d:/...
    String.raw`(?<![\p{L}\p{N}_])[A-Za-z]:[\\/]+${BODY}`,
    // A network path: \\server\share\..., //server/share
    String.raw`(?<![\p{L}\p{N}_\\/:])[\\/]{2}[^\s${NOT_IN_NAME}]+[\\/]+${BODY}`,
    // An environment variable that starts a path, and the profile variables on their own.
    String.raw`%[A-Za-z_][\w()]*%[\\/]+${BODY}`,
    ci(String.raw`%(?:USERPROFILE|APPDATA|LOCALAPPDATA|HOMEPATH|HOMEDRIVE|USERNAME|ONEDRIVE)%`),
    // A home folder by its shell name: ~/..., $HOME/..., $env:APPDATA\...
    String.raw`(?<![\p{L}\p{N}_])(?:~|\$HOME|\$\{HOME\}|\$${ci("env")}:[A-Za-z_]\w*)[\\/]+${BODY}`,
    // Home folders of any system, without a drive: /home/anna, /Users/anna, \Users\anna, Users\anna.
    String.raw`[\\/]+${HOME_DIRS}[\\/]+${BODY}`,
    String.raw`(?<![\p{L}\p{N}_])${PROFILE_DIRS}\\+${BODY}`,
    // Any other backslash path of two parts or more: \Windows\System32.
    String.raw`(?<![\p{L}\p{N}_\\/])\\${SEG_START}+\\${BODY}`,
  ].join("|"),
  "gu",
);

/** The folder name right below a home folder, wherever it appears ("/media/usb" names no one). */
const PROFILE_NAME = new RegExp(
  String.raw`[\\/](?:${PROFILE_DIRS}|${ci("home")})[\\/]+(${MID}(?=[\\/])|${WORDS})`,
  "gu",
);
const UNC_SERVER = /(?<![\p{L}\p{N}_\\/:])[\\/]{2}([^\s\\/"<>|*?:]+)[\\/]/gu;

const LETTER_OR_DIGIT = String.raw`[\p{L}\p{M}\p{N}_]`;
const LABEL = String.raw`${LETTER_OR_DIGIT}(?:[\p{L}\p{M}\p{N}_\-]*${LETTER_OR_DIGIT})?`;
const AT = String.raw`(?:@|\s?[\[({]\s?${ci("(?:at|собака)")}\s?[\])}]\s?)`;
const DOT = String.raw`(?:\.|\s?[\[({]\s?${ci("(?:dot|крапка)")}\s?[\])}]\s?)`;
const EMAIL = new RegExp(
  // The local part starts where a run of its characters starts, so a long run without "@" is read once.
  String.raw`(?:"[^"\n]{1,64}"|(?<![\p{L}\p{M}\p{N}_.%+\-'!#$&*=?^~])[\p{L}\p{M}\p{N}_.%+\-'!#$&*=?^~](?:[\p{L}\p{M}\p{N}_.%+\-'!#$&*=?^~]*${LETTER_OR_DIGIT})?)` +
    String.raw`${AT}(?:\[[^\]\s]{1,64}\]|${LABEL}(?:${DOT}${LABEL})*)`,
  "gu",
);
/** user@host where the host has no dot: the host is a computer, the user an account. */
const USER_AT_HOST =
  /(?<![\p{L}\p{N}_.%+'-])([\p{L}\p{N}_][\p{L}\p{N}_.-]*)@([\p{L}\p{N}][\p{L}\p{N}_-]*)(?![\p{L}\p{N}_.-])/gu;

const HEX2 = "[0-9A-Fa-f]{2}";
const DEVICE = new RegExp(
  [
    // Six or eight pairs joined by one kind of separator: AA:BB:CC:DD:EE:FF, aa-bb-.., AA BB ..
    String.raw`(?<![\p{L}\p{N}_:.\-])${HEX2}([:\-. ])(?:${HEX2}\1){4}${HEX2}(?:\1${HEX2}\1${HEX2})?(?![\p{L}\p{N}_]|[:\-.][0-9A-Fa-f])`,
    // Three groups of four: AABB.CCDD.EEFF
    String.raw`(?<![\p{L}\p{N}_:.\-])[0-9A-Fa-f]{4}([.:\-])[0-9A-Fa-f]{4}\2[0-9A-Fa-f]{4}(?![\p{L}\p{N}_]|[:\-.][0-9A-Fa-f])`,
    // Twelve hexadecimal digits in a row, with letters and digits both.
    String.raw`(?<![\p{L}\p{N}_])(?=[0-9A-Fa-f]*[0-9])(?=[0-9A-Fa-f]*[A-Fa-f])[0-9A-Fa-f]{12}(?![\p{L}\p{N}_])`,
  ].join("|"),
  "gu",
);

const IPV4_TEXT = String.raw`(?:\d{1,3}(?:\.|\[\.\])){3}\d{1,3}`;
const IPV4 = new RegExp(String.raw`(?<![\p{N}.])${IPV4_TEXT}(?![\p{N}]|\.\d)`, "gu");
const IPV4_PART = /^(?:\d{1,3}\.){3}\d{1,3}$/;
/** A run of what an IPv6 address is made of; `isIpv6` decides. */
// It starts at a word's start, or right after a label such as "ipv6:", but not inside "std::string".
const IPV6_RUN =
  /(?:(?<![\p{L}\p{N}_:.])|(?<=(?<![\p{L}\p{N}_])\p{L}+\d?:))\[?([0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*)(%[\p{L}\p{N}_.-]+)?\]?/gu;
// Well-known public resolvers and the loopback: the app itself names them, and they say nothing about the user.
const PUBLIC_ADDRESSES = new Set(["1.1.1.1", "1.0.0.1", "8.8.8.8", "8.8.4.4", "127.0.0.1", "0.0.0.0"]);

/** Whether the text is an IPv6 address in any written form (four groups at least when not compressed). */
function isIpv6(text: string): boolean {
  if (text.split("::").length > 2) return false;
  const compressed = text.includes("::");
  const parts = text.split(":");
  let groups = 0;
  for (const [i, part] of parts.entries()) {
    const last = i === parts.length - 1;
    if (part === "") {
      // Empty parts only make up the "::" (at the start, the end, or between groups).
      if (!compressed) return false;
      continue;
    }
    if (last && part.includes(".")) {
      if (!IPV4_PART.test(part)) return false;
      groups += 2;
    } else if (/^[0-9A-Fa-f]{1,4}$/.test(part)) groups += 1;
    else return false;
  }
  if (/^:[^:]|[^:]:$/.test(text)) return false;
  return compressed ? groups >= 1 && groups <= 7 : groups >= 4 && groups <= 8;
}

const COMPUTER = new RegExp(
  [
    // Windows' own names: DESKTOP-7F3K2LQ, LAPTOP-AB12CD34, WIN-0A1B2C3D4E5.
    String.raw`(?<![\p{L}\p{N}_\-])(?:DESKTOP|LAPTOP|WIN|NOTEBOOK|WORKSTATION)-[A-Za-z0-9]{4,15}(?![\p{L}\p{N}_\-])`,
    // Names people give: OLENA-PC, Anna-Laptop, olenas-macbook-pro.
    String.raw`(?<![\p{L}\p{N}_\-])[\p{L}\p{N}]{2,}(?:[\-_'’][\p{L}\p{N}]+)*[\-_](?:PC|LAPTOP|NOTEBOOK|DESKTOP|COMPUTER|MACBOOK(?:-(?:PRO|AIR))?|IMAC|ПК|НОУТБУК)(?![\p{L}\p{N}_\-])`,
  ].join("|"),
  "giu",
);
/** Windows' own names are upper case; written in another case they must hold a digit to count. */
const isComputerName = (text: string) =>
  !/^(?:DESKTOP|LAPTOP|WIN|NOTEBOOK|WORKSTATION)-/i.test(text) || text === text.toUpperCase() || /\d/.test(text);

/** DOMAIN\account, as whoami and sign-in screens write it; the domain may be a computer. */
const ACCOUNT = new RegExp(
  String.raw`(?<![\p{L}\p{N}_\\/])(AzureAD|MicrosoftAccount|[A-Z][A-Z0-9\-]{1,14}|${placeholder("computer")})\\([\p{L}\p{N}][\p{L}\p{N}_.'’\-]*(?:@[\p{L}\p{N}.\-]+)?)`,
  "gu",
);
// Windows' own accounts and the registry's roots, which read like DOMAIN\account.
const SYSTEM_DOMAINS = new Set([
  "AUTHORITY",
  "BUILTIN",
  "SERVICE",
  "SYSTEM",
  "HKCU",
  "HKLM",
  "HKCR",
  "HKU",
  "HKCC",
  "SOFTWARE",
  "SECURITY",
  "SAM",
]);

// A value that follows a label: "password: hunter2", "Computer name is OLENA-PC", "ім'я користувача — olena".
const QUOTED = String.raw`"[^"\n]{1,64}"|'[^'\n]{1,64}'|«[^»\n]{1,64}»|“[^”\n]{1,64}”`;
// Each: what the value is, the labels, the value's form, and whether a blank alone may part them.
const LABELS: readonly [Kind, string, string, boolean][] = [
  [
    "password",
    String.raw`passwords?|passwd|passcode|passphrase|pwd|PIN(?: code)?|PIN-код|пін(?:-код)?|парол[ьія]|ключ безпеки|security key|CVV2?|CVC2?|CVV-код`,
    String.raw`\S+`,
    false,
  ],
  [
    "code",
    String.raw`serial(?: number| no\.?)?|S\/N|SN|service tag|IMEI|passport(?: number| no\.?)?|паспорт|серійн(?:ий|ого) номер|product key|licen[cs]e key|activation key|ключ (?:продукту|активації)|ліцензійн(?:ий|ого) ключ`,
    String.raw`[^\s,;]+`,
    false,
  ],
  [
    "computer",
    String.raw`computer name|device name|PC name|host ?name|ім['’ʼ]я (?:комп['’ʼ]ютера|пристрою|ПК)|назва (?:комп['’ʼ]ютера|пристрою|ПК)`,
    WORDS,
    false,
  ],
  [
    "name",
    String.raw`SSID|Wi-?Fi name|network name|назва (?:мережі|Wi-?Fi)|user ?name|login|account name|my name(?:'s)?|(?:full|first|last) name|surname|ім['’ʼ]я користувача|логін|обліковий запис|моє ім['’ʼ]я|прізвище|ПІБ`,
    WORDS,
    false,
  ],
  ["name", String.raw`мене (?:звати|звуть)`, WORDS, true],
];
const LABELLED = LABELS.map(
  ([kind, label, value, bare]) =>
    [
      kind,
      new RegExp(
        String.raw`(?<![\p{L}\p{N}_])(?:${ci(label)})(\s*[:=]\s*|\s+(?:${ci("is|was")}|це|—|–|-)\s+|\s+)(${QUOTED}|${value})`,
        "gu",
      ),
      bare,
    ] as const,
);
/**
 * Whether what follows a label is its value: after a colon always; after "is" unless it is a word
 * such as "wrong"; after a bare blank only when it has a digit or quotes, or the label asks for none.
 */
function isLabelValue(separator: string, value: string, bare: boolean): boolean {
  if (/[:=]/.test(separator)) return true;
  if (NOT_A_VALUE.test(value)) return false;
  return bare || separator.trim() !== "" || /[0-9"'«“]/.test(value);
}
// Words that follow a label without being its value: "the password is wrong", "PIN doesn't work".
const NOT_A_VALUE =
  /^(?:wrong|incorrect|correct|right|invalid|not|no|too|the|a|an|my|your|is|was|and|or|doesn't|does|didn't|isn't|wasn't|won't|can't|changed|expired|lost|forgotten|forgot|required|needed|field|screen|window|page|box|prompt|again|works?|невірний|неправильний|правильний|не|змінено|забув|забула|вікно|поле|знову)$/i;

// Product keys and the like: three or more groups of letters and digits joined by hyphens.
const GROUPED_CODE =
  /(?<![\p{L}\p{N}_-])\{?[A-Za-z0-9]{3,12}(?:[-–][A-Za-z0-9]{3,12}){2,}\}?(?![\p{L}\p{N}_]|-[A-Za-z0-9])/gu;
// A lone word of letters and digits, hyphens allowed: a serial number, a token, a hash.
const CODE_WORD = /(?<![\p{L}\p{N}_-])[A-Za-z0-9]+(?:[-_][A-Za-z0-9]+)*(?![\p{L}\p{N}_]|-[A-Za-z0-9])/gu;
// Identifiers that read as what they are and identify no one.
const WELL_KNOWN_CODE = /^(?:KB\d+|0x[0-9A-Fa-f]+|CVE-\d+-\d+)$/i;

/**
 * Ten or more letters and digits that change between letters and digits at least twice
 * ("S3Z9NB0K123456X", not "Office2019"), or letters with nine digits or more (an IBAN).
 */
function isSerialLike(piece: string): boolean {
  const digits = piece.replace(/[^0-9]/g, "").length;
  const letters = piece.length - digits;
  if (letters === 0) return false;
  if (digits >= 9) return true;
  const changes = piece.split(/(?<=[0-9])(?=[A-Za-z])|(?<=[A-Za-z])(?=[0-9])/).length - 1;
  return piece.length >= 10 && digits >= 3 && letters >= 2 && changes >= 2;
}

// Dates, times and sizes are kept while the number rules run, so "2024-05-17", "17.05.2024" and
// "12 345 678 bytes" stay as written.
const UNIT = String.raw`(?:[KMGT]i?B|B|bytes?|[КМГТ]Б|Б|байт\p{L}*|%|files?|файл\p{L}*|items?|days?|дн\p{L}*|hours?|годин\p{L}*|minutes?|хвилин\p{L}*|грн|UAH|USD|EUR)`;
const KEPT = new RegExp(
  [
    String.raw`(?<![\p{N}])(?:19|20)\d\d-(?:0[1-9]|1[0-2])-(?:0[1-9]|[12]\d|3[01])(?:[T ]\d\d:\d\d(?::\d\d)?)?(?![\p{N}])`,
    String.raw`(?<![\p{N}.\/-])(?:0?[1-9]|[12]\d|3[01])([./-])(?:0?[1-9]|1[0-2])\1(?:19|20)?\d\d(?![\p{N}]|[./-]\d)`,
    String.raw`(?<![\p{N}.\/-])(?:0?[1-9]|1[0-2])\/(?:0?[1-9]|[12]\d|3[01])\/(?:19|20)?\d\d(?![\p{N}]|[./-]\d)`,
    // A size or amount: digits, perhaps grouped by thousands, then a unit; not the end of a longer
    // run of digits ("050 123 45 67 files" is still a phone number).
    String.raw`(?<![\p{N}][\s\-–—/()]{0,2})\d{1,3}(?:[ ,.'’]\d{3})+(?:[.,]\d+)?\s?${UNIT}(?![\p{L}])`,
    String.raw`(?<![\p{N}][\s\-–—/()]{0,2})\d+(?:[.,]\d+)?\s?${UNIT}(?![\p{L}])`,
  ].join("|"),
  "giu",
);
// Digits with the separators numbers are written with: blanks (no-break and thin ones are blanks
// by then), hyphens and dashes, slashes and brackets.
const NUMBER_RUN = /(?<![\p{N}])(?:(?:\+|00)\s?)?\(?\d(?:(?: {1,2}|[ ]?[-‐‑‒–—―/][ ]?|[ ]?[()][ ]?)?\d)*/gu;
/** A local number written 123-45-67 or 123 45 67. */
const LOCAL_PHONE = /^\d{3}[- ]\d{2}[- ]\d{2}$/;
/** A phone number written with dots: 050.123.45.67, +33.1.23.45.67.89 */
const DOTTED_PHONE = /(?<![\p{N}.])(?:\+\d{1,3}\.?|0)\d{1,3}(?:\.\d{2,4}){2,4}(?![\p{N}]|\.\d)/gu;
/** A card number written in groups of four with dots. */
const DOTTED_CARD = /(?<![\p{N}.])\d{4}(?:\.\d{4}){2,3}(?![\p{N}]|\.\d)/gu;

const digitCount = (text: string) => text.replace(/[^0-9]/g, "").length;

// Names learned from the texts themselves are masked wherever they appear again; these are folder
// and account names that every computer has.
const COMMON_NAMES = new Set([
  "public",
  "default",
  "default user",
  "all users",
  "administrator",
  "admin",
  "user",
  "users",
  "guest",
  "owner",
  "shared",
  "root",
  "home",
  "desktop",
  "documents",
  "downloads",
  "appdata",
  "local",
  "temp",
  "defaultuser0",
  "defaultapppool",
  "wdagutilityaccount",
  "localhost",
  "wsl$",
  "wsl.localhost",
  "media",
  "the",
  "and",
  "you",
  "your",
  "pc",
  "laptop",
  "computer",
]);

/** Names of the user and of their computers that the texts give away, to be masked in every text. */
export interface KnownNames {
  people: string[];
  computers: string[];
}

// Compatibility forms read the same to a person but not to the rules: full-width digits and "@",
// mathematical digits, no-break and thin spaces. Each becomes its plain ASCII form; other
// characters ("…", a no-break hyphen) stay as they are.
const COMPATIBLE = /(?![\0-\x7f])[\p{Zs}\p{N}\uff00-\uffef\ufe50-\ufe6f\u{1d400}-\u{1d7ff}]/gu;

function normalize(text: string): string {
  return text
    .replace(INVISIBLE, "")
    .replace(PRIVATE_USE, "")
    .replace(COMPATIBLE, (c) => {
      const plain = c.normalize("NFKC");
      return plain.length === 1 && plain.charCodeAt(0) < 0x80 ? plain : c;
    });
}

const IS_JOINER = new RegExp(`^${JOINER}$`);

/** Adds a name, and its parts ("Anna" and "Kovalenko" of "Anna Kovalenko") as names of people. */
function addName(into: Set<string>, people: Set<string>, raw: string) {
  const name = raw.trim().replace(/^['’"«“]+|['’"»”.]+$/g, "");
  const worth = (candidate: string) =>
    candidate.length >= 3 &&
    /\p{L}/u.test(candidate) &&
    !/[%$~\\/]/.test(candidate) &&
    !IS_JOINER.test(candidate) &&
    !COMMON_NAMES.has(candidate.toLowerCase());
  if (worth(name)) into.add(name);
  for (const part of name.split(/[\s._-]+/)) if (worth(part)) people.add(part);
}

/** Collects the account and computer names that the texts show in paths, addresses and labels. */
export function learnNames(texts: readonly string[]): KnownNames {
  const people = new Set<string>();
  const computers = new Set<string>();
  for (const raw of texts) {
    const text = normalize(raw);
    for (const m of text.matchAll(PROFILE_NAME)) addName(people, people, m[1] ?? "");
    for (const m of text.matchAll(UNC_SERVER)) addName(computers, people, m[1] ?? "");
    for (const m of text.matchAll(USER_AT_HOST)) {
      addName(people, people, m[1] ?? "");
      addName(computers, people, m[2] ?? "");
    }
    for (const m of text.matchAll(COMPUTER)) if (isComputerName(m[0])) addName(computers, people, m[0]);
    for (const [kind, pattern, bare] of LABELLED) {
      if (kind !== "computer" && kind !== "name") continue;
      for (const m of text.matchAll(pattern)) {
        const value = m[2] ?? "";
        if (isLabelValue(m[1] ?? "", value, bare)) addName(kind === "computer" ? computers : people, people, value);
      }
    }
  }
  for (const raw of texts) addNeighbours(normalize(raw), people);
  return { people: [...people], computers: [...computers] };
}

const CAPITALISED = /^\p{Lu}\p{Ll}/u;

/**
 * Capitalised words right next to a known name are part of it: "Olena Petrenko", "Ivanivna".
 * The word before counts only when no sentence starts with it ("Hi Olena" keeps "Hi").
 */
function addNeighbours(text: string, people: Set<string>) {
  const keys = new Set([...people].map(nameKey));
  if (keys.size === 0) return;
  const words = [...text.matchAll(NAME_WORD)];
  const joined = (a: RegExpExecArray, b: RegExpExecArray) => text.slice(a.index + a[0].length, b.index) === " ";
  const found: string[] = [];
  words.forEach((word, i) => {
    if (!keys.has(nameKey(word[0]))) return;
    for (let j = i + 1; j < words.length; j += 1) {
      const next = words[j] as RegExpExecArray;
      if (!joined(words[j - 1] as RegExpExecArray, next) || !CAPITALISED.test(next[0])) break;
      found.push(next[0]);
    }
    const before = words[i - 1];
    if (before && joined(before, word) && CAPITALISED.test(before[0])) {
      const starts = /(?:^|[.!?:]\s+|\n\s*)$/.test(text.slice(0, before.index));
      if (!starts) found.push(before[0]);
    }
  });
  for (const name of found) addName(people, people, name);
}

// A name written in the other script is the same name: a profile folder "Olena" and "Олена" in a
// message. Names are compared by a loose Latin key that also absorbs the usual spelling variants.
const LATIN: Record<string, string> = Object.fromEntries(
  (
    "а:a б:b в:v г:h ґ:g д:d е:e є:ye ж:zh з:z и:y і:i ї:yi й:y к:k л:l м:m н:n о:o п:p р:r с:s т:t у:u ф:f " +
    "х:kh ц:ts ч:ch ш:sh щ:shch ь: ю:yu я:ya ы:y э:e ё:e ъ:"
  )
    .split(" ")
    .map((pair) => pair.split(":")),
);

/** "Олена", "OLENA" and "Olena" give one key; so do "Юлія", "Yuliia" and "Yulia". */
function nameKey(word: string): string {
  let key = "";
  for (const c of word.toLowerCase().normalize("NFD")) key += LATIN[c] ?? (/[a-z0-9]/.test(c) ? c : "");
  return key
    .replace(/kh/g, "h")
    .replace(/g/g, "h")
    .replace(/ck|c|q/g, "k")
    .replace(/w/g, "v")
    .replace(/x/g, "ks")
    .replace(/[jy]/g, "i")
    .replace(/(.)\1+/g, "$1");
}

const NAME_WORD = /(?<![\p{L}\p{M}\p{N}_])[\p{L}\p{M}]+(?:['’ʼ][\p{L}\p{M}]+)*(?![\p{L}\p{M}\p{N}_])/gu;
const CYRILLIC = /\p{Script=Cyrillic}/u;

/**
 * Masks the words whose key is that of a learned name; a Cyrillic word also in its declined forms
 * ("Олени", "Оленою" for "Olena").
 */
function maskNameWords(text: string, names: readonly string[]): string {
  const keys = new Set(
    names
      .filter((name) => !/\s/.test(name))
      .map(nameKey)
      .filter((key) => key.length >= 3),
  );
  if (keys.size === 0) return text;
  const stems = [...keys].filter((key) => key.length >= 5).map((key) => key.replace(/[aeiou]$/, ""));
  const token = placeholder("name");
  return text.replace(NAME_WORD, (word) => {
    const key = nameKey(word);
    if (keys.has(key)) return token;
    const declined = CYRILLIC.test(word) && stems.some((stem) => key.startsWith(stem) && key.length <= stem.length + 4);
    return declined ? token : word;
  });
}

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

function namesPattern(names: readonly string[]): RegExp | null {
  if (names.length === 0) return null;
  const alternatives = [...names].sort((a, b) => b.length - a.length).map(escapeRegExp);
  return new RegExp(String.raw`(?<![\p{L}\p{M}\p{N}_])(?:${alternatives.join("|")})(?![\p{L}\p{M}\p{N}_])`, "giu");
}

/** Replaces each match with its placeholder; `keep` can leave a match as it is. */
function mask(text: string, pattern: RegExp, kind: Kind, keep?: (match: string) => boolean): string {
  const token = placeholder(kind);
  return text.replace(pattern, (match) => (keep?.(match) ? match : token));
}

function maskLabelled(text: string): string {
  let out = text;
  for (const [kind, pattern, bare] of LABELLED) {
    const token = placeholder(kind);
    out = out.replace(pattern, (match: string, separator: string, value: string) =>
      isLabelValue(separator, value, bare) ? match.slice(0, match.length - value.length) + token : match,
    );
  }
  return out;
}

function maskIpv6(text: string): string {
  const token = placeholder("address");
  return text.replace(IPV6_RUN, (match: string, run: string, zone: string | undefined) => {
    // A sentence may end right after an address: "... fe80::1." or "fe80::1:".
    const trimmed = run.replace(/[.]+$/, "").replace(/(?<!:):$/, "");
    if (!isIpv6(trimmed) || PUBLIC_ADDRESSES.has(trimmed)) return match;
    // "[2001:db8::1]:443" loses its brackets with the address; a lone bracket stays.
    const opened = match.startsWith("[") && !match.endsWith("]");
    const rest = zone ? "" : run.slice(trimmed.length);
    return (opened ? "[" : "") + token + rest;
  });
}

function maskAccounts(text: string): string {
  return text.replace(ACCOUNT, (match: string, domain: string) =>
    SYSTEM_DOMAINS.has(domain)
      ? match
      : `${domain === placeholder("computer") ? domain + "\\" : ""}${placeholder("name")}`,
  );
}

/** Before hardware addresses, so a GUID's last group is not taken for one. */
function maskGroupedCodes(text: string): string {
  return mask(text, GROUPED_CODE, "code", (match) => {
    const plain = match.replace(/[{}\-–]/g, "");
    // Digits alone are left to the number rules; words alone ("WELL-KNOWN-WORDS") are no code.
    return plain.length < 12 || !/[A-Za-z]/.test(plain) || !/[0-9]/.test(plain);
  });
}

function maskCodeWords(text: string): string {
  return mask(
    text,
    CODE_WORD,
    "code",
    (match) => WELL_KNOWN_CODE.test(match) || !match.split(/[-_]/).some(isSerialLike),
  );
}

function maskNumbers(text: string): string {
  const kept: string[] = [];
  let out = text.replace(KEPT, (match) => {
    // Past the last free character a span is left to the number rules, which may mask it: safe.
    if (KEEP_BASE + kept.length > KEEP_LAST) return match;
    kept.push(match);
    return String.fromCharCode(KEEP_BASE + kept.length - 1);
  });
  out = mask(out, DOTTED_CARD, "number");
  out = mask(out, DOTTED_PHONE, "number", (m) => digitCount(m) < 9);
  const token = placeholder("number");
  out = out.replace(NUMBER_RUN, (match) => {
    const digits = digitCount(match);
    if (digits < 9 && !(digits === 7 && LOCAL_PHONE.test(match))) return match;
    // An opening bracket that the number does not close stays in the text: "(0501234567)".
    return match.startsWith("(") && !match.includes(")") ? `(${token}` : token;
  });
  return out.replace(/[\ue100-\uf8ff]/g, (c) => kept[c.charCodeAt(0) - KEEP_BASE] ?? "");
}

function fillTokens(text: string): string {
  // "Olena Petrenko" is one name: its words give one token.
  const name = placeholder("name");
  return text
    .replace(new RegExp(`${name}(?: ${name})+`, "g"), name)
    .replace(/[\ue000-\ue0ff]/g, (c) => TOKENS[KINDS[c.charCodeAt(0) - PLACEHOLDER_BASE] ?? "number"]);
}

/**
 * Redacts one text. `known` adds names learned elsewhere (the rest of a conversation); the text's
 * own names are always learned. Keeps no state and cannot fail.
 */
export function redactText(text: string, known?: KnownNames): string {
  const own = learnNames([text]);
  const people = namesPattern([...own.people, ...(known?.people ?? [])]);
  const computers = namesPattern([...own.computers, ...(known?.computers ?? [])]);

  let out = normalize(text);
  out = maskLabelled(out);
  out = mask(out, QUOTED_PATH, "folder");
  out = mask(out, PATH, "folder");
  // An address in single quotes keeps its opening quote.
  out = out.replace(EMAIL, (match) => (match.startsWith("'") ? "'" : "") + placeholder("email"));
  out = maskGroupedCodes(out);
  out = mask(out, DEVICE, "device");
  out = maskIpv6(out);
  // "050.123.45.67" is a phone number: no address part starts with a zero.
  out = mask(out, IPV4, "address", (m) => PUBLIC_ADDRESSES.has(m) || /^0\d/.test(m));
  out = mask(out, COMPUTER, "computer", (m) => !isComputerName(m));
  out = maskAccounts(out);
  if (computers) out = mask(out, computers, "computer");
  if (people) out = mask(out, people, "name");
  out = maskNameWords(out, [...own.people, ...(known?.people ?? [])]);
  out = maskCodeWords(out);
  out = maskNumbers(out);
  return fillTokens(out);
}

/** A redactor for the texts of one request: a name given away in any of them is masked in all. */
export function redactorFor(texts: readonly string[]): (text: string) => string {
  const known = learnNames(texts);
  return (text) => redactText(text, known);
}
