// Values that a label names: "password: hunter2", "Computer name is OLENA-PC", "пароль від вайфаю
// qwerty2024", "ім'я користувача — olena".
import {
  ci,
  escapeRegExp,
  isNotAName,
  type Kind,
  lowerCase,
  matchesAfter,
  placeholder,
  replaceAfter,
  WORD_CHAR,
  WORDS,
} from "./common";

const QUOTED = String.raw`"[^"\n]{1,64}"|'[^'\n]{1,64}'|«[^»\n]{1,64}»|“[^”\n]{1,64}”`;
const APOS = "['’ʼ]";
// Every case of «пароль» and «логін», and the short forms people write.
const PASSWORD_LABELS = String.raw`passwords?|passwd|passcode|passphrase|pass|pw|pwd|p\/w|pword|pswd|PIN(?: code| number)?|PIN-код\p{L}*|пін(?:-код\p{L}*)?|парол(?:ь|я|ю|ем|і|ів|ями|ях)|код(?:у|ом)? доступу|ключ(?:а|ем)? (?:безпеки(?: мережі)?|мережі)|security key|network key|WPA2? key|Wi-?Fi (?:key|pass|code)|access code|door code|CVV2?|CVC2?|CVV-код|(?:the |my |wi-?fi |network )key|(?<!windows |win |fn |enter |esc )key(?=\s*[:=]|\s+["'«“])`;
/** Words in small letters one of which every password label holds. */
const PASSWORD_WORDS = ["pass", "pw", "p/w", "pswd", "pin", "пін", "парол", "код", "ключ", "key", "code", "cvv", "cvc"];
/** Labels whose value may stand after a bare blank when it is no word: "pin 4321", "pass Qwerty1". */
const LOGIN_LABELS = String.raw`login|log-in|user ?name|user ?id|account name|логін(?:а|у|ом|і|и|ів)?|ім${APOS}я користувача|обліков(?:ий|ого|ому|им) запис(?:у|ом)?`;
const NETWORK_LABELS = String.raw`SSID|Wi-?Fi name|network name|(?:wi-?fi|network)\s*:\s*name|назв(?:а|и|у|і|ою) (?:мережі|Wi-?Fi|вайфаю|вай-фаю)|мереж(?:а|і|у|ею) (?:називається|зветься)`;
/** "the wifi is HomeNet": the network's name only after "is" or a colon, and written as a name. */
const NETWORK_IS = String.raw`(?:my |the |home )?(?:wi-?fi|network|мережа|вайфай)`;

/** How a value is told apart from the words that only talk about it. */
type Accept = (separator: string, value: string, cyrillicText: boolean) => boolean;

