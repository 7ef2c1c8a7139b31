// Addresses: e-mail, hardware, network and street addresses.
import {
  ci,
  DIGITS,
  holdsAny,
  LETTER_OR_DIGIT,
  lookedFor,
  mask,
  nearTriggers,
  NOT_AFTER_COMMON_LETTER,
  placeholder,
} from "./common";
import { classify, isListedName } from "./people";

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
  ].join("|"),
  "gu",
);
// Written in words: "anna at gmail dot com", «olena собака ukr.net», "olena_k at gmail",
// «olena собака укрнет крапка нет». The domain is spelt with "dot", written with its dots, or
// is a mail service's name.
const AT_WORD = ci("(?:at|собака|собачка|sobaka|sobachka)");
const DOT_WORD = ci("(?:dot|крапка|точка|krapka|tochka)");
const MAIL_SERVICE = ci(
  String.raw`(?:gmail|гмейл\p{L}*|гмайл\p{L}*|джимейл\p{L}*|ukr|укрнет\p{L}*|yahoo|outlook|hotmail|icloud|proton(?:mail)?|i\.ua|meta\.ua)(?:[ \t]+(?:com|net|ua|ком|нет|юа))?`,
);
const WORDED_EMAIL = new RegExp(
  String.raw`(${LOCAL})[ \t]+(${AT_WORD})[ \t]+(?:(${LABEL}(?:[ \t]+${DOT_WORD}[ \t]+${LABEL})+)|${LABEL}(?:\.${LABEL})+|${MAIL_SERVICE})(?![\p{L}\p{N}_])`,
  "gu",
);
// Words that stand before "at" in a sentence without being anyone's mailbox: "look at gmail dot com";
// and the services a handle is on: "Discord @olena.k" is a handle.
const NOT_A_MAILBOX =
  /^(?:look|looked|looking|logged|log|signed|sign|in|on|me|us|it|is|am|are|was|were|be|been|stay|stayed|meet|good|great|bad|home|work|here|there|not|only|just|all|up|out|back|even|also|and|or|but|you|him|her|them|i|we|they|he|she|aim|point|pointed|stare|check|visit|go|went|open|find|found|click|available|registered|hosted|login|account|mail|email|e-mail|discord|telegram|tg|instagram|insta|twitter|x|tiktok|teams|slack|skype|steam|viber|whatsapp|threads|mastodon|github|reddit|twitch|youtube|facebook|fb)$/i;
/** Words that announce an e-mail address a few words before it. */
const MAIL_CUE =
  /(?:e-?mail|mail|пошт|почт|імейл|имейл|емейл|мейл|ящик|write|пиш|напиш|contact|адрес|address)\p{L}*[^.!?\n]{0,30}$/iu;

/**
 * Whether a mailbox written in words is one: after «собака» any Latin name is; after "at" a name
 * spelt with "dot" that is no common word, or one with signs or digits, a listed name, or one
 * that an e-mail was announced with.
 */
