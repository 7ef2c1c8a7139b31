// Values that a label names: "password: hunter2", "Computer name is OLENA-PC", "пароль від вайфаю
// qwerty2024", "ім'я користувача — olena".
import { ci, type Kind, placeholder, WORDS } from "./common";

const QUOTED = String.raw`"[^"\n]{1,64}"|'[^'\n]{1,64}'|«[^»\n]{1,64}»|“[^”\n]{1,64}”`;
const PASSWORD_LABELS = String.raw`passwords?|passwd|passcode|passphrase|pwd|PIN(?: code)?|PIN-код|пін(?:-код)?|парол[ьія]|ключ безпеки|security key|network key|Wi-?Fi key|ключ мережі|CVV2?|CVC2?|CVV-код`;
// Each: what the value is, the labels, the value's form, and whether a blank alone may part them.
const LABELS: readonly [Kind, string, string, boolean][] = [
  ["password", PASSWORD_LABELS, String.raw`\S+`, false],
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
export const LABELLED = LABELS.map(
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

// Words that follow a label without being its value: "the password is wrong", "PIN doesn't work",
// "the password for the router is on the sticker".
const NOT_A_VALUE =
  /^(?:wrong|incorrect|correct|right|invalid|not|no|too|the|a|an|my|your|is|was|and|or|doesn't|does|didn't|isn't|wasn't|won't|can't|changed|expired|lost|forgotten|forgot|required|needed|field|screen|window|page|box|prompt|again|works?|on|in|at|under|written|printed|same|different|set|saved|stored|empty|blank|unknown|standard|default|here|there|somewhere|like|that|this|what|невірний|неправильний|правильний|не|змінено|забув|забула|вікно|поле|знову|на|в|у|під|такий|той|самий|стандартний|записаний|написаний|вже|теж|також|його|її)$/i;

/**
 * Whether what follows a label is its value: after a colon always; after "is" unless it is a word
 * such as "wrong"; after a bare blank only when it has a digit or quotes, or the label asks for none.
 */
export function isLabelValue(separator: string, value: string, bare: boolean): boolean {
  if (/[:=]/.test(separator)) return true;
  if (NOT_A_VALUE.test(value)) return false;
  return bare || separator.trim() !== "" || /[0-9"'«“]/.test(value);
}

export function maskLabelled(text: string): string {
  let out = text;
  for (const [kind, pattern, bare] of LABELLED) {
    const token = placeholder(kind);
    out = out.replace(pattern, (match: string, separator: string, value: string) =>
      isLabelValue(separator, value, bare) ? match.slice(0, match.length - value.length) + token : match,
    );
  }
  return out;
}

// "password for X is Y", "пароль від вайфаю qwerty2024": a password named by what it opens.
// "код" is a password only for what it opens: "код від домофона", not "код на екрані".
const PASSWORD_OF = new RegExp(
  String.raw`(?<![\p{L}\p{N}_])(?:(?:PIN|${ci(String.raw`passwords?|passcode|парол[ьія]|пін(?:-код)?`)})[ \t]+(?:${ci("for|to|of|on|від|до|для|на")})|${ci("код")}[ \t]+(?:${ci("від|до|для")}))[ \t]+`,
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
  if (/^["'«“]/.test(value) || /[0-9!@#$%^&*_+=~|<>?/\\]/.test(value)) return true;
  return cyrillic && /^[A-Za-z]+$/.test(value);
}

/** Where the password after "password for" starts and ends in `rest`, if one is written there. */
function passwordIn(rest: string, cyrillic: boolean): [number, number] | null {
  const stated = STATED.exec(rest);
  if (stated) {
    const value = stated[3] ?? "";
    if (!NOT_A_VALUE.test(value)) {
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
