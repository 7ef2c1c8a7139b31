// Names of people and of computers: the ones a text gives away (a profile folder, a label, an
// introduction or a signature) are learned and then masked wherever they appear again.
import { USER_AT_HOST } from "./addresses";
import { ci, escapeRegExp, isNotAName, JOINER, mask, normalize, placeholder } from "./common";
import { isLabelValue, LABELLED } from "./labels";
import { PROFILE_NAME, UNC_SERVER } from "./paths";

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

export const maskComputers = (text: string) => mask(text, COMPUTER, "computer", (m) => !isComputerName(m));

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

export function maskAccounts(text: string): string {
  return text.replace(ACCOUNT, (match: string, domain: string) =>
    SYSTEM_DOMAINS.has(domain)
      ? match
      : `${domain === placeholder("computer") ? domain + "\\" : ""}${placeholder("name")}`,
  );
}

// How people name themselves besides the labels ("my name is", "мене звати"): "I'm Olena Kovalenko", "This is Anna from accounts", "Regards,
// Taras", "мене звати Олена", "Я — Олена Коваленко", "З повагою, Тарас Шевченко". The name is
// one to four capitalised words that end where the clause does, so "I'm Using Chrome for work"
// names no one.
// A capitalised word ("Olena", "O'Brien-Smith", "McDonald") or an initial ("K.").
const NAME_PART = String.raw`(?:\p{Lu}(?:\p{Ll}|['’ʼ]\p{Lu})\p{L}*(?:['’ʼ-]\p{L}+)*|\p{Lu}\.)`;
const INTRODUCTION = ci(
  String.raw`(?:I['’]?m|I am|this is|it['’]s|here['’]s|call me|я[ \t]*[—–-]|(?:привіт|вітаю|добрий день|доброго дня|здрастуйте|добрий вечір)[,!]?[ \t]+(?:я|це)|це)`,
);
const SIGN_OFF = ci(
  String.raw`(?:(?:best |kind |warm |warmest )?regards|(?:many )?thanks|thank you|cheers|sincerely|yours(?: truly| sincerely)?|best wishes|respectfully|best|з повагою|дякую|щиро|з найкращими побажаннями|ваш[аі]?|цілую|обіймаю)`,
);
// Where the clause ends after a name: punctuation, the end, or a word such as "from" or "і".
const CLAUSE_END = String.raw`(?=[ \t]*(?:$|[,.!?;:)\n]|[—–-][ \t]|(?:${ci("from|and|here|speaking|again|with|at|in|of|і|й|та|з|із|зі|тут|ось")})(?![\p{L}\p{N}])))`;
const NAMED_SELF = new RegExp(
  String.raw`(?<![\p{L}\p{N}_])(?:${INTRODUCTION}[ \t]+|${SIGN_OFF}(?:,[ \t]*\n?[ \t]*|[ \t]*\n[ \t]*|[ \t]*[—–-][ \t]*))(${NAME_PART}(?:[ \t]+${NAME_PART}){0,3})${CLAUSE_END}`,
  "gu",
);

/** Whether the capitalised words after an introduction are a name, not "Windows" or "Not". */
const isIntroducedName = (words: string) => !words.split(/[ \t]+/).some(isNotAName);

export function maskIntroductions(text: string): string {
  const token = placeholder("name");
  return text.replace(NAMED_SELF, (match: string, name: string) =>
    isIntroducedName(name) ? match.slice(0, match.length - name.length) + token : match,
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
    for (const m of text.matchAll(NAMED_SELF)) if (isIntroducedName(m[1] ?? "")) addName(people, people, m[1] ?? "");
  }
  for (const raw of texts) addNeighbours(normalize(raw), people);
  return { people: [...people], computers: [...computers] };
}

const CAPITALISED = /^\p{Lu}\p{Ll}/u;
const NAME_WORD = /(?<![\p{L}\p{M}\p{N}_])[\p{L}\p{M}]+(?:['’ʼ][\p{L}\p{M}]+)*(?![\p{L}\p{M}\p{N}_])/gu;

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
export function nameKey(word: string): string {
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

const CYRILLIC = /\p{Script=Cyrillic}/u;

/** The keys of single-word names, as `maskNameWords` and web addresses compare them. */
export const nameKeys = (names: readonly string[]) =>
  new Set(
    names
      .filter((name) => !/\s/.test(name))
      .map(nameKey)
      .filter((key) => key.length >= 3),
  );

/**
 * Masks the words whose key is that of a learned name; a Cyrillic word also in its declined forms
 * ("Олени", "Оленою" for "Olena").
 */
export function maskNameWords(text: string, keys: ReadonlySet<string>): string {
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

/** The names themselves, as written, wherever they stand. */
export function namesPattern(names: readonly string[]): RegExp | null {
  if (names.length === 0) return null;
  const alternatives = [...names].sort((a, b) => b.length - a.length).map(escapeRegExp);
  return new RegExp(String.raw`(?<![\p{L}\p{M}\p{N}_])(?:${alternatives.join("|")})(?![\p{L}\p{M}\p{N}_])`, "giu");
}