// Each: what the value is, the labels, words in small letters one of which every label holds (a
// quick look for them spares the search for the labels in most texts), the value's form, and how a
// value is accepted.
const LABELS: readonly [Kind, string, readonly string[], string, Accept][] = [
  [
    "password",
    PASSWORD_LABELS,
    PASSWORD_WORDS,
    String.raw`\S+`,
    (sep, value, cyr) => isLabelValue(sep, value, false) || isBareSecret(sep, value, cyr),
  ],
  [
    "code",
    String.raw`serial(?: number| no\.?)?|S\/N|SN|service tag|IMEI|passport(?: number| no\.?)?|паспорт|серійн(?:ий|ого) номер|product key|licen[cs]e key|activation key|ключ (?:продукту|активації)|ліцензійн(?:ий|ого) ключ`,
    ["serial", "s/n", "sn", "service tag", "imei", "passport", "паспорт", "серійн", "key", "ключ"],
    String.raw`[^\s,;]+`,
    (sep, value) => isLabelValue(sep, value, false),
  ],
  [
    "computer",
    String.raw`computer name|device name|PC name|host ?name|ім${APOS}я (?:комп${APOS}ютера|пристрою|ПК)|назва (?:комп${APOS}ютера|пристрою|ПК)`,
    ["name", "я комп", "я пристрою", "я пк", "назва"],
    WORDS,
    (sep, value) => isLabelValue(sep, value, false),
  ],
  [
    "name",
    LOGIN_LABELS,
    ["log", "user", "name", "логін", "користувача", "обліков"],
    String.raw`[^\s,;/]+`,
    (sep, value, cyr) => isLabelValue(sep, value, false) || isBareSecret(sep, value, cyr) || /[._@]/.test(value),
  ],
  [
    "name",
    NETWORK_LABELS,
    ["ssid", "name", "назв", "мереж"],
    String.raw`[^\s,;/]+`,
    (_sep, value) => !NOT_A_VALUE.test(value) && !isNotAName(value),
  ],
  [
    "name",
    NETWORK_IS,
    ["wifi", "wi-fi", "network", "мережа", "вайфай"],
    String.raw`[^\s,;/]+`,
    (sep, value) =>
      sep.trim() !== "" &&
      !NOT_A_VALUE.test(value) &&
      !isNotAName(value) &&
      // "the wifi is slow" is no network's name; "the wifi is HomeNet" is.
      (/[:=]/.test(sep) || /[A-Z0-9_-]/.test(value) || /\p{Lu}/u.test(value)),
  ],
  [
    "name",
    String.raw`my name(?:${APOS}s)?|(?:full|first|last) name|surname|моє ім${APOS}я|прізвище|ПІБ`,
    ["name", "моє ім", "прізвище", "піб"],
    WORDS,
    (sep, value) => isLabelValue(sep, value, false),
  ],
  [
    "name",
    String.raw`мене (?:звати|звуть)`,
    ["мене зва", "мене зву"],
    WORDS,
    (sep, value) => isLabelValue(sep, value, true),
  ],
];
/** A pattern that finds any of the words. */
const anyOf = (words: readonly string[]) => new RegExp(words.map(escapeRegExp).join("|"));
// Between a label and its value: a colon or "=", "is", a dash, «це», «такий:», or a bare blank.
const SEPARATOR = String.raw`(\s*[:=]\s*|\s+(?:${ci("is set to|is now|is|was|are")}|(?:${ci("такий|таке|така|наступний|ось")})(?:\s*:)?|це|є|—|–|-|${ci("is called|is named|called|named|називається|зветься|to|на")})(?:\s+${ci("(?:слово|word)")})?\s+|\s*[—–]\s*|\s+)`;
export const LABELLED = LABELS.map(
  ([kind, label, keywords, value, accept]) =>
    [
      kind,
      // Found with `matchesAfter(..., WORD_CHAR)`.
      new RegExp(String.raw`(?:${ci(label)})${SEPARATOR}(${QUOTED}|${value})`, "gu"),
      accept,
      // Whether the text, in small letters, may hold the label.
      anyOf(keywords),
    ] as const,
);

// Words that follow a label without being its value: "the password is wrong", "PIN doesn't work",
// "the password for the router is on the sticker".
const NOT_A_VALUE =
  /^(?:wrong|incorrect|correct|right|invalid|not|no|too|the|a|an|my|your|his|her|our|their|me|it|is|was|and|or|but|doesn't|does|didn't|isn't|wasn't|won't|can't|don't|changed|expired|lost|forgotten|forgot|required|needed|field|screen|window|page|box|prompt|again|works?|working|on|in|at|to|for|from|of|with|by|under|written|printed|same|different|set|saved|stored|empty|blank|unknown|standard|default|here|there|somewhere|like|that|this|these|what|which|fine|ok|okay|slow|down|off|broken|weak|strong|long|short|blocked|locked|disabled|enabled|reset|manager|protected|hidden|visible|invalid|please|це|є|it's|невірний|неправильний|правильний|не|ні|змінено|забув|забула|вікно|поле|знову|на|в|у|під|від|до|для|з|із|і|й|та|але|що|який|яка|яке|якого|такий|той|самий|стандартний|записаний|написаний|вже|теж|також|його|її|їх|мій|моя|мого|моєї|ваш|ваша|повільний|повільна|слабкий|не працює|працює|зник|зникла|зникає)$/i;

/**
 * Whether what follows a label is its value: after a colon always; after "is" unless it is a word
 * such as "wrong"; after a bare blank only when it has a digit or quotes, or the label asks for none.
 */
export function isLabelValue(separator: string, value: string, bare: boolean): boolean {
  if (/[:=]/.test(separator)) return true;
  if (NOT_A_VALUE.test(value)) return false;
  return bare || separator.trim() !== "" || /[0-9"'«“]/.test(value);
}

/** A secret right after its label with no "is": it has a digit or a sign, or is Latin amid Ukrainian. */
function isBareSecret(separator: string, value: string, cyrillicText: boolean): boolean {
  if (separator.trim() !== "" || NOT_A_VALUE.test(value) || WHAT_IT_OPENS.test(value)) return false;
  if (/[0-9!@#$%^&*_+=~|<>?]/.test(value) || /^["'«“]/.test(value)) return /\p{L}|\d{3}/u.test(value);
  return cyrillicText && /^[A-Za-z][A-Za-z.-]*$/.test(value);
}

// What is kept after a value: the punctuation that ends the clause.
const TRAILING = /[.,;:!?)\]}»”]+$/;

