// Codes and numbers: product keys, serial numbers, and card and phone numbers in every common
// notation. Dates, times, sizes and amounts stay as written.
import { DIGITS, KEEP_BASE, KEEP_LAST, mask, nearTriggers, NOT_AFTER_COMMON_LETTER, placeholder } from "./common";

// Product keys and the like: three or more groups of letters and digits joined by hyphens.
const GROUPED_CODE =
  /(?<![\p{L}\p{N}_-])\{?[A-Za-z0-9]{3,12}(?:[-–][A-Za-z0-9]{3,12}){2,}\}?(?![\p{L}\p{N}_]|-[A-Za-z0-9])/gu;
// A lone word of letters and digits, hyphens allowed: a serial number, a token, a hash.
// Only a word with a digit can be a code, so the search passes over the others (and over every
// place that starts no word of letters and digits) before it looks behind; in the middle of a word
// it reads no further.
const CODE_WORD = new RegExp(
  String.raw`${NOT_AFTER_COMMON_LETTER}(?=[A-Za-z0-9][A-Za-z0-9_-]*[0-9])(?<![\p{L}\p{N}_-])[A-Za-z0-9]+(?:[-_][A-Za-z0-9]+)*(?![\p{L}\p{N}_]|-[A-Za-z0-9])`,
  "gu",
);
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
// Codes that Windows reports and sizes: "error -2147024894", "Event ID 41", "exit code 3221225477".
const ERROR_CUE = String.raw`(?:error|err|code|hresult|exit|status|event(?: id)?|stop|bug ?check|помилк\p{L}*|код\p{L}*)`;
// Each kept span starts with a digit or an error's word; looking for that first spares the look
// behind at every other place.
const KEPT_START = String.raw`(?=-?\d|err|code|hresult|exit|status|event|stop|bug|помилк|код)`;
const KEPT = new RegExp(
  KEPT_START +
    "(?:" +
    String.raw`(?<![\p{L}])${ERROR_CUE}[ \t]*(?:code|код|number|no\.?|номер)?[ \t]*[:#=]?[ \t]*-?\d{1,10}(?![\p{N}])` +
    // An error code as Windows prints it, in hexadecimal ("0x80070002", each of setup's pair
    // "0x80070002 - 0x20009") or as a negative decimal ("-2147024894").
    String.raw`|(?<![\p{L}\p{N}_])0x[0-9A-F]{1,16}(?![\p{L}\p{N}_])|(?<![\p{L}\p{N}_-])-(?:1\d|2[01])\d{8}(?![\p{N}])` +
    // The rest start with a digit that no digit stands before: looked behind once for them all.
    String.raw`|(?<![\p{N}])(?:` +
    [
      String.raw`(?:19|20)\d\d-(?:0[1-9]|1[0-2])-(?:0[1-9]|[12]\d|3[01])(?:[T ]\d\d:\d\d(?::\d\d)?)?(?![\p{N}])`,
      String.raw`(?<![\p{N}.\/-])(?:0?[1-9]|[12]\d|3[01])([./-])(?:0?[1-9]|1[0-2])\1(?:19|20)?\d\d(?![\p{N}]|[./-]\d)`,
      String.raw`(?<![\p{N}.\/-])(?:0?[1-9]|1[0-2])\/(?:0?[1-9]|[12]\d|3[01])\/(?:19|20)?\d\d(?![\p{N}]|[./-]\d)`,
      // A size or amount: digits, perhaps grouped by thousands, then a unit; not the end of a longer
      // run of digits ("050 123 45 67 files" is still a phone number).
      String.raw`(?<![\p{N}][\s\-–—/()]{0,2})\d{1,3}(?:[ ,.'’]\d{3})+(?:[.,]\d+)?\s?${UNIT}(?![\p{L}])`,
      String.raw`(?<![\p{N}][\s\-–—/()]{0,2})\d+(?:[.,]\d+)?\s?${UNIT}(?![\p{L}])`,
    ].join("|") +
    "))",
  "giu",
);
// Digits with the separators numbers are written with: blanks (no-break and thin ones are blanks
// by then), hyphens and dashes, slashes and brackets.
const NUMBER_RUN = /(?=[+(\d])(?<![\p{N}])(?:(?:\+|00)\s?)?\(?\d(?:(?: {1,2}|[ ]?[-‐‑‒–—―/][ ]?|[ ]?[()][ ]?)?\d)*/gu;
/** A local number written 123-45-67 or 123 45 67. */

/** A local number written 123-45-67 or 123 45 67. */
const LOCAL_PHONE = /^\d{3}[- ]\d{2}[- ]\d{2}$/;
/** A phone number written with dots: 050.123.45.67, +33.1.23.45.67.89 */
const DOTTED_PHONE = /(?<![\p{N}.])(?:\+\d{1,3}\.?|0)\d{1,3}(?:\.\d{2,4}){2,4}(?![\p{N}]|\.\d)/gu;
/** A card number written in groups of four with dots. */
const DOTTED_CARD = /(?<![\p{N}.])\d{4}(?:\.\d{4}){2,3}(?![\p{N}]|\.\d)/gu;
const DIGIT_DOT_DIGIT = /\d\.\d/;

const digitCount = (text: string) => text.replace(/[^0-9]/g, "").length;

/** Before hardware addresses, so a GUID's last group is not taken for one. */
// Every code holds a hyphen; every code word and number holds a digit.
const DASH = /[-–]/g;

export function maskGroupedCodes(text: string): string {
  return nearTriggers(text, DASH, 80, maskGroupedCodesIn);
}

function maskGroupedCodesIn(text: string): string {
  return mask(text, GROUPED_CODE, "code", (match) => {
    const plain = match.replace(/[{}\-–]/g, "");
    // Digits alone are left to the number rules; words alone ("WELL-KNOWN-WORDS") are no code.
    return plain.length < 12 || !/[A-Za-z]/.test(plain) || !/[0-9]/.test(plain);
  });
}

// A key typed with blanks between its groups: "VK7JG NPHTM C97JM 9MPGT 3V66T", "xk3p 9qrt 2mza 7b4c".
// Each alternative holds groups of one length in one letter case.
const SPACED_KEY = new RegExp(
  String.raw`${NOT_AFTER_COMMON_LETTER}(?=[A-Za-z0-9]{4,8}[ \t][A-Za-z0-9])(?<![\p{L}\p{N}_.-])(?:` +
    [4, 5, 6, 7, 8]
      .flatMap((size) =>
        ["A-Z", "a-z"].map((letters) => `[${letters}0-9]{${size}}(?:[ \\t][${letters}0-9]{${size}}){2,7}`),
      )
      .join("|") +
    String.raw`)(?![\p{L}\p{N}_-]|\.\w)`,
  "gu",
);

/**
 * Groups of one length and one letter case, at least 15 characters, letters and digits in most, and
 * not a list of models that share their first letters ("AX201 AX210 AX211").
 */
function isSpacedKey(match: string): boolean {
  const groups = match.split(/[ \t]/);
  if (groups.length * (groups[0]?.length ?? 0) < 15) return false;
  // Most groups hold digits and most hold letters: "card 4111 1111 1111 1111" is no key.
  const most = (pattern: RegExp) => groups.filter((group) => pattern.test(group)).length * 2 >= groups.length;
  // A product key's five groups of five may hold one digit only: "NKGG6 WBPCC HXWMY 6DQGJ CPQVG".
  const productKey = groups.length === 5 && groups[0]?.length === 5 && /\d/.test(match);
  if (!(productKey || most(/\d/)) || !most(/[A-Za-z]/)) return false;
  const prefix = match.slice(0, 2);
  return !groups.every((group) => group.startsWith(prefix));
}

// Most of a key's groups hold a letter beside a digit.
const LETTER_BY_DIGIT = /\d[A-Za-z]|[A-Za-z]\d/g;

export function maskSpacedKeys(text: string): string {
  return nearTriggers(text, LETTER_BY_DIGIT, 50, (part) =>
    mask(part, SPACED_KEY, "code", (match) => !isSpacedKey(match)),
  );
}

export function maskCodeWords(text: string): string {
  return nearTriggers(text, DIGITS, 40, maskCodeWordsIn);
}

function maskCodeWordsIn(text: string): string {
  return mask(
    text,
    CODE_WORD,
    "code",
    // Setup's pair of error codes "0x80070002-0x20009" is two well-known codes.
    (match) => !match.split(/[-_]/).some((piece) => !WELL_KNOWN_CODE.test(piece) && isSerialLike(piece)),
  );
}

// Words that announce a phone number: after them a number of five digits or more is one.
const PHONE_CUE =
  /(?:call|phone|tel|telephone|mobile|mob|cell|ring|text|sms|whatsapp|viber|signal|number|ext|номер|телефон\p{L}*|тел|моб\p{L}*|дзвон\p{L}*|зателефонуй\p{L}*|телефонуй\p{L}*|подзвон\p{L}*|вайбер\p{L}*)\.?(?:[ \t]+(?:me|us|her|him|them|on|at|is|мені|нам|на|за|в|у|it's|це))*[ \t]*[:#]?[ \t]*$/iu;
const NOT_PHONE_CUE = /(?:number|номер)[ \t]+(?:of|is[ \t]+of)[ \t]*$/i;
const AMOUNT_AFTER = new RegExp(String.raw`^\s?${UNIT}(?![\p{L}])`, "iu");
/** A local number without an area code: 555-0199, 23-45-67. */
const SHORT_PHONE = /^(?:\d{3}[-.]\d{4}|\d{2,3}-\d{2}-\d{2})$/;

export function maskNumbers(text: string): string {
  return nearTriggers(text, DIGITS, 60, maskNumbersIn);
}

function maskNumbersIn(text: string): string {
  const kept: string[] = [];
  let out = text.replace(KEPT, (match) => {
    // Past the last free character a span is left to the number rules, which may mask it: safe.
    if (KEEP_BASE + kept.length > KEEP_LAST) return match;
    kept.push(match);
    return String.fromCharCode(KEEP_BASE + kept.length - 1);
  });
  // Numbers written with dots hold a dot between two digits.
  if (DIGIT_DOT_DIGIT.test(out)) {
    out = mask(out, DOTTED_CARD, "number");
    out = mask(out, DOTTED_PHONE, "number", (m) => digitCount(m) < 9);
  }
  const token = placeholder("number");
  out = out.replace(NUMBER_RUN, (match: string, offset: number, whole: string) => {
    // Fewer than five digits are no phone number, whatever stands around them.
    if (match.length < 5) return match;
    const digits = digitCount(match);
    const before = whole.slice(Math.max(0, offset - 30), offset);
    const announced = digits >= 5 && PHONE_CUE.test(before) && !NOT_PHONE_CUE.test(before);
    const local = (digits === 7 && LOCAL_PHONE.test(match)) || SHORT_PHONE.test(match);
    if (digits < 9 && !local && !announced) return match;
    // "100-1000 MB" is a range of sizes.
    if (digits < 9 && !announced && AMOUNT_AFTER.test(whole.slice(offset + match.length))) return match;
    // An opening bracket that the number does not close stays in the text: "(0501234567)".
    return match.startsWith("(") && !match.includes(")") ? `(${token}` : token;
  });
  return kept.length === 0 ? out : out.replace(/[\ue100-\uf8ff]/g, (c) => kept[c.charCodeAt(0) - KEEP_BASE] ?? "");
}
