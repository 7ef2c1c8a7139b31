// Addresses: e-mail, hardware, network and street addresses.
import { ci, isNotAName, LETTER_OR_DIGIT, mask, placeholder } from "./common";

const LABEL = String.raw`${LETTER_OR_DIGIT}(?:[\p{L}\p{M}\p{N}_\-]*${LETTER_OR_DIGIT})?`;
const LOCAL_CHAR = String.raw`[\p{L}\p{M}\p{N}_.%+\-'!#$&*=?^~]`;
// The local part starts where a run of its characters starts, so a long run without "@" is read once.
const LOCAL = String.raw`(?:"[^"\n]{1,64}"|(?<!${LOCAL_CHAR})${LOCAL_CHAR}(?:${LOCAL_CHAR}*${LETTER_OR_DIGIT})?)`;
const AT = String.raw`(?:@|\s?[\[({]\s?${ci("(?:at|собака)")}\s?[\])}]\s?)`;
const DOT = String.raw`(?:\.|\s?[\[({]\s?${ci("(?:dot|крапка)")}\s?[\])}]\s?)`;
const EMAIL = new RegExp(String.raw`${LOCAL}${AT}(?:\[[^\]\s]{1,64}\]|${LABEL}(?:${DOT}${LABEL})*)`, "gu");
// Spaced out, so that no program takes it for an address: "anna @ gmail.com", "anna @ gmail . com",
// "anna at gmail dot com". The domain must have a dot here: "meet @ 5" is no address.
const SPACED_EMAIL = new RegExp(
  [
    String.raw`${LOCAL}(?:[ \t]{1,2}@[ \t]{0,2}|@[ \t]{1,2})${LABEL}(?:(?:\.|[ \t]\.[ \t])${LABEL})+`,
    String.raw`${LOCAL}(?:@|[ \t]{1,2}@[ \t]{0,2})${LABEL}(?:(?:\.|[ \t]\.[ \t])${LABEL})*[ \t]\.[ \t]${LABEL}`,
    String.raw`${LOCAL}[ \t]+${ci("(?:at|собака)")}[ \t]+${LABEL}(?:[ \t]+${ci("(?:dot|крапка)")}[ \t]+${LABEL})+`,
  ].join("|"),
  "gu",
);
/** user@host where the host has no dot: the host is a computer, the user an account. */
export const USER_AT_HOST =
  /(?<![\p{L}\p{N}_.%+'-])([\p{L}\p{N}_][\p{L}\p{N}_.-]*)@([\p{L}\p{N}][\p{L}\p{N}_-]*)(?![\p{L}\p{N}_.-])/gu;

export function maskEmails(text: string): string {
  // An address in single quotes keeps its opening quote.
  const token = (match: string) => (match.startsWith("'") ? "'" : "") + placeholder("email");
  return text.replace(SPACED_EMAIL, token).replace(EMAIL, token);
}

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

export const maskDevices = (text: string) => mask(text, DEVICE, "device");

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

/** IPv6, then IPv4 addresses. */
export function maskNetworkAddresses(text: string): string {
  // "050.123.45.67" is a phone number: no address part starts with a zero.
  return mask(maskIpv6(text), IPV4, "address", (m) => PUBLIC_ADDRESSES.has(m) || /^0\d/.test(m));
}

// Street addresses. A number goes with a street word, as "221B Baker Street", "Baker Street 221B",
// "вул. Хрещатик, 22" or "буд. 22, кв. 5" write it; a street named without a number ("Wall
// Street", "on Baker Street") stays, since it points at no one's door.
const HOUSE = String.raw`\d{1,5}[A-Za-zА-Яа-яІіЇїЄє]?(?:[/-]\d{1,4}[A-Za-zА-Яа-яІіЇїЄє]?)?`;
const NAME_PART = String.raw`\p{Lu}[\p{L}'’ʼ-]*\.?`;
// Words in full, then abbreviations, which alone take a dot: "Baker Street." ends a sentence.
const STREET_WORD = String.raw`(?:${ci("street|road|avenue|lane|boulevard")}|Drive|Way|Place|Court|Square|Close|Crescent|Terrace|Highway|Parade|Row|Gardens|(?:St|Rd|Ave|Ln|Blvd|Dr|Pl|Ct|Sq|Hwy)\.?)`;
const FLAT = String.raw`(?:${ci("apt|apartment|flat|suite|unit")}\.?|#)[ \t]?[A-Za-z0-9]{1,5}`;
const UA_STREET = ci(
  String.raw`(?:вул\.|вулиц[яіюе]\p{L}*|просп\.|пр-т|проспект\p{L}*|бульв\.|бульвар\p{L}*|пров\.|провул\p{L}*|пл\.|площ[аіу]|наб\.|набережн\p{L}*|шосе|узвіз|узвоз\p{L}*|ул\.|улиц\p{L}*)`,
);
const UA_HOUSE = String.raw`(?:${ci(String.raw`(?:буд\.|будинок|будинку|д\.)`)}[ \t]?)?${HOUSE}`;
const UA_REST = String.raw`(?:,?[ \t](?:${ci(String.raw`(?:корп\.|корпус)`)})[ \t]?[\p{L}\d]{1,3})?(?:,?[ \t](?:${ci(String.raw`(?:кв\.|квартира|кв)`)})[ \t]?\d{1,4}[\p{L}]?)?`;
const END = String.raw`(?![\p{L}\p{N}])`;
const NO_COUNTED_WORD = String.raw`(?![ \t]+(?!(?:in|and|near|with|at|on|і|й|та|у|в)(?!\p{L}))\p{Ll})`;
const STREET = new RegExp(
  [
    // 221B Baker Street, Flat 3, 12 Oak Road, 10 Downing St, apt 4
    String.raw`(?<![\p{L}\p{N}])(?:${FLAT},?[ \t])?${HOUSE},?[ \t](?:${NAME_PART}[ \t]){1,3}${STREET_WORD}${END}(?:,?[ \t]${FLAT}${END})?`,
    // Baker Street 221B, Shevchenko St. 12
    // (but "Sesame Street 2 times" counts something).
    String.raw`(?<![\p{L}\p{N}])(?:${NAME_PART}[ \t]){1,3}${STREET_WORD},?[ \t](?:${ci("no")}\.?[ \t]?)?${HOUSE}${END}(?:,?[ \t]${FLAT}${END})?${NO_COUNTED_WORD}`,
    // вул. Хрещатик, 22, кв. 5; вулиця Лесі Українки 5; просп. Перемоги, буд. 37
    String.raw`(?<![\p{L}\p{N}])${UA_STREET}[ \t]?(?:(?:\d{1,2}[ \t])?\p{Lu}[\p{L}'’ʼ-]*\.?[ \t]?){1,4},?[ \t]?${UA_HOUSE}${END}${UA_REST}`,
    // буд. 22, кв. 5 and a flat on its own: кв. 5, квартира 12 (not a quarter: "2 кв. 2024")
    String.raw`(?<![\p{L}\p{N}])${ci(String.raw`(?:буд\.|будинок|будинку)`)}[ \t]?${HOUSE}${END}${UA_REST}`,
    String.raw`(?<![\p{L}\p{N}][ \t]?)(?<![\p{L}\p{N}])${ci(String.raw`(?:кв\.|квартира|квартирі)`)}[ \t]?\d{1,4}[\p{L}]?${END}`,
  ].join("|"),
  "gu",
);

export function maskStreets(text: string): string {
  // "2 Google Drive folders" names a product, not a street.
  return mask(text, STREET, "street", (match) =>
    match.split(/[\s,]+/).some((word) => isNotAName(word.replace(/[.,]+$/, ""))),
  );
}