export function maskLabelled(text: string): string {
  let out = text;
  const cyrillicText = CYRILLIC.test(text);
  let lower = lowerCase(text);
  for (const [kind, pattern, accept, mayHold] of LABELLED) {
    if (!mayHold.test(lower)) continue;
    const token = placeholder(kind);
    const next = replaceAfter(out, pattern, WORD_CHAR, ([match, separator = "", value = ""]) => {
      if (value.includes("\ue000") || /[\ue000-\ue0ff]/.test(value)) return match;
      const quoted = /^["'«“]/.test(value);
      const kept = quoted ? "" : (TRAILING.exec(value)?.[0] ?? "");
      const bare = value.slice(0, value.length - kept.length);
      // "changed the password to X", «пароль на X»: only a value that is no word counts.
      const sep = /^\s+(?:to|на)\s+$/i.test(separator) ? " " : separator;
      if (bare === "" || !accept(sep, bare, cyrillicText)) return match;
      return match.slice(0, match.length - value.length) + token + kept;
    });
    if (next !== out) lower = next.toLowerCase();
    out = next;
  }
  return out;
}

// "password for X is Y", "пароль від вайфаю qwerty2024": a password named by what it opens.
// "код" is a password only for what it opens: "код від домофона", not "код на екрані".
const PASSWORD_OF = new RegExp(
  String.raw`(?<![\p{L}\p{N}_])(?:(?:PIN|${ci(String.raw`passwords?|passcode|парол[ьія]|пін(?:-код)?`)})[ \t]+(?:${ci("for|to|of|on|від|до|для|на")})|${ci("(?:код|code)")}[ \t]+(?:${ci("від|до|для|for|to")}))[ \t]+`,
  "gu",
);
/** What a password opens, never the password itself: "пароль від роутера Wi-Fi qwerty1". */
const WHAT_IT_OPENS =
  /^(?:wi-?fi|wifi|вайфаю|вайфай|router|роутер\p{L}*|модем\p{L}*|e-?mail|пошт\p{L}*|gmail|account|акаунт\p{L}*|облік\p{L}*|мереж\p{L}*|network|windows|комп['’ʼ]ютер\p{L}*|ноутбук\p{L}*|телефон\p{L}*|phone|laptop|computer|pc)$/iu;
/** A value written with a separator: "is", "—", ":", "це", "такий:". */
const STATED = new RegExp(
  String.raw`^((?:[^\s:=]+[ \t]+){0,2}?[^\s:=]+)((?:[ \t]+${ci("такий|таке|наступний|ось")})?(?:[ \t]*[:=][ \t]*|[ \t]+(?:${ci("is|was")}|це|—|–|-)[ \t]+))(${QUOTED}|[^\s]+?)(?=[.,;!?]*(?:\s|$))`,
  "u",
);
const CYRILLIC = /\p{Script=Cyrillic}/u;

/**
 * Whether a word written right after what the password opens, with no "is" or colon, is the
 * password: it has a digit or a sign, or it is in Latin letters amid a Ukrainian sentence.
 */
function isBarePassword(value: string, cyrillic: boolean): boolean {
  if (value === "" || value.length > 64 || NOT_A_VALUE.test(value) || WHAT_IT_OPENS.test(value)) return false;
  if (NOT_SECRET.test(value)) return false;
  if (/^["'«“]/.test(value) || /[0-9!@#$%^&*_+=~|<>?/\\]/.test(value)) return true;
  return cyrillic && /^[A-Za-z]+$/.test(value);
}

/** Where the password after "password for" starts and ends in `rest`, if one is written there. */
function passwordIn(rest: string, cyrillic: boolean): [number, number] | null {
  const stated = STATED.exec(rest);
  if (stated) {
    const value = stated[3] ?? "";
    if (!NOT_A_VALUE.test(value) && !NOT_SECRET.test(value)) {
      const start = (stated[1] ?? "").length + (stated[2] ?? "").length;
      return [start, start + value.length];
    }
  }
  // Without a separator: the word after the first one, two or three words that say what it opens.
  const words = [...rest.slice(0, 160).matchAll(/[^\s]+/g)];
  for (let k = 1; k <= 3 && k < words.length; k += 1) {
    const gap = rest.slice((words[k - 1]?.index ?? 0) + (words[k - 1]?.[0].length ?? 0), words[k]?.index);
    if (!/^[ \t]+$/.test(gap)) return null;
    const word = words[k] as RegExpExecArray;
    const value = word[0].replace(/[.,;!?]+$/, "");
    if (isBarePassword(value, cyrillic)) return [word.index, word.index + value.length];
  }
  return null;
}

export function maskPasswordPhrases(text: string): string {
  // Every such phrase holds a password label's word.
  if (!MAY_HOLD_PASSWORD_LABEL.test(lowerCase(text))) return text;
  const token = placeholder("password");
  let out = "";
  let last = 0;
  for (const m of text.matchAll(PASSWORD_OF)) {
    const from = m.index + m[0].length;
    if (m.index < last) continue;
    const found = passwordIn(text.slice(from), CYRILLIC.test(m[0]));
    if (!found) continue;
    out += text.slice(last, from + found[0]) + token;
    last = from + found[1];
  }
  return out + text.slice(last);
}

// A password named a few words before it: "не можу згадати паролю, може kotyk2010?", "the
// password, I think, is Sunny2020". A word of letters and digits near such a label is taken for it.
const MAY_HOLD_PASSWORD_LABEL = anyOf(PASSWORD_WORDS);
const ANY_PASSWORD_LABEL = new RegExp(String.raw`(?:${ci(PASSWORD_LABELS)})(?![\p{L}\p{N}_])`, "gu");
const NEAR_WORD = /[^\s]+/gu;
const SECRET_LIKE = /^(?=.*\p{L})(?=.*\d)[\p{L}\p{N}!@#$%^&*_+=~|<>?\-.]{5,64}$/u;
/** Letter-and-digit words that name no secret: wireless standards, sizes, updates, versions. */
const NOT_SECRET =
  /^(?:WPA\d?(?:-\w+)?|WEP\d*|802\.11\w*|\d+(?:\.\d+)?(?:GHz|MHz|GB|MB|TB|KB|Mbps|Gbps|px|fps)|KB\d+|0x[0-9a-f]+|win(?:dows)?\d+|\d+H\d|v?\d+(?:\.\d+)+|\d+(?:st|nd|rd|th))$/i;

const SECRET_BEFORE = new RegExp(
  String.raw`(?:^|\s)(\S+)[ \t]+(?:${ci("is|was|це|є")}|[—–=-])[ \t]+(?:${ci("(?:my|the|our|a|мій|наш|наша|моя)")}[ \t]+)?(?:\S+[ \t]+)?$`,
  "u",
);

export function maskSecretsNearLabels(text: string): string {
  if (!MAY_HOLD_PASSWORD_LABEL.test(lowerCase(text))) return text;
  const token = placeholder("password");
  const spans: [number, number][] = [];
  for (const label of matchesAfter(text, ANY_PASSWORD_LABEL, WORD_CHAR)) {
    const from = label.index + label[0].length;
    // Up to six words on, within the sentence.
    const window = text.slice(from, from + 80).split(/[.!?;\n](?:\s|$)/)[0] ?? "";
    let seen = 0;
    for (const word of window.matchAll(NEAR_WORD)) {
      if (++seen > 6) break;
      const value = word[0].replace(/^["'«“(]+|[.,;:!?)"'»”]+$/g, "");
      if (!SECRET_LIKE.test(value) || NOT_SECRET.test(value)) continue;
      const start = from + word.index + word[0].indexOf(value);
      spans.push([start, start + value.length]);
    }
    // "Kvitka2024 is my pass": the value before the label, joined to it by "is" or a dash.
    const before = text.slice(Math.max(0, label.index - 60), label.index);
    const joined = SECRET_BEFORE.exec(before);
    if (joined) {
      const value = (joined[1] ?? "").replace(/^["'«“(]+|["'»”]+$/g, "");
      if (SECRET_LIKE.test(value) && !NOT_SECRET.test(value)) {
        const start = label.index - before.length + joined.index + (joined[1] ?? "").indexOf(value);
        spans.push([start, start + value.length]);
      }
    }
  }
  if (spans.length === 0) return text;
  let out = "";
  let last = 0;
  for (const [start, end] of spans.sort((a, b) => a[0] - b[0])) {
    if (start < last) continue;
    out += text.slice(last, start) + token;
    last = end;
  }
  return out + text.slice(last);
}