function isWordedEmail(local: string, at: string, dotted: string | undefined, before: string): boolean {
  if (NOT_A_MAILBOX.test(local)) return false;
  if (at.toLowerCase() !== "at") return /[A-Za-z0-9]/.test(local);
  // "driver 31.0.101.4502 at 10.0.0.1", "2.5 at 5 GHz": a number is placed, not written to.
  if (!/\p{L}/u.test(local)) return MAIL_CUE.test(before);
  if (dotted !== undefined || /[._\d+-]/.test(local)) return true;
  return isListedName(classify(local)) || MAIL_CUE.test(before);
}
/** user@host where the host has no dot: the host is a computer, the user an account. */
export const USER_AT_HOST =
  /(?<![\p{L}\p{N}_.%+'-])([\p{L}\p{N}_][\p{L}\p{N}_.-]*)@([\p{L}\p{N}][\p{L}\p{N}_-]*)(?![\p{L}\p{N}_.-])/gu;

// Every e-mail address holds one of these.
const EMAIL_TRIGGER = /@|(?:^|[\s[({])(?:at|собак[аи]|собачк[аи]|sobaka|sobachka)(?:$|[\s\])}])/giu;

/**
 * The addresses written in words. A word that is no mailbox does not take the words after it: in
 * "write me at olena dot k at gmail dot com" the address is looked for again from "at".
 */
function maskWordedEmails(text: string, token: (match: string) => string): string {
  let out = "";
  let last = 0;
  WORDED_EMAIL.lastIndex = 0;
  for (let m = WORDED_EMAIL.exec(text); m; m = WORDED_EMAIL.exec(text)) {
    const [match, local = "", at = "", dotted] = m;
    if (isWordedEmail(local, at, dotted, text.slice(Math.max(0, m.index - 40), m.index))) {
      out += text.slice(last, m.index) + token(match);
      last = m.index + match.length;
    } else WORDED_EMAIL.lastIndex = m.index + local.length;
  }
  return last === 0 ? text : out + text.slice(last);
}

export function maskEmails(text: string): string {
  // An address in single quotes keeps its opening quote.
  const token = (match: string) => (match.startsWith("'") ? "'" : "") + placeholder("email");
  return nearTriggers(text, EMAIL_TRIGGER, 160, (part) =>
    maskWordedEmails(part, token)
      // "my telegram is @olena.k" is a handle: a word that is no mailbox stands before the "@".
      .replace(SPACED_EMAIL, (match: string) =>
        NOT_A_MAILBOX.test(/^(\S+)\s+@/.exec(match)?.[1] ?? "") ? match : token(match),
      )
      .replace(EMAIL, token),
  );
}

const HEX2 = "[0-9A-Fa-f]{2}";
// Each form starts with a hexadecimal digit, looked for before what stands behind it.
const DEVICE = new RegExp(
  String.raw`(?=[0-9A-Fa-f])(?:(?<![\p{L}\p{N}_:.\-])(?:` +
    [
      // Six or eight pairs joined by one kind of separator: AA:BB:CC:DD:EE:FF, aa-bb-.., AA BB ..
      String.raw`${HEX2}([:\-. ])(?:${HEX2}\1){4}${HEX2}(?:\1${HEX2}\1${HEX2})?(?![\p{L}\p{N}_]|[:\-.][0-9A-Fa-f])`,
      // Three groups of four: AABB.CCDD.EEFF
      String.raw`[0-9A-Fa-f]{4}([.:\-])[0-9A-Fa-f]{4}\2[0-9A-Fa-f]{4}(?![\p{L}\p{N}_]|[:\-.][0-9A-Fa-f]|::)`,
    ].join("|") +
    // Twelve hexadecimal digits in a row, with letters and digits both.
    String.raw`)|(?<![\p{L}\p{N}_])(?=[0-9A-Fa-f]*[0-9])(?=[0-9A-Fa-f]*[A-Fa-f])[0-9A-Fa-f]{12}(?![\p{L}\p{N}_]))`,
  "gu",
);

// Every form starts a word. Three pairs with one separator start every form of pairs; two words
// that end and start with two letters from a to f ("need face") are common, three such pairs are not.
// The first digit is looked for before what stands behind it: a search that starts with a look
// behind makes it at every place.
const DEVICE_TRIGGER =
  /[0-9A-Fa-f](?<![0-9A-Za-z_].)(?:[0-9A-Fa-f]([:. -])[0-9A-Fa-f]{2}\1[0-9A-Fa-f]{2}|[0-9A-Fa-f]{3}[.:-][0-9A-Fa-f]{4}|[0-9A-Fa-f]{11})/g;
export const maskDevices = (text: string) =>
  nearTriggers(text, DEVICE_TRIGGER, 40, (part) => mask(part, DEVICE, "device"));

const IPV4_TEXT = String.raw`(?:\d{1,3}(?:\.|\[\.\])){3}\d{1,3}`;
const IPV4 = new RegExp(String.raw`(?=\d)(?<![\p{N}.])${IPV4_TEXT}(?![\p{N}]|\.\d)`, "gu");
const IPV4_PART = /^(?:\d{1,3}\.){3}\d{1,3}$/;
/** A run of what an IPv6 address is made of; `isIpv6` decides. */
// It starts at a word's start, or right after a label such as "ipv6:", but not inside "std::string".
// Its first character is looked at before what stands behind it, which costs more to check; the
// run itself only after that: from every character of a long run it would read the run again.
const IPV6_RUN =
  /(?=[0-9A-Fa-f.:[])(?:(?<![\p{L}\p{N}_:.])|(?<=(?<![\p{L}\p{N}_])\p{L}+\d?:))(?=\[?[0-9A-Fa-f.]*:)\[?([0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*)(%[\p{L}\p{N}_.-]+)?\]?/gu;
// Well-known public resolvers and the loopback: the app itself names them, and they say nothing about the user.
const PUBLIC_ADDRESSES = new Set([
  "1.1.1.1",
  "1.0.0.1",
  "8.8.8.8",
  "8.8.4.4",
  "9.9.9.9",
  "149.112.112.112",
  "208.67.222.222",
  "208.67.220.220",
  "94.140.14.14",
  "94.140.15.15",
  "76.76.2.0",
  "76.76.10.0",
  "185.228.168.9",
  "185.228.169.9",
  "127.0.0.1",
  "0.0.0.0",
  "255.255.255.0",
  "255.255.255.255",
  "2606:4700:4700::1111",
  "2606:4700:4700::1001",
  "2001:4860:4860::8888",
  "2001:4860:4860::8844",
  "2620:fe::fe",
  "2620:fe::9",
  "::1",
]);
// A dotted run of four numbers is a version only right after a version's word or "v": "version
// 1.2.3.4", "v1.2.3.4", "driver is 1.0.0.3", «прошивка роутера 1.1.4.2», and the versions listed
// after one ("drivers 1.0.0.1, also 1.0.0.2"). After any other word it is an address.
const VERSION_WORD = String.raw`(?:(?:version|driver|build|firmware|bios|release|update|revision)s?|ver\.?|rev\.?|верс\p{L}*|драйвер\p{L}*|збірк\p{L}*|сборк\p{L}*|прошивк\p{L}*|оновленн\p{L}*|обновлени\p{L}*)`;
const VERSION_BEFORE = new RegExp(
  String.raw`(?:(?<![\p{L}\p{N}_])${VERSION_WORD}(?:[ \t]+(?:of[ \t]+)?(?:(?:the|my)[ \t]+)?(?:router|роутер\p{L}*|модем\p{L}*))?(?:[ \t]*[:=#№—–-][ \t]*|[ \t]+(?:is|was|це|number|no\.|from|з|від)[ \t]+|[ \t]+)(?:0(?:[ \t]*[,/][ \t]*(?:(?:and|or|also|і|та|або|також)[ \t]+)?|[ \t]+(?:and|or|to|і|та|або|до)[ \t]+))*|(?<![\p{L}\p{N}_])v\.?[ \t]?)[\[(]?$`,
  "iu",
);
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

// Every address holds a colon or a dot between digits; a spelled one, hyphens between them.
const NETWORK_TRIGGER = /:|\d(?:\.|\[\.\])\d|\d-\d{1,3}-\d/g;

/** IPv6, then IPv4 addresses, and the host names that spell one. */
export function maskNetworkAddresses(text: string): string {
  return nearTriggers(text, NETWORK_TRIGGER, 80, maskNetworkAddressesIn);
}

// A provider's name for a host holds its address with hyphens, as `tracert` shows it:
// "93-75-12-1.isp.example", "c-73-15-22-1.hsd1.example.net", "ip-10-0-0-5.ec2.internal".
const SPELLED = /(?<![\p{N}]|\d-)(?:\d{1,3}-){3}\d{1,3}(?![\p{N}]|-\d)/gu;
const isByte = (part: string) => Number(part) <= 255 && !/^0\d/.test(part);

/** Whether a spelled address at `offset` is part of a host's name: a name's part stands beside it. */
function inHostName(whole: string, offset: number, length: number): boolean {
  const after = whole.slice(offset + length, offset + length + 2);
  const before = whole.slice(Math.max(0, offset - 2), offset);
  return /^[.-][\p{L}]/u.test(after) || /[\p{L}\p{N}][.-]$/u.test(before);
}

function maskNetworkAddressesIn(text: string): string {
  // "050.123.45.67" is a phone number: no address part starts with a zero.
  const token = placeholder("address");
  const dotted = (text.includes(":") ? maskIpv6(text) : text).replace(
    IPV4,
    (match: string, offset: number, whole: string) => {
      if (PUBLIC_ADDRESSES.has(match) || /^0\d/.test(match)) return match;
      // The versions listed before it stand as one number each.
      const before = whole.slice(Math.max(0, offset - 64), offset).replace(/\d+(?:\.\d+)+/g, "0");
      return VERSION_BEFORE.test(before) ? match : token;
    },
  );
  if (!dotted.includes("-")) return dotted;
  return dotted.replace(SPELLED, (match: string, offset: number, whole: string) =>
    match.split("-").every(isByte) && inHostName(whole, offset, match.length) ? token : match,
  );
}

// Street addresses. A number goes with a street word, as "221B Baker Street", "Baker Street 221B",
// "вул. Хрещатик, 22" or "буд. 22, кв. 5" write it, or with a cue such as "I live at" or «живу на»;
// a street named without a number ("Wall Street", "on Baker Street") stays, since it points at no
// one's door. A unit ("Apt. 5B", «кв. 8»), a city with its state and ZIP code, and a UK postcode go
// with the street.
const HOUSE = String.raw`\d{1,5}[A-Za-zА-Яа-яІіЇїЄє]?(?:[/-]\d{1,4}[A-Za-zА-Яа-яІіЇїЄє]?)?`;
const NAME_PART = String.raw`\p{Lu}[\p{L}'’ʼ-]*\.?`;
// Small words that are no part of a street's name: "3 times on the street" names no street.
const NOT_STREET_NAME = String.raw`(?!(?:the|a|an|on|in|at|to|of|for|from|and|or|my|our|your|his|her|their|this|that|times?|this|is|was|are|i|we|you|it|he|she|they)(?![\p{L}]))`;
const ANY_NAME_PART = String.raw`${NOT_STREET_NAME}[\p{L}][\p{L}'’ʼ-]*\.?`;
// Street words that are no ordinary words, in any case; abbreviations alone take a dot.
const STREET_WORD = String.raw`(?:${ci("street|road|avenue|lane|boulevard|highway")}|${ci("(?:st|rd|ave|ln|blvd|hwy)")}\.?)`;
// Street words that are ordinary words too ("2 Mapped Drive letters"): capitalised only, and not
// followed by a word that they would count.
const OTHER_STREET_WORD = String.raw`(?:Drive|Way|Place|Court|Square|Close|Crescent|Terrace|Parade|Row|Gardens|Park|Circle|Trail|Walk|Grove|Mews|(?:Dr|Pl|Ct|Sq|Cir)\.?)`;
const DIRECTION = String.raw`(?:[ \t](?:N|S|E|W|NE|NW|SE|SW|North|South|East|West)\.?(?![\p{L}\p{N}]))?`;
const UNIT = String.raw`(?:${ci("(?:apt|apartment|flat|suite|ste|unit|room|rm)")}\.?[ \t]?#?|#[ \t]?)[A-Za-z]?\d{1,5}[A-Za-z]?`;
const US_STATE =
  "(?:AL|AK|AZ|AR|CA|CO|CT|DE|DC|FL|GA|HI|ID|IL|IN|IA|KS|KY|LA|ME|MD|MA|MI|MN|MS|MO|MT|NE|NV|NH|NJ|NM|NY|NC|ND|OH|OK|OR|PA|RI|SC|SD|TN|TX|UT|VT|VA|WA|WV|WI|WY)";
const ZIP = String.raw`\d{5}(?:-\d{4})?`;
// A Canadian postal code after its province: "Toronto, ON M5V 3L9".
const CA_PROVINCE = "(?:AB|BC|MB|NB|NL|NS|NT|NU|ON|PE|QC|SK|YT)";
const CA_POSTCODE = String.raw`[A-Z]\d[A-Z][ \t]?\d[A-Z]\d`;
const CA_POSTCODE_ANY_CASE = String.raw`[A-Za-z]\d[A-Za-z][ \t]?\d[A-Za-z]\d`;
// The same after a city, in any case: "Toronto, on m5v 3l9".
const CA_AFTER_CITY = String.raw`${ci(CA_PROVINCE)}[ \t]+${CA_POSTCODE_ANY_CASE}`;
// A UK postcode, but not a size: "M2 2TB" is a drive.
const UK_POSTCODE = String.raw`(?<![\p{L}\p{N}_-])[A-Z]{1,2}\d[A-Z\d]?[ \t]?\d(?![KMGTP]B)[A-Z]{2}(?![\p{L}\p{N}_-])`;
const CITY = String.raw`\p{Lu}[\p{L}.'’-]+(?:[ \t]\p{Lu}[\p{L}.'’-]+){0,2}`;
/** What may follow a street: a unit, a city with a state and ZIP code or a postcode. */
const EN_TAIL = String.raw`(?:,?[ \t]${UNIT}(?![\p{L}\p{N}]))?(?:,?[ \t]${CITY}(?:,?[ \t]${US_STATE}(?:[ \t]${ZIP})?|,?[ \t]${CA_AFTER_CITY}|[ \t]${UK_POSTCODE})(?![\p{L}\p{N}]))?(?:,?[ \t]${UK_POSTCODE})?`;
const END = String.raw`(?![\p{L}\p{N}])`;
const NO_COUNTED_WORD = String.raw`(?![ \t]+(?!(?:in|and|near|with|at|on|apt|flat|suite|unit|і|й|та|у|в)(?!\p{L}))\p{Ll})`;
// A street's word before its name, in Ukrainian, transliterated, and in Polish ("ul. Długa 5 m. 3").
const UA_STREET = ci(
  String.raw`(?:вул\.?|вулиц[яіюе]\p{L}*|просп\.?|пр-т|проспект\p{L}*|бульв\.?|бульвар\p{L}*|пров\.?|провул\p{L}*|пл\.|площ[аіу]|майдан\p{L}*|наб\.|набережн\p{L}*|шосе|узвіз|узвоз\p{L}*|алея|алеї|ул\.|улиц\p{L}*|vul\.?|vulyts\p{L}*|vulits\p{L}*|prosp\.?|prospekt\p{L}*|bulv\.?|bulvar\p{L}*|provul\p{L}*|ploshch\p{L}*|ul\.?|ulic[ay]|al\.|alej[ai]|os\.|osiedl[ae])`,
);
// The same words after a street's name: «Шевченка вулиця 15», «Садова вул., 7».
const UA_STREET_AFTER = ci(
  String.raw`(?:вулиця|вул\.?|проспект|просп\.?|пр-т|бульвар|бульв\.?|провулок|пров\.?|площа|пл\.|шосе|узвіз|набережна|наб\.|улица|ул\.?|vulytsi?a|vulytsya|vul\.?|prospekt|prosp\.?|bulvar|provulok|ploshcha)`,
);
const UA_HOUSE = String.raw`(?:${ci(String.raw`(?:буд\.?|будинок|будинку|д\.|bud\.?|budynok|nr\.?)`)}[ \t]?)?${HOUSE}`;
const UA_REST = String.raw`(?:,?[ \t](?:${ci(String.raw`(?:корп\.?|корпус|korp\.?)`)})[ \t]?[\p{L}\d]{1,3})?(?:,?[ \t]?(?:${ci(String.raw`(?:кв\.?|квартира|квартирі|оф\.?|офіс|kv\.?|kvartyra|m\.|lok\.?|lokal|mieszkanie)`)})[ \t]?\d{1,4}[\p{L}]?)?`;
// A postcode and the city after a street: Polish "00-001 Warszawa", German and Ukrainian "10115 Berlin".
const POSTAL_TAIL = String.raw`(?:,?[ \t](?:\d{2}-\d{3}|${ci("(?:d-)?")}\d{5})[ \t]${CITY}${END})?`;
// The same before the street, as Germans and Poles also write it: "10115 Berlin, Hauptstr. 5".
const POSTAL_HEAD = String.raw`(?:(?:\d{2}-\d{3}|\d{5})[ \t]${CITY},?[ \t])?`;
// A German street: "Hauptstraße 5", "Am Lindenweg 12a", "Berliner Straße 12", "Goethestr. 7".
const DE_STREET = String.raw`(?:(?:Am|An der|Auf der|Im|In der|Alte|Neue)[ \t])?(?:\p{Lu}[\p{L}-]*[ \t])?\p{Lu}[\p{L}-]*${ci("(?:straße|strasse|str\\.|weg|platz|allee|gasse|damm)")}|\p{Lu}[\p{L}-]*[ \t](?:Straße|Strasse|Str\.|Weg|Platz|Allee|Gasse|Damm)`;
// A house number is no amount: "на диску 15 ГБ".
const NOT_AN_AMOUNT = String.raw`(?![ \t]*(?:[%°]|${ci("(?:gb|mb|kb|tb|гб|мб|кб|тб|хв|год|сек|разів|раз|рок\\p{L}*|років|дн\\p{L}*|times|minutes|hours|days|years|fps|hz|гц|мм|см|грн|градус\\p{L}*|хвилин\\p{L}*|секунд\\p{L}*|годин\\p{L}*|метр\\p{L}*|км|людей|осіб|degrees?|meters?|metres?|km|miles?|people|mins?|secs?)")}(?!\p{L})))`;
// Where someone says where they live, the street word may be left out: «живу на Шевченка 15».
const UA_LIVES = ci(
  String.raw`(?:живу|живемо|мешкаю|мешкаємо|проживаю|проживаємо|прописан\p{L}*|адреса(?: доставки| проживання)?|адресу|адресою|доставка|доставте|привезіть|надішліть|приїжджайте|приходьте|zhyvu|zhyvemo|meshkaiu|meshkayu|prozhyvaiu|prozhyvayu|adresa|adresu)`,
);
// One to four words of a street's name, each parted from the next by a blank (or a comma and a
// blank after a city: «Київ, Хрещатик»).
const UA_NAME_WORDS = String.raw`\p{L}[\p{L}'’ʼ-]*\.?(?:,?[ \t]+(?:\d{1,2}[ \t]+)?\p{L}[\p{L}'’ʼ-]*\.?){0,3}`;
// Baker Street 221B, Shevchenko St. 12 (but "Sesame Street 2 times" counts something).
const NAME_FIRST = String.raw`(?:${NAME_PART}[ \t]){1,3}(?:${STREET_WORD}|${OTHER_STREET_WORD}),?[ \t](?:${ci("no")}\.?[ \t]?)?${HOUSE}${END}(?:,?[ \t]${UNIT}${END})?${NO_COUNTED_WORD}`;
// A city with its state and ZIP code.
const CITY_STATE_ZIP = String.raw`${CITY},[ \t]${US_STATE}[ \t]${ZIP}${END}(?!-\d)`;
// No letter or digit stands before any of these: `STREET` looks behind once for them all.
const STREET_SHAPES = [
  // 221B Baker Street, Flat 3, 12 oak road, 10 Downing St, SW1A 2AA
  String.raw`(?:${UNIT},?[ \t])?${HOUSE},?[ \t](?:(?:${ANY_NAME_PART}[ \t]){1,3}${STREET_WORD}|(?:${NAME_PART}[ \t]){1,3}${OTHER_STREET_WORD}${NO_COUNTED_WORD})${DIRECTION}${END}${EN_TAIL}`,
  NAME_FIRST,
  // вул. Хрещатик, 22, кв. 5; вулиця Лесі Українки 5; просп. Перемоги, буд. 37; вул зелена 120 кв 4;
  // ul. Marszałkowska 10/12, 00-001 Warszawa
  String.raw`${POSTAL_HEAD}${UA_STREET}[ \t]?(?:\d{1,2}[ \t]+)?${UA_NAME_WORDS},?[ \t]?${UA_HOUSE}${END}${NOT_AN_AMOUNT}${UA_REST}${POSTAL_TAIL}`,
  // «на Хрещатику 22»: a capitalised Ukrainian name and a house number after «на».
  String.raw`(?<=(?<![\p{L}\p{N}])${ci("(?:на|по)")}[ \t]+)\p{Lu}[\p{Script=Cyrillic}'’ʼ-]+(?:[ \t]\p{Lu}[\p{Script=Cyrillic}'’ʼ-]+)?,?[ \t]${UA_HOUSE}${END}${NOT_AN_AMOUNT}${UA_REST}`,
  // буд. 22, кв. 5 and a flat on its own: кв. 5, квартира 12 (not a quarter: "2 кв. 2024")
  String.raw`${ci(String.raw`(?:буд\.|будинок|будинку)`)}[ \t]?${HOUSE}${END}${UA_REST}`,
  String.raw`(?<![\p{L}\p{N}][ \t]?)${ci(String.raw`(?:кв\.?|квартира|квартирі)`)}[ \t]?\d{1,4}[\p{L}]?${END}(?![.,]\d)`,
  // A unit, a city with its state and ZIP code, or a postcode on their own.
  String.raw`(?:${ci("(?:apt|apartment|flat|suite|ste|unit)")}\.?[ \t]?#?|#)[A-Za-z]?\d{1,5}[A-Za-z]?${END}`,
  CITY_STATE_ZIP,
  String.raw`${CA_PROVINCE}[ \t]+${CA_POSTCODE}${END}`,
  UK_POSTCODE,
];
// Every shape starts with a digit, "#", a capital (any letter but the small Latin and Cyrillic
// ones, here) or the start of a unit's or a street's word in small letters, and no letter or digit
// stands before it. Looking for that start first lets the search pass over every other place at
// the cost of one look.
const STREET_START = String.raw`[\d#A-Z\u0400-\u042f]|[^\0-\x7f\u0430-\u045f]|${ci("(?:apt|apa|fla|sui|ste|uni|roo|rm|вул|пр|бул|пл|май|наб|шос|узв|але|ул|буд|кв|vul|prosp|provul|bulv|plosh|ul\\.|ulic|al\\.|alej|os\\.|osied)")}`;
const streetOf = (shapes: readonly string[]) =>
  new RegExp(String.raw`${NOT_AFTER_COMMON_LETTER}(?=${STREET_START})(?<![\p{L}\p{N}])(?:${shapes.join("|")})`, "gu");
const STREET = streetOf(STREET_SHAPES);
// Two shapes start with capitalised words of any kind, which most stretches are full of, and try
// each one: they are looked for only where the street's word, or the state, stands as they need.
const NAME_FIRST_WORDS = new RegExp(
  String.raw`[ \t](?:${STREET_WORD}|${OTHER_STREET_WORD}),?[ \t]|,[ \t]${US_STATE}[ \t]\d`,
  "u",
);
const STREET_BUT_NAME_FIRST = streetOf(
  STREET_SHAPES.filter((shape) => shape !== NAME_FIRST && shape !== CITY_STATE_ZIP),
);

// Shapes that start at any capital, looked for only where their street word or province is.
const NAME_LED_STREET = new RegExp(
  String.raw`(?=[\d\p{Lu}])(?<![\p{L}\p{N}])(?:` +
    [
      // Шевченка вулиця 15; Лесі Українки бульв., 5; Shevchenka vulytsia 15
      String.raw`(?:\p{Lu}[\p{L}'’ʼ-]+[ \t]){1,3}${UA_STREET_AFTER},?[ \t]${UA_HOUSE}${END}${NOT_AN_AMOUNT}${UA_REST}${POSTAL_TAIL}`,
      // Hauptstraße 5, 10115 Berlin; 10115 Berlin, Hauptstr. 5
      String.raw`${POSTAL_HEAD}(?:${DE_STREET}),?[ \t]${HOUSE}${END}${NOT_AN_AMOUNT}${UA_REST}${POSTAL_TAIL}`,
      // Toronto, ON M5V 3L9
      String.raw`${CITY},?[ \t]${CA_AFTER_CITY}${END}`,
    ].join("|") +
    ")",
  "gu",
);
// Words one of which every such shape holds, in small letters, and a Canadian postcode's shape.
const NAME_LED_WORDS = lookedFor(
  (
    "вулиц вул просп пр-т бульв пров площ пл. шосе узвіз набережн наб. улиц ул. vulyts vul prosp bulv " +
    "provul ploshch straße strasse str. weg platz allee gasse damm"
  ).split(" "),
);
const CA_POSTCODE_SHAPE = new RegExp(CA_POSTCODE_ANY_CASE);

// «живу на Шевченка 15, кв. 8», «адреса: Київ, Хрещатик 22»: the street word left out.
const LIVES_AT = new RegExp(
  String.raw`(?=[жЖмМпПаАдДнНzZmMaA])(?<![\p{L}\p{N}])(${UA_LIVES}(?:[ \t]+${ci("(?:на|по|в|у|за адресою)")})?[ \t]*:?[ \t]*)(?!${ci("(?:на|по|в|у|за)")}[ \t])(${UA_NAME_WORDS},?[ \t]${UA_HOUSE}${END}${NOT_AN_AMOUNT}${UA_REST}${POSTAL_TAIL})`,
  "gu",
);

// A postcode named by its label: "my postal code is M5V 3L9", «індекс 01001», "PLZ: 10115".
const POSTCODE_IS = new RegExp(
  String.raw`(?<![\p{L}\p{N}])(${ci(String.raw`(?:postal code|post code|postcode|zip(?: code)?|поштовий індекс|індекс|индекс|kod pocztowy|plz)`)}(?:[ \t]+${ci("(?:is|це|є)")})?[ \t]*[:—–-]?[ \t]*)(${CA_POSTCODE_ANY_CASE}|[A-Za-z]{1,2}\d[A-Za-z\d]?[ \t]?\d[A-Za-z]{2}|\d{5}(?:-\d{4})?|\d{2}-\d{3})${END}`,
  "gu",
);
/** Words one of which every label of `POSTCODE_IS` holds. */
const POSTCODE_WORDS = lookedFor(["post", "zip", "індекс", "индекс", "poczt", "plz"]);

// "I live at 2200 Broadway", "my address is 15 maple, apt 4": after such a cue a house number and the
// name after it are a street's, street word or not. Without a cue "2200 errors" counts something.
// The street words that are ordinary words too, in any case once a cue has been given.
const OTHER_STREET_WORD_SMALL =
  "(?:drive|way|place|court|square|close|crescent|terrace|parade|row|gardens|park|circle|trail|walk|grove|mews)";
const EN_LIVES = ci(
  String.raw`(?:(?:live|lives|living|reside|resides|residing)[ \t]+(?:at|on)|(?:my|our|his|her|their|home|street|postal|mailing|shipping|delivery|billing)[ \t]+address(?:[ \t]+is|[ \t]*:)|(?<![\p{L}\p{N}][ \t]*)address[ \t]*:)`,
);
const UNIT_WORD = ci(String.raw`(?:apt|apartment|flat|suite|ste|unit|room|rm)\.?(?:[ \t]|#|\d)`);
const EN_LIVES_AT = new RegExp(
  String.raw`(?=${ci("(?:liv|res|my|our|his|her|the|hom|str|pos|mai|shi|del|bil|add)")})(?<![\p{L}\p{N}])(${EN_LIVES}[ \t]*)(${HOUSE}${NOT_AN_AMOUNT},?[ \t]${ANY_NAME_PART}(?:[ \t](?!${UNIT_WORD})${NAME_PART}){0,2}(?:[ \t]${ci(OTHER_STREET_WORD_SMALL)})?${DIRECTION}${END}${EN_TAIL})`,
  "gu",
);
// (Both look for the first letters of their cues before they look behind them.)
// A unit named by its word and "is", a colon or «№»: "my flat is 4b", "the apartment number is 12",
// «номер квартири 12», «квартира № 8». Not a count: "the flat is 2 minutes away".
const UNIT_IS = new RegExp(
  String.raw`(?=${ci("(?:ap|fl|su|un|но|кв)")})(?<![\p{L}\p{N}])(${ci(String.raw`(?:apt\.?|apartment|flat|suite|unit)(?:(?:[ \t]+(?:number|no\.?))?(?:[ \t]+(?:is|was)[ \t]+|[ \t]*[:=—–][ \t]*)|[ \t]+(?:number|no\.?)[ \t]*)|(?:номер[ \t]+квартири|(?:квартира|квартири|квартирі|кв\.?)[ \t]*(?:№|номер|—|–|:|це))[ \t]*`)})(#?[A-Za-z]?\d{1,5}[\p{L}]?)${END}(?![.,]\d)${NOT_AN_AMOUNT}(?![ \t]+(?!${ci("(?:and|but|or|so|in|on|at|of|near|with|і|й|та|у|в|на|але)")}(?!\p{L}))\p{Ll})`,
  "gu",
);

// Words that make a "Drive" or a "Way" a product: "2 Google Drive folders", "3 Network Drives".
const PRODUCT =
  /^(?:google|microsoft|onedrive|one|network|mapped|shared|local|usb|external|cloud|icloud|dropbox|steam|xbox|windows|apple|system|hard|flash|pen|thumb|c|d|e)$/i;

export function maskStreets(text: string): string {
  const token = placeholder("street");
  // Every address holds a digit. "2 Google Drive folders" names a product, not a street.
  const keepCue = (_match: string, cue: string) => cue + token;
  return nearTriggers(text, DIGITS, 100, (part) => {
    // Most stretches hold none of the words that the rules after a street's shape need.
    const lower = part.toLowerCase();
    const named =
      holdsAny(lower, NAME_LED_WORDS) || CA_POSTCODE_SHAPE.test(part) ? mask(part, NAME_LED_STREET, "street") : part;
    const lived = holdsAny(lower, LIVES_WORDS) ? named.replace(LIVES_AT, keepCue) : named;
    let out = mask(lived, NAME_FIRST_WORDS.test(lived) ? STREET : STREET_BUT_NAME_FIRST, "street", (match) =>
      match.split(/[\s,]+/).some((word) => PRODUCT.test(word.replace(/[.,]+$/, ""))),
    );
    if (holdsAny(lower, EN_LIVES_WORDS)) out = out.replace(EN_LIVES_AT, keepCue);
    if (holdsAny(lower, POSTCODE_WORDS)) out = out.replace(POSTCODE_IS, keepCue);
    return holdsAny(lower, UNIT_IS_WORDS) ? out.replace(UNIT_IS, keepCue) : out;
  });
}

/** What every cue of `LIVES_AT` starts with, in small letters. */
const LIVES_WORDS = lookedFor(
  (
    "живу живемо мешка прожива прописан адрес доставк доставте привезіть надішліть приїжджайте приходьте " +
    "zhyv meshka prozhyv adres"
  ).split(" "),
);
/** Words one of which every cue of `EN_LIVES_AT` holds. */
const EN_LIVES_WORDS = lookedFor(["liv", "resid", "address"]);
/** Words one of which every cue of `UNIT_IS` holds. */
const UNIT_IS_WORDS = lookedFor(["apt", "apartment", "flat", "suite", "unit", "номер", "кв"]);
