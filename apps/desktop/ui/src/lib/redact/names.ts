// Names of people and of computers: the ones a text gives away (a profile folder, a label, an
// introduction or a signature) are learned and then masked wherever they appear again.
import { USER_AT_HOST } from "./addresses";
import {
  ci,
  escapeRegExp,
  holdsAny,
  isNotAName,
  JOINER,
  lowerCase,
  mask,
  matchesAfter,
  nearTriggers,
  normalize,
  placeholder,
  readOnce,
  replaceSpans,
  WORD_CHAR,
} from "./common";
import { LABELLED } from "./labels";
import { mayHaveKey, nameKey } from "./key";
import { breadcrumbOwners, PROFILE_NAME, UNC_SERVER } from "./paths";
import { classify, isCommonWord, isListedName, namesIn } from "./people";
import { nameWordSpans } from "./words";

export { nameKey } from "./key";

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

// A computer named in a sentence: "my PC is called KOVALENKO-HOME", «мій ноутбук — TARAS-PC».
// Found with `matchesAfter(..., WORD_CHAR)`.
const PC_NAMED = new RegExp(
  String.raw`(?:${ci(String.raw`(?:pc|computer|laptop|desktop|machine|notebook|device|workstation|ноутбук\p{L}*|комп['’ʼ]ютер\p{L}*|пк|пристр\p{L}*)`)})(?:['’]s)?(?:[ \t]+${ci("name")})?` +
    String.raw`([ \t]*(?:${ci("is called|is named|called|named|name is|is|називається|зветься|має назву|має ім['’ʼ]я|на ім['’ʼ]я|під назвою|це")}|[:=—–])[ \t]*|[ \t]+)` +
    String.raw`([\p{L}\p{N}][\p{L}\p{N}_\-]{1,30})`,
  "gu",
);
const NAMING = /called|named|name|назив|зветь|назв|ім|[:=]/i;
const NOT_A_PC_NAME =
  /^(?:a|an|the|my|is|was|are|це|є|not|too|so|very|slow|fast|old|new|broken|fine|ok|okay|on|off|in|at|from|with|running|still|now|also|and|but|дуже|повільний|старий|новий|не|вже|ще|теж|також|з|на|у|в|і|та|а|але)$/i;

/** Whether a word after a computer's cue ("my PC is called", "PC name is") is its name. */
function isPcName(cue: string, value: string): boolean {
  if (NOT_A_PC_NAME.test(value) || isNotAName(value)) return false;
  if (NAMING.test(cue.replace(/^\S+/, ""))) return true;
  // After "is", a dash or a blank only a name-like word: OLENA-PC, KOVALENKO-HOME, Home-PC2.
  const parts = value.split(/[-_]/);
  return parts.length > 1 && parts.every((part) => part.length >= 2) && parts.some((part) => /\p{L}{3,}/u.test(part));
}

/** An upper-case name with a hyphen whose part is a person's name: KOVALENKO-HOME, TARAS-NOTE. */
const CAPS_HYPHENATED = /(?<![\p{L}\p{N}_-])\p{Lu}{2,}(?:-[\p{Lu}\p{N}]{2,})+(?![\p{L}\p{N}_-])/gu;

// A computer's own name holds a hyphen or an underscore; one named in a sentence follows one of
// these words.
const HYPHEN = /[-_]/g;
const COMPUTER_TRIGGER = /pc|пк|comput|комп|laptop|ноут|desktop|machine|notebook|device|пристр|workstation/giu;

// Devices and hosts named after their owner: "Olena-Printer", "Tarass-iPhone", "zoreslav-nas.local".
// Joined by a hyphen or an underscore, or a ".local" host.
const DEVICE_HOST =
  /(?<![\p{L}\p{N}_.-])[\p{L}\p{N}]+(?:['’]s)?(?:(?:[-_][\p{L}\p{N}]+)+(?:\.[Ll][Oo][Cc][Aa][Ll])?|\.[Ll][Oo][Cc][Aa][Ll])(?![\p{L}\p{N}_-]|\.[\p{L}\p{N}])/gu;
// The kinds of device a host's name may give: "Olena-Printer".
const DEVICES =
  "printer|phone|iphone|ipad|tablet|tv|nas|airpods|galaxy|pixel|watch|xbox|ps[45]|server|mac|macbook|imac|laptop|pc|desktop|notebook|router|speaker|echo|kindle|buds|headphones|ноутбук|пк|телефон|принтер|айфон|планшет";
const DEVICE_PART = new RegExp(`^(?:${DEVICES})$`, "i");
// Words that name a device's place or kind, not its owner: "Office-Printer", "Kitchen-TV".
const GENERIC_PART = new Set(
  (
    "home office work kitchen living room bedroom guest main my new old kids family study shared wifi wi fi " +
    "color colour laser inkjet mfp raspberrypi pi homeassistant octopi pihole media plex hub bridge gateway " +
    "local box cloud backup storage smart lab dev test fire roku sonos shield stick series one pro max mini " +
    "air plus ultra lite upstairs downstairs garage hall lounge school default virtual pdf xps wireless remote"
  ).split(" "),
);

/**
 * The parts of a device's or host's name that name its owner, if it has any. A ".local" host's
 * every word but its kind and place may; otherwise a listed name, a possessive, or a capitalised
 * word before the device ("Olena-Printer", not "desktop-friendly" or "MAC-адреса").
 */
function ownerParts(host: string): string[] {
  const local = /\.local$/i.test(host);
  const parts = host.replace(/\.local$/i, "").split(/[-_]/);
  const deviceLast = DEVICE_PART.test(parts[parts.length - 1] ?? "");
  if (!local && !parts.some((part) => DEVICE_PART.test(part))) return [];
  return parts.filter((part) => {
    const word = part.replace(/['’]s$/, "");
    if (
      !/^\p{L}{3,}$/u.test(word) ||
      DEVICE_PART.test(word) ||
      GENERIC_PART.has(word.toLowerCase()) ||
      isNotAName(word) ||
      isNotAName(word.replace(/s$/i, ""))
    )
      return false;
    // "Olena's", or "Olenas" as a host name writes it.
    const owner = word !== part ? word : word.replace(/s$/i, "");
    return (
      local || isListedName(classify(word)) || isListedName(classify(owner)) || (deviceLast && /^\p{Lu}/u.test(word))
    );
  });
}

const LOCAL_HOST = /\.local(?![\p{L}\p{N}_-])/giu;

/** A word that every device's or host's name with an owner holds. */
const DEVICE_WORD = new RegExp(`${DEVICES}|\\.local`, "i");

// A text's computers are learned and masked from the same reads of its stretches: each is read once.
type Span = readonly [number, number, "computer"];

/** Windows' and people's names for a computer in a stretch around a hyphen. */
const computerNamesIn = readOnce((part: string): Span[] =>
  [...part.matchAll(COMPUTER)]
    .filter((m) => isComputerName(m[0]))
    .map((m) => [m.index, m.index + m[0].length, "computer"]),
);

/** The devices and hosts named after their owner in a stretch, with the parts that name the owner. */
const hostsIn = readOnce((part: string) => {
  const hosts: { span: Span; owners: string[] }[] = [];
  if (!DEVICE_WORD.test(part)) return hosts;
  for (const m of part.matchAll(DEVICE_HOST)) {
    const owners = ownerParts(m[0]);
    if (owners.length > 0) hosts.push({ span: [m.index, m.index + m[0].length, "computer"], owners });
  }
  return hosts;
});

/** The names that a sentence gives a computer in a stretch: "my PC is called KOVALENKO-HOME". */
const namedComputersIn = readOnce((part: string): Span[] =>
  matchesAfter(part, PC_NAMED, WORD_CHAR).flatMap((m) => {
    const value = m[2] ?? "";
    const end = m.index + m[0].length;
    return isPcName(m[0].slice(0, m[0].length - value.length), value) ? [[end - value.length, end, "computer"]] : [];
  }),
);

function maskHosts(part: string): string {
  const spans = hostsIn(part).map(({ span }) => span);
  return replaceSpans(part, spans);
}

export function maskComputers(text: string): string {
  const hyphened = nearTriggers(text, HYPHEN, 40, (part) => maskHosts(replaceSpans(part, computerNamesIn(part))));
  // A ".local" host of one word has no hyphen.
  const hosts = /\.local/i.test(hyphened) ? nearTriggers(hyphened, LOCAL_HOST, 40, maskHosts) : hyphened;
  const named = nearTriggers(hosts, COMPUTER_TRIGGER, 60, (part) => replaceSpans(part, namedComputersIn(part)));
  return nearTriggers(named, HYPHEN, 40, maskCapsComputers);
}

function maskCapsComputers(text: string): string {
  const token = placeholder("computer");
  return text.replace(CAPS_HYPHENATED, (match) =>
    match.split("-").some((part) => isListedName(classify(part))) && !isNotAName(match) ? token : match,
  );
}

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
  // Registry keys written in capitals: "Windows NT\CurrentVersion", "HARDWARE\DESCRIPTION".
  "NT",
  "HARDWARE",
  "CONTROL",
  "SERVICES",
  "POLICIES",
  "CLASSES",
  "CURRENTCONTROLSET",
  "WOW6432NODE",
]);
// The buses that start a device's hardware ID: USB\VID_0BDA&PID_8153, ACPI\PNP0A08.
const DEVICE_BUSES = new Set(
  (
    "USB USBSTOR PCI PCIIDE HID ACPI HDAUDIO INTELAUDIO BTH BTHENUM BTHLE BTHLEDEVICE SWD ROOT DISPLAY MONITOR " +
    "SCSI STORAGE IDE SD SDBUS UMB UEFI NVME VMBUS USB4 MMDEVAPI SWC HTREE WPDBUSENUM WPDBUSENUMROOT"
  ).split(" "),
);
/** A hardware ID's first part: "VID_0BDA", "VEN_10EC", or any part that "&" joins to the next. */
const ID_PART = /^(?:VID|PID|VEN|DEV|SUBSYS|REV|FUNC|PROD|CC|CLASS)_/i;

// An @handle of a chat or a game service: "@olena_k" on Telegram, "@Olena Kovalenko" in Teams,
// where the display name follows in capitalised words. Looked for after the e-mail rule, so an "@"
// left in the text starts no address; one after a masked login is a web address's host.
// The "@" comes first, so that the search passes over the rest of a text at once.
const HANDLE =
  /@(?<![\p{L}\p{N}_.@\\/\ue000-\uf8ff-]@)([\p{L}_][\p{L}\p{N}_.]*[\p{L}\p{N}_])((?: \p{Lu}[\p{Ll}'’ʼ-]+){0,2})(?![\p{L}\p{N}_/@]|\.[\p{L}\p{N}])/gu;
// "@echo off", Teams' and Slack's mentions of everyone, "@home" for "at home", and a domain.
const NOT_A_HANDLE =
  /^(?:echo|everyone|here|channel|all|team|home|work|office|school)$|\.(?:com|net|org|ua|io|ru|uk|de|pl|info|gov|edu)$/i;

function maskHandles(text: string): string {
  return text.replace(HANDLE, (match: string, handle: string, display: string) => {
    if (NOT_A_HANDLE.test(handle)) return match;
    // The display name's words go with a capitalised handle, up to the first ordinary word.
    let kept = display;
    if (/^\p{Lu}/u.test(handle)) {
      const words = display.split(" ").slice(1);
      const name = words.findIndex((word) => isCommonWord(word.toLowerCase()));
      kept = name < 0 ? "" : ` ${words.slice(name).join(" ")}`;
    }
    return `@${placeholder("name")}${kept}`;
  });
}

export function maskAccounts(text: string): string {
  // An account holds a backslash, a handle an "@" or a "#": most texts hold none.
  const accounts = text.includes("\\") ? maskDomainAccounts(text) : text;
  const handles = accounts.includes("@") ? maskHandles(accounts) : accounts;
  return handles.includes("#") ? mask(handles, DISCORD_TAG, "name") : handles;
}

/** A name with the four digits that tell apart the users of one name, as Discord wrote it: "olena#1234". */
const DISCORD_TAG = /(?<![\p{L}\p{N}_.#])([\p{L}\p{N}_.]{2,32})#\d{4}(?![\p{L}\p{N}_])/gu;

function maskDomainAccounts(text: string): string {
  return text.replace(ACCOUNT, (match: string, domain: string, account: string, offset: number, whole: string) =>
    SYSTEM_DOMAINS.has(domain) ||
    DEVICE_BUSES.has(domain) ||
    ID_PART.test(account) ||
    whole[offset + match.length] === "&"
      ? match
      : `${domain === placeholder("computer") ? domain + "\\" : ""}${placeholder("name")}`,
  );
}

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

const IS_JOINER = new RegExp(`^${JOINER}$`);

// Words that networks and devices are named with beside their owner's name ("Kovalenko_Router",
// "Petrenko-Guest-5G"): a part of a name that is one of these, or a product's or an ordinary word,
// names no one, and would be masked in every sentence that speaks of it.
const DEVICE_NAME_PARTS = new Set(
  (
    "router net network guest ext extender repeater mesh plus pro max lite mini wlan lan wan modem box link " +
    "fiber fibre wireless hotspot nas server printer cam camera phone tablet gaming game kids family house flat " +
    "room kitchen main backup smart tv iot"
  ).split(" "),
);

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
  // A device's name is joined with "_" or "-", or holds digits; a person's, with blanks or dots.
  const device = /[_\d-]/.test(name);
  for (const part of name.split(/[\s._-]+/)) {
    if (!worth(part)) continue;
    if (device && part !== name && (isNotAName(part) || DEVICE_NAME_PARTS.has(part.toLowerCase()))) continue;
    people.add(part);
  }
}

/** The mailbox of an e-mail address: "olena.kovalenko" of olena.kovalenko+pc@gmail.com. */
const MAILBOX =
  /(?<![\p{L}\p{N}_.%+'-])([\p{L}\p{N}_.%+'-]+?)(?:\+[\p{L}\p{N}_.-]*)?@[\p{L}\p{N}-]+(?:\.[\p{L}\p{N}-]+)+/gu;
// Mailboxes of a role, not a person: info@, support@, noreply@.
const ROLE_MAILBOX = new Set(
  (
    "info support admin office mail contact help sales noreply reply service team hello billing news account " +
    "accounts security webmaster postmaster hr pr it dev test user home family work shop order orders booking " +
    "feedback marketing press media jobs career careers no"
  ).split(" "),
);

/**
 * The names a mailbox gives away: a common name or surname in it ("olena.k", "tkovalenko85"), and
 * both words of a first and a last name that are no ordinary words ("zoreslav.velykodub"); a role
 * ("support") or "the.best.shop" gives none.
 */
function mailboxNames(mailbox: string): string[] {
  const pieces = mailbox.split(/[^\p{L}]+/u).filter((piece) => piece !== "");
  const plain = (piece: string) => {
    const lower = piece.toLowerCase();
    return piece.length >= 3 && !ROLE_MAILBOX.has(lower) && !COMMON_NAMES.has(lower) && !isCommonWord(lower);
  };
  const fullName = pieces.length === 2 && /^[\p{L}]+[._][\p{L}]+$/u.test(mailbox) && pieces.every(plain);
  const out: string[] = [];
  for (const piece of pieces) {
    if (!plain(piece)) continue;
    const lower = piece.toLowerCase();
    if (fullName || isListedName(classify(lower))) out.push(piece);
    // An initial before a surname: "tkovalenko".
    else if (isListedName(classify(lower.slice(1)))) out.push(piece.slice(1));
  }
  return out;
}

/** Collects the account and computer names that the texts show in paths, addresses and labels. */
export const learnNames = (texts: readonly string[]): KnownNames => learnNormalized(texts.map(normalize));

/** `learnNames` for texts that have been through `normalize`. */
export function learnNormalized(texts: readonly string[]): KnownNames {
  const people = new Set<string>();
  const computers = new Set<string>();
  for (const text of texts) {
    const slashes = /[\\/]/.test(text);
    if (slashes) for (const m of text.matchAll(PROFILE_NAME)) addName(people, people, m[1] ?? "");
    if (slashes) for (const m of text.matchAll(UNC_SERVER)) addName(computers, people, m[1] ?? "");
    for (const owner of breadcrumbOwners(text)) addName(people, people, owner);
    if (text.includes("#")) for (const m of text.matchAll(DISCORD_TAG)) addName(people, people, m[1] ?? "");
    if (text.includes("@")) {
      for (const m of text.matchAll(USER_AT_HOST)) {
        addName(people, people, m[1] ?? "");
        addName(computers, people, m[2] ?? "");
      }
      for (const m of text.matchAll(MAILBOX))
        for (const name of mailboxNames(m[1] ?? "")) addName(people, people, name);
      for (const m of text.matchAll(HANDLE)) {
        if (NOT_A_HANDLE.test(m[1] ?? "")) continue;
        for (const name of mailboxNames(m[1] ?? "")) addName(people, people, name);
      }
    }
    const learnHosts = (part: string) => {
      for (const { span, owners } of hostsIn(part)) {
        computers.add(part.slice(span[0], span[1]));
        for (const owner of owners) addName(people, people, owner.replace(/['’]s$/, ""));
      }
      return part;
    };
    nearTriggers(text, HYPHEN, 40, (part) => {
      for (const [start, end] of computerNamesIn(part)) addName(computers, people, part.slice(start, end));
      return learnHosts(part);
    });
    if (lowerCase(text).includes(".local")) nearTriggers(text, LOCAL_HOST, 40, learnHosts);
    nearTriggers(text, COMPUTER_TRIGGER, 60, (part) => {
      for (const [start, end] of namedComputersIn(part)) addName(computers, people, part.slice(start, end));
      return part;
    });
    // Read only for a label's value.
    let cyrillicText: boolean | undefined;
    const lower = lowerCase(text);
    for (const [kind, pattern, accept, mayHold] of LABELLED) {
      if ((kind !== "computer" && kind !== "name") || !holdsAny(lower, mayHold)) continue;
      for (const m of matchesAfter(text, pattern, WORD_CHAR)) {
        const value = (m[2] ?? "").replace(/[.,;:!?)\]}»”]+$/, "");
        if (value && accept(m[1] ?? "", value, (cyrillicText ??= CYRILLIC.test(text))))
          addName(kind === "computer" ? computers : people, people, value);
      }
    }
    for (const name of namesIn(text)) addName(people, people, name);
  }
  for (const text of texts) addNeighbours(text, people);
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
  const starts = new Set([...keys].map((key) => key[0] ?? ""));
  const spans = nameWordSpans(text);
  const word = (i: number) => text.slice(spans[2 * i], spans[2 * i + 1]);
  const joined = (a: number, b: number) => text.slice(spans[2 * a + 1], spans[2 * b]) === " ";
  const count = spans.length / 2;
  // A name written many times is added once.
  const found = new Set<string>();
  for (let i = 0; i < count; i += 1) {
    if (!mayHaveKey(text.charCodeAt(spans[2 * i] as number), starts) || !keys.has(nameKey(word(i)))) continue;
    for (let j = i + 1; j < count; j += 1) {
      // "Kovalenko WiFi" (a network's name): a product's word is no part of the name, nor a
      // label after it ("From: Zoreslav Velykodub Sent: …").
      if (!joined(j - 1, j) || !CAPITALISED.test(word(j)) || isNotAName(word(j)) || text[spans[2 * j + 1] ?? 0] === ":")
        break;
      found.add(word(j));
      // A known name goes on from itself.
      if (keys.has(nameKey(word(j)))) break;
    }
    if (i > 0 && joined(i - 1, i) && CAPITALISED.test(word(i - 1)) && !isNotAName(word(i - 1))) {
      // Only the blanks before the word and the character before them tell: the pattern is not
      // made to read all the text before each name.
      const before = text.slice(0, spans[2 * i - 2]);
      const tail = before.slice(Math.max(0, before.trimEnd().length - 1));
      if (!/(?:^|[.!?:]\s+|\n\s*|["«“(]\s*)$/.test(tail)) found.add(word(i - 1));
    }
  }
  for (const name of found) addName(people, people, name);
}

const CYRILLIC = /\p{Script=Cyrillic}/u;

/** The keys of single-word names, as `maskNameWords` and web addresses compare them. */
export interface NameKeys {
  keys: ReadonlySet<string>;
  /** The keys of five letters or more without a last vowel: a declined form's key starts with one. */
  stems: ReadonlySet<string>;
  /** The keys' first letters: a word whose key starts with none is passed over. */
  starts: ReadonlySet<string>;
}

/** The names' `NameKeys`, worked out once for all the texts of a request. */
export function nameKeys(names: readonly string[]): NameKeys {
  const keys = new Set(
    names
      .filter((name) => !/\s/.test(name))
      .map(nameKey)
      .filter((key) => key.length >= 3),
  );
  return {
    keys,
    stems: new Set([...keys].filter((key) => key.length >= 5).map((key) => key.replace(/[aeiou]$/, ""))),
    // A declined form's key starts as the name's does.
    starts: new Set([...keys].map((key) => key[0] ?? "")),
  };
}

const POSSESSIVE = /\p{L}['’ʼ][sS]$/u;

/**
 * Masks the words whose key is that of a learned name, also with a possessive "'s"; a Cyrillic
 * word also in its declined forms ("Олени", "Оленою" for "Olena").
 */
export function maskNameWords(text: string, { keys, stems, starts }: NameKeys): string {
  if (keys.size === 0) return text;
  const token = placeholder("name");
  const spans = nameWordSpans(text);
  let out = "";
  let last = 0;
  for (let i = 0; i < spans.length; i += 2) {
    const start = spans[i] as number;
    const end = spans[i + 1] as number;
    if (!mayHaveKey(text.charCodeAt(start), starts)) continue;
    const word = text.slice(start, end);
    const { key, cyrillic } = wordKey(word);
    let nameEnd = end;
    if (!keys.has(key) && !(cyrillic && isDeclined(key, stems))) {
      // "Velykodub's son": the name without its possessive.
      const s = text.charCodeAt(end - 1);
      if ((s !== 0x73 && s !== 0x53) || !POSSESSIVE.test(word) || !keys.has(wordKey(word.slice(0, -2)).key)) continue;
      nameEnd = end - 2;
    }
    out += text.slice(last, start) + token;
    last = nameEnd;
  }
  return last === 0 ? text : out + text.slice(last);
}

/** Whether the key is a stem of a name with at most four letters more. */
function isDeclined(key: string, stems: ReadonlySet<string>): boolean {
  for (let length = Math.max(1, key.length - 4); length <= key.length; length += 1)
    if (stems.has(key.slice(0, length))) return true;
  return false;
}

// Every text of a conversation is read for names again with each request; the same words come
// back, so what is worked out for a word is kept (the cache is only a shortcut).
const WORD_KEYS = new Map<string, { key: string; cyrillic: boolean }>();

function wordKey(word: string): { key: string; cyrillic: boolean } {
  let entry = WORD_KEYS.get(word);
  if (entry) return entry;
  entry = { key: nameKey(word), cyrillic: CYRILLIC.test(word) };
  if (WORD_KEYS.size > 20000) WORD_KEYS.clear();
  WORD_KEYS.set(word, entry);
  return entry;
}

/** The names themselves, as written, wherever they stand. */
export function namesPattern(names: readonly string[]): RegExp | null {
  if (names.length === 0) return null;
  const alternatives = [...names].sort((a, b) => b.length - a.length).map(escapeRegExp);
  return new RegExp(String.raw`(?<![\p{L}\p{M}\p{N}_])(?:${alternatives.join("|")})(?![\p{L}\p{M}\p{N}_])`, "giu");
}
