// Values that a label names: "password: hunter2", "Computer name is OLENA-PC", "пароль від вайфаю
// qwerty2024", "ім'я користувача — olena".
import {
  ci,
  holdsAny,
  isNotAName,
  lookedFor,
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
// Every case of «пароль» and «логін», the short forms and slang people write («пас», "pw"), the
// Russian and transliterated spellings, and what routers and `netsh` print ("Key Content"). In a
// config's <add key="…" value="…"/> the key names the setting; the value is read in secrets.ts.
const PASSWORD_LABELS = String.raw`парол\p{L}*(?:[ \t][\p{L}'’ʼ-]+){1,2}(?=[ \t.]*:)|passwords?|passwd|passwrd|passcode|passphrase|pass|pw|pwd|psw|pswrd|p\/w|pword|pswd|PIN(?:[ -]?code| number)?|PIN-код\p{L}*|пін(?:-?код\p{L}*)?|пин(?:-?код\p{L}*)?|парол(?:ь|я|ю|ем|і|ів|ями|ях|и|ей)|пасс?|пасс?ворд\p{L}*|parol(?:['’ʼ]|ia|ya|iu|yu|em|i)?|pasvord|key content|вміст ключа|содержимое ключа|(?:wpa[23]?[ -]?)?pre-?shared key|(?:(?:wi-?fi|wireless|network|security|wpa2?|wpa\/wpa2|router|admin|account|e-?mail)[ \t]){1,2}(?:password|passphrase|key)|(?<!-)psk(?: password| key)?|wireless (?:password|key)|код(?:у|ом)? доступу|ключ(?:а|ем)? (?:безпеки(?: мережі)?|безопасности(?: сети)?|мережі|сети)|security key|network key|WPA[23]? key|Wi-?Fi (?:key|pass|code)|access code|door code|CVV2?|CVC2?|CVV-код|(?:the |my |wi-?fi |network )key|(?<!windows |win |fn |enter |esc )key(?=\s*[:=]|\s+["'«“])(?![ \t]*=[ \t]*["'][^"'<>\n]{0,64}["'][ \t]+value[ \t]*=)`;
/** Words in small letters one of which every password label holds. */
const PASSWORD_WORDS = [
  "pass",
  "pw",
  "p/w",
  "psw",
  "pswd",
  "pin",
  "пін",
  "пин",
  "парол",
  "пас",
  "parol",
  "pasv",
  "код",
  "ключ",
  "key",
  "psk",
  "code",
  "cvv",
  "cvc",
];
// Codes that open something once or unlock it: "the unlock code is 7733", "code from the SMS
// 482913", «код з смс», «код подтверждения». Each value holds a digit.
const CODE_LABELS = String.raw`(?:(?:unlock(?:ing)?|sms|text|verification|verify|confirmation|one[- ]?time|2fa|two-factor|mfa|otp|login|sign-in|security|recovery|backup|alarm|gate|puk2?|sim(?: card)?|phone|screen|auth(?:entication|enticator)?)[ -]?(?:code|pin)|OTP|PUK2?|code (?:from|in) (?:the |an? |my )?(?:sms|text|message|e-?mail|app|authenticator)|(?:sent|texted|gave|got|received|get)(?: me| us)? (?:a |the |this |that )?code|(?:смс|sms)[ -]?код\p{L}*|код\p{L}{0,2} (?:з|із|зі|из|с|в|у|iz|z) (?:смс|sms|есемес\p{L}*|повідомлен\p{L}*|сообщени\p{L}*|листа|письма)|код\p{L}{0,2} (?:підтвердження|подтверждения|розблокування|разблокировки|розблокировки|безпеки|для входу|входу|верифікації|верификации)|одноразов\p{L}* код\p{L}*|kod (?:z|iz) sms|kod pidtverdzhennia|kod rozblokuvannia|pin[ -]?kod)(?: (?:телефону|телефона|екрана|екрану|картки|карти|карты|сім-?карти|сим-?карты|phone|card|sim))?`;
const CODE_WORDS = ["code", "otp", "puk", "код", "kod"];
// Tokens that sign a request in: "Bearer eyJ…", "api key: sk-…", «токен …».
const TOKEN_LABELS = String.raw`bearer|(?:api|access|auth|refresh|secret|session|bot)[ _-]?(?:key|token)|apikey|tokens?|токен\p{L}*|client[ _-]secret|secret key`;
const TOKEN_WORDS = ["bearer", "key", "token", "токен", "secret"];
// A serial number's labels, and what it is the serial number of: "serial number of my laptop",
// «серійний номер ноутбука», «с/н».
const SERIAL_OF = String.raw`(?: of (?:my |the |this |your )?(?:laptop|pc|computer|notebook|disk|drive|ssd|phone|printer|device|router|monitor|tv)| (?:ноутбука|ноута|компа|комп${"['’ʼ]"}ютера|пк|диска|телефону|телефона|принтера|пристрою|роутера|монітора))?`;
const SERIAL_LABELS = String.raw`(?:serial(?: number| no\.?)?(?: ?#)?|S\/N|SN|s\.n\.|service tag|с\/н|с\.н\.|серійник\p{L}*|серийник\p{L}*|серійн\p{L}* номер\p{L}*|серийн\p{L}* номер\p{L}*|seri[iy]n[yi]k|seri[iy]n[yi]{1,2} nomer)${SERIAL_OF}`;
/** Labels whose value may stand after a bare blank when it is no word: "pin 4321", "pass Qwerty1". */
const LOGIN_LABELS = String.raw`login|log-in|user ?name|user ?id|account name|логін(?:а|у|ом|і|и|ів)?|логин(?:а|у|ом|е|ы)?|ім${APOS}я користувача|обліков(?:ий|ого|ому|им) запис(?:у|ом)?`;
const NETWORK_LABELS = String.raw`SSID(?: name)?|Wi-?Fi name|network name|(?:wi-?fi|network)\s*:\s*name|назв(?:а|и|у|і|ою) (?:мережі|Wi-?Fi|вайфаю|вай-фаю)|мереж(?:а|і|у|ею) (?:називається|зветься)`;
/** "the wifi is HomeNet": the network's name only after "is" or a colon, and written as a name. */
const NETWORK_IS = String.raw`(?:my |the |home )?(?:wi-?fi|network|мережа|вайфай)`;

/** How a value is told apart from the words that only talk about it. */
type Accept = (separator: string, value: string, cyrillicText: boolean) => boolean;

// Each: what the value is, the labels, words in small letters one of which every label holds (a
// quick look for them spares the search for the labels in most texts), the value's form, and how a
// value is accepted.
const LABELS: readonly [Kind, string, readonly string[], string, Accept][] = [
  ["password", PASSWORD_LABELS, PASSWORD_WORDS, String.raw`\S+`, isSecretValue],
  [
    "password",
    CODE_LABELS,
    CODE_WORDS,
    String.raw`\d{2,4}(?:[ -]\d{2,4}){1,3}(?![\p{N}])|[^\s,;]+`,
    // Codes of four digits or more; "code 19" in Device Manager is an error's.
    (sep, value, cyr) => /(?:\d\D?){4}/.test(value) && isSecretValue(sep, value, cyr),
  ],
  [
    "password",
    TOKEN_LABELS,
    TOKEN_WORDS,
    String.raw`[^\s,;]+`,
    (sep, value, cyr) => isSecretValue(sep, value, cyr) || isToken(value),
  ],
  [
    "code",
    String.raw`${SERIAL_LABELS}|IMEI|passport(?: number| no\.?)?|паспорт|product key|licen[cs]e key|activation key|ключ (?:продукту|активації)|ліцензійн(?:ий|ого) ключ`,
    [
      "serial",
      "s/n",
      "sn",
      "s.n",
      "service tag",
      "imei",
      "passport",
      "паспорт",
      "с/н",
      "с.н",
      "серій",
      "серий",
      "seri",
      "key",
      "ключ",
    ],
    String.raw`[^\s,;]+`,
    (sep, value) => isLabelValue(sep, value, false) || isBareCode(sep, value),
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
    (sep, value, cyr) => isSecretValue(sep, value, cyr) || /[._@]/.test(value),
  ],
  [
    "name",
    // "my nick in Fortnite is …", "Steam name: …", "PSN ID …".
    String.raw`(?:gamer ?tag|nick ?name|нік(?:нейм)?\p{L}{0,2}|ник(?:нейм)?\p{L}{0,2}|геймертег\p{L}{0,2}|(?:steam|xbox|psn|playstation|epic(?: games)?|battle\.?net|origin|ubisoft|riot|minecraft|roblox|discord|twitch|nintendo|skype)(?: network)? ?(?:name|id|nick(?:name)?|user ?name|tag))(?:[ \t]+(?:in|on|for|у|в|на)[ \t]+\p{Lu}[\p{L}\p{N}]*(?:(?![ \t](?:is|was)(?![\p{L}]))[ \t]\p{Lu}[\p{L}\p{N}]*)?)?`,
    (
      "gamer nick нік ник геймер steam xbox psn playstation epic battle origin ubisoft riot minecraft roblox " +
      "discord twitch nintendo skype"
    ).split(" "),
    String.raw`[^\s,;]+`,
    // After a bare blank only a gamer's name: "gamertag ZoreslavX", not "gamertag settings".
    (sep, value, cyr) => isSecretValue(sep, value, cyr) || isLabelValue(sep, value, /[\p{Lu}\d_.]/u.test(value)),
  ],
  [
    // "nick" alone is also the word: "the nick is taken". A handle's shape, or a colon, tells.
    "name",
    String.raw`nick(?:[ \t]+(?:in|on|for)[ \t]+\p{Lu}[\p{L}\p{N}]*(?:(?![ \t](?:is|was)(?![\p{L}]))[ \t]\p{Lu}[\p{L}\p{N}]*)?)?`,
    ["nick"],
    String.raw`[^\s,;]+`,
    (sep, value) => isLabelValue(sep, value, false) && (/[:=]/.test(sep) || /[\p{Lu}\d_.]/u.test(value)),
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
      !STATUS.test(value) &&
      !isNotAName(value) &&
      // "WIFI:T:WPA;…" is a QR string's field, its name and password masked on their own.
      !/^\p{L}{1,3}:/u.test(value) &&
      // "the wifi is slow" is no network's name; "the wifi is HomeNet" is.
      (/[:=]/.test(sep) || /[A-Z0-9_-]/.test(value) || /\p{Lu}/u.test(value)),
  ],
  [
    "name",
    String.raw`my name(?:${APOS}s)?|(?:full|first|last) name|surname|registered owner|моє ім${APOS}я|прізвище|ПІБ|зареєстрований власник|зарегистрированный владелец`,
    ["name", "моє ім", "прізвище", "піб", "owner", "власник", "владелец"],
    WORDS,
    (sep, value) => isLabelValue(sep, value, false),
  ],
  [
    // An account's, a device's or a subscription's owner on a settings page: "Owner: Olena K".
    // A file's owner is an account ("Owner: BUILTIN\Administrators") and stays for the accounts rule.
    "name",
    String.raw`(?:device |account |pc |computer |subscription )?owner|account holder|власник(?:ка)?(?: акаунта| пристрою)?|владел(?:ец|ица)|контактна особа|contact person`,
    ["owner", "holder", "власни", "владел", "особа", "contact"],
    String.raw`${WORDS}(?![\p{L}\p{N}_\\])`,
    (sep, value) => /[:=]/.test(sep) && !STATUS.test(value) && !isNotAName(value) && !BUILT_IN_GROUP.test(value),
  ],
  [
    "name",
    String.raw`мене (?:звати|звуть)`,
    ["мене зва", "мене зву"],
    WORDS,
    (sep, value) => isLabelValue(sep, value, true),
  ],
];
/** Windows' own accounts and groups that own files. */
const BUILT_IN_GROUP = /^(?:administrators?|users|system|trustedinstaller|everyone|адміністратори|администраторы)$/i;

// Between a label and its value: a colon or "=" (after the dots that tools line their labels up
// with), "is" or "'s", a dash, «це», «такий:», or a bare blank. A value stands on the label's
// line, or alone on the next one: a label of a pasted list never takes the next label's line.
const SEPARATOR = String.raw`([ \t]*(?:\.[ \t]*)*[:=][ \t]*(?:\r?\n[ \t]*(?=[^\s]+[ \t]*(?:\r?\n|$)))?|['’][sS][ \t]+|[ \t]+(?:${ci("is set to|is now|is|was|are")}|(?:${ci("такий|таке|така|наступний|ось")})(?:[ \t]*:)?|це|є|—|–|-|${ci("is called|is named|called|named|називається|зветься|to|на")})(?:[ \t]+${ci("(?:слово|word)")})?[ \t]+|[ \t]*[—–][ \t]*|[ \t]+)`;
export const LABELLED = LABELS.map(
  ([kind, label, keywords, value, accept]) =>
    [
      kind,
      // Found with `matchesAfter(..., WORD_CHAR)`.
      new RegExp(String.raw`(?:${ci(label)})${SEPARATOR}(${QUOTED}|${value})`, "gu"),
      accept,
      // Words in small letters one of which a text holds where it may hold the label.
      lookedFor(keywords),
    ] as const,
);

// Words that follow a label without being its value: "the password is wrong", "PIN doesn't work",
// "the password for the router is on the sticker".
const NOT_A_VALUE =
  /^(?:code|kod|код|number|номер|wrong|incorrect|correct|right|invalid|not|no|too|the|a|an|my|your|his|her|our|their|me|it|is|was|and|or|but|doesn't|does|didn't|isn't|wasn't|won't|can't|don't|changed|expired|lost|forgotten|forgot|required|needed|field|screen|window|page|box|prompt|again|works?|working|on|in|at|to|for|from|of|with|by|under|written|printed|same|different|set|saved|stored|empty|blank|unknown|standard|default|here|there|somewhere|like|that|this|these|what|which|fine|ok|okay|slow|down|off|broken|weak|strong|long|short|blocked|locked|disabled|enabled|reset|manager|protected|hidden|visible|invalid|please|це|є|it's|невірний|неправильний|правильний|не|ні|змінено|забув|забула|вікно|поле|знову|на|в|у|під|від|до|для|з|із|і|й|та|але|що|який|яка|яке|якого|такий|той|самий|стандартний|записаний|написаний|вже|теж|також|його|її|їх|мій|моя|мого|моєї|ваш|ваша|повільний|повільна|слабкий|не працює|працює|зник|зникла|зникає)$/i;

// What a tool shows in place of a secret: "Security key : Present", «Ключ безпеки : Присутній».
const STATUS =
  /^\(?(?:present|absent|yes|no|none|n\/a|not|null|hidden|shown|set|unset|enabled|disabled|on|off|required|optional|unknown|empty|connected|disconnected|active|inactive|private|public|підключен\p{L}*|відключен\p{L}*|подключен\p{L}*|отключен\p{L}*|активн\p{L}*|неактивн\p{L}*|приватн\p{L}*|публічн\p{L}*|частн\p{L}*|общедоступн\p{L}*|присутн\p{L}*|відсутн\p{L}*|присутств\p{L}*|отсутств\p{L}*|так|ні|да|нет|немає|нема|приховано|скрыт\p{L}*|увімкнен\p{L}*|вимкнен\p{L}*|включен\p{L}*|выключен\p{L}*|задано|не)\)?$/iu;

/** A word that says what a thing does or how it is: "the PIN is greyed out", "is asking". */
const SAYS_HOW =
  /^[a-z]{2,}(?:ed|ing)$|^(?:grey|gray|missing|unavailable|available|same|ok|fine|new|old|case|always|never|still|now|also|really|definitely|probably|just|only|already|being|set|saved)$/;

/**
 * Whether what follows a label is its value: after a colon always; after "is" unless it is a word
 * such as "wrong"; after a bare blank only when it has a digit or quotes, or the label asks for none.
 */
export function isLabelValue(separator: string, value: string, bare: boolean): boolean {
  if (STATUS.test(value)) return false;
  if (/[:=]/.test(separator)) return true;
  if (NOT_A_VALUE.test(value) || SAYS_HOW.test(value)) return false;
  return bare || separator.trim() !== "" || /[0-9"'«“]/.test(value);
}

/** A secret right after its label with no "is": it has a digit or a sign, or is Latin amid Ukrainian. */
function isBareSecret(separator: string, value: string, cyrillicText: boolean): boolean {
  if (separator.trim() !== "" || NOT_A_VALUE.test(value) || STATUS.test(value) || WHAT_IT_OPENS.test(value))
    return false;
  if (/[0-9!@#$%^&*_+=~|<>?]/.test(value) || /^["'«“]/.test(value)) return /\p{L}|\d{3}/u.test(value);
  return cyrillicText && /^[A-Za-z][A-Za-z.-]*$/.test(value);
}

/** A secret's value: after a separator as any label's, or after a bare blank when it looks like one. */
function isSecretValue(separator: string, value: string, cyrillicText: boolean): boolean {
  return isLabelValue(separator, value, false) || isBareSecret(separator, value, cyrillicText);
}

/** A serial number after a bare blank: letters and digits, or capitals alone ("S/N PF1ABCDE"). */
function isBareCode(separator: string, value: string): boolean {
  return separator.trim() === "" && /^[A-Z0-9][A-Z0-9-]{5,}$/.test(value) && !NOT_A_VALUE.test(value);
}

/** A token as services issue them: long, of letters with digits, mixed case or signs. */
const isToken = (value: string) =>
  /^[A-Za-z0-9._~+/=-]{16,}$/.test(value) && /\d|[a-z].*[A-Z]|[A-Z].*[a-z]|[._~+/=-]/.test(value);

// What is kept after a value: the punctuation that ends the clause.
const TRAILING = /[.,;:!?)\]}»”]+$/;

export function maskLabelled(text: string): string {
  let out = text;
  // Read only for a label's value.
  let cyrillicText: boolean | undefined;
  let lower = lowerCase(text);
  for (const [kind, pattern, accept, mayHold] of LABELLED) {
    if (!holdsAny(lower, mayHold)) continue;
    const token = placeholder(kind);
    const next = replaceAfter(out, pattern, WORD_CHAR, ([match, separator = "", value = ""]) => {
      if (value.includes("\ue000") || /[\ue000-\ue0ff]/.test(value)) return match;
      const quoted = /^["'«“]/.test(value);
      const kept = quoted ? "" : (TRAILING.exec(value)?.[0] ?? "");
      const bare = value.slice(0, value.length - kept.length);
      // "changed the password to X", «пароль на X»: only a value that is no word counts.
      const sep = /^\s+(?:to|на)\s+$/i.test(separator) ? " " : separator;
      if (bare === "" || !accept(sep, bare, (cyrillicText ??= CYRILLIC.test(text)))) return match;
      return match.slice(0, match.length - value.length) + token + kept;
    });
    if (next !== out) lower = next.toLowerCase();
    out = next;
  }
  return out;
}

/** What a password opens, never the password itself: "пароль від роутера Wi-Fi qwerty1". */
const WHAT_IT_OPENS_WORDS = ci(
  String.raw`(?:wi-?fi|wifi|вай-?фа\p{L}*|vai-?fa\p{L}*|vay-?fa\p{L}*|router\p{L}*|роутер\p{L}*|модем\p{L}*|modem\p{L}*|e-?mail|пошт\p{L}*|почт\p{L}*|poshty|мейл\p{L}*|гмейл\p{L}*|gmail|google|googla|гугл\p{L}*|account|акк?аунт\p{L}*|akk?aunt\p{L}*|облік\p{L}*|мереж\p{L}*|network|windows|віндовс\p{L}*|комп['’ʼ]ютер\p{L}*|компа|компу|kompa|ноут\p{L}*|nout\p{L}*|телефон\p{L}*|telefon\p{L}*|phone|laptop|computer|pc|facebook|фейсбук\p{L}*|instagram|insta|інст\p{L}*|инст\p{L}*|steam|стім\p{L}*|стим\p{L}*|netflix|нетфлікс\p{L}*|telegram|телеграм\p{L}*|viber|вайбер\p{L}*|дії|дія|дію|приват\p{L}*|privat\p{L}*|моно\p{L}*|банк\p{L}*|bank\p{L}*|госуслуг\p{L}*|сайт\p{L}*|site|ютуб\p{L}*|youtube|microsoft|майкрософт\p{L}*|outlook|icloud|apple|zoom|зум\p{L}*|skype|скайп\p{L}*|tiktok|тікток\p{L}*|ukr\.net|укрнет\p{L}*)`,
);
const WHAT_IT_OPENS = new RegExp(`^${WHAT_IT_OPENS_WORDS}$`, "u");

// A secret on a line of a tool's or a router page's output: "    Key Content            : sunflower",
// "Pre-shared key : sun flower", "Network Key (Passphrase): x", «Вміст ключа   : x». The value is
// the rest of the line; a status in its place ("Security key : Present") stays.
const LINE_LABELS = ci(
  String.raw`key content|вміст ключа|содержимое ключа|(?:(?:wpa[23]?(?:[ -]psk)?|wpa\/wpa2|wep|wireless|wi-?fi|network|security|admin(?:istrator)?|router|recovery|bitlocker recovery|encryption)[ -]){0,2}(?:pre-?shared key|pass ?phrase|password|passwd|key|psk(?: password| key)?)|pre-?shared key|psk|pin|пароль(?: (?:бездротової|беспроводной|мережі|сети|wi-?fi|адміністратора|администратора|роутера)){0,2}|ключ(?: (?:безпеки|безопасности|бездротової|беспроводной|мережі|сети|wpa2?|шифрування|шифрования)){0,2}`,
);
const LABEL_LINE = new RegExp(
  String.raw`(?<=^|\n)([ \t]*(?:${LINE_LABELS})(?:[ \t]*\([^)\n]{1,30}\))?)([ \t]*(?:\.[ \t]*)*[:=][ \t]*|\t[ \t]*|[ \t]{2,})([^\n]*?)(?=[ \t]*(?:\r?\n|$))`,
  "gu",
);
const LINE_WORDS = lookedFor(["key", "ключ", "pass", "парол", "pin", "psk"]);

export function maskLabelLines(text: string): string {
  if (!holdsAny(lowerCase(text), LINE_WORDS) || !/\t| {2}| :|\(|\. ?\./.test(text)) return text;
  return text.replace(LABEL_LINE, (match, label: string, separator: string, value: string) => {
    // Laid out as a tool lays it out: blanks or dots before the colon, a tab, a column of blanks, or
    // a note in brackets after the label. "Password: x and y" is a sentence, left to the labels.
    const laidOut = /[ \t.][:=]|\t|^[ \t]{2,}|[ \t]{2}/.test(separator) || label.trimEnd().endsWith(")");
    const first = value.split(/[ \t]/)[0] ?? "";
    if (!laidOut || value === "" || STATUS.test(first.replace(/[()]/g, ""))) return match;
    return label + separator + placeholder("password");
  });
}

// "password for X is Y", "пароль від вайфаю qwerty2024", «пароль от вайфая …», «логін у Гуглі …»:
// a password or a login named by what it opens. "код" is a password only for what it opens: "код
// від домофона", not "код на екрані".
const OF_LABEL = ci(
  String.raw`passwords?|passcode|pass|pw|парол\p{L}*|пасс?|пін(?:-?код)?|пин(?:-?код)?|parol['’ʼ]?|login|логін\p{L}*|логин\p{L}*|username|gamertag|nickname|нік(?:нейм)?\p{L}{0,2}|ник(?:нейм)?\p{L}{0,2}`,
);
const LOGIN_WORD = /^(?:login|логін|логин|username|gamertag|nickname|нік|ник)/i;
// Found with `matchesAfter(..., WORD_CHAR)`.
const PASSWORD_OF = new RegExp(
  String.raw`(?:(?:PIN|${OF_LABEL})[ \t]+(?:${ci("for|to|of|on|at|in|від|до|для|на|от|к|ко|из|з|у|в|vid|do|dlia|dlya|na|ot|v|u|k")}(?=[ \t])|(?=${WHAT_IT_OPENS_WORDS}(?![\p{L}\p{N}_])))|${ci("(?:код|code|kod)")}[ \t]+(?:${ci("від|до|для|for|to|от|к|vid|do")}))[ \t]*`,
  "gu",
);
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
function isBarePassword(value: string, cyrillic: boolean, login = false): boolean {
  if (value === "" || value.length > 64 || NOT_A_VALUE.test(value) || WHAT_IT_OPENS.test(value)) return false;
  if (NOT_SECRET.test(value)) return false;
  if (/^["'«“]/.test(value) || /[0-9!@#$%^&*_+=~|<>?/\\]/.test(value)) return true;
  // "пін-код Windows Hello": a product's word is no password.
  if (isNotAName(value)) return false;
  // A login is written with dots too: "olena.k".
  if (login && /^[A-Za-z][A-Za-z0-9]*(?:[._-][A-Za-z0-9]+)+$/.test(value)) return true;
  return cyrillic && /^[A-Za-z]+$/.test(value);
}

/** How the sentence around a label is written, which tells a password from the words around it. */
const enum Script {
  Latin,
  Cyrillic,
  /** Ukrainian in Latin letters ("parol vid wifi …"): any word may be Ukrainian, so only the first. */
  Transliterated,
}
// Words of transliterated Ukrainian that follow what a password opens without being one.
const TRANSLIT_WORD =
  /^(?:ne|ni|nie|tse|ce|ye|je|ie|vzhe|shche|tezh|takozh|ale|i|ta|a|y|ya|ia|mii|miy|moi|moia|moya|moho|mogo|yakyi|yakyj|takyi|takyj|zabuv|zabula|pidkhodyt|pidhodyt|pratsiuie|pratsyuye|nema|nemaie|nemaye|staryi|novyi|standartnyi|tochno|nu|bo|shcho|scho|koly|yak|de|tam|tut|na|v|u|z|iz|do|vid|dlia|dlya|tak|ot)$/i;
// Words that say whose the thing is: "пароль від мого вайфаю".
const WHOSE =
  /^(?:my|the|our|your|his|her|their|мого|моєї|мій|моя|моє|мої|нашого|нашої|свого|своєї|моего|моей|мой|его|її|його|moho|mogo|moiei|moyei|nashoho)$/i;

/** Where the password after "password for" starts and ends in `rest`, if one is written there. */
function passwordIn(rest: string, script: Script, login: boolean): [number, number] | null {
  const stated = STATED.exec(rest);
  if (stated) {
    const value = stated[3] ?? "";
    if (!NOT_A_VALUE.test(value) && !NOT_SECRET.test(value) && !STATUS.test(value)) {
      const start = (stated[1] ?? "").length + (stated[2] ?? "").length;
      return [start, start + value.length];
    }
  }
  // Without a separator: the word after the first one, two or three words that say what it opens.
  // The first four words are all that is read.
  const words: RegExpExecArray[] = [];
  const head = rest.slice(0, 160);
  NON_BLANKS.lastIndex = 0;
  for (let m = NON_BLANKS.exec(head); m && words.length < 4; m = NON_BLANKS.exec(head)) words.push(m);
  for (let k = 1; k <= 3 && k < words.length; k += 1) {
    const gap = rest.slice((words[k - 1]?.index ?? 0) + (words[k - 1]?.[0].length ?? 0), words[k]?.index);
    if (!/^[ \t]+$/.test(gap)) return null;
    const word = words[k] as RegExpExecArray;
    const value = word[0].replace(/[.,;!?]+$/, "");
    if (script === Script.Transliterated) {
      if (WHAT_IT_OPENS.test(value) || WHOSE.test(value)) continue;
      if (TRANSLIT_WORD.test(value)) return null;
    }
    if (isBarePassword(value, script !== Script.Latin, login)) return [word.index, word.index + value.length];
    if (script === Script.Transliterated) return null;
  }
  return null;
}

const NON_BLANKS = /[^\s]+/g;

// Prepositions and labels that only transliterated Ukrainian writes.
const TRANSLIT_LABEL = /^parol|\s(?:vid|dlia|dlya|ot|u|v|k)\s*$/i;

export function maskPasswordPhrases(text: string): string {
  // Every such phrase holds a password label's or a login's word.
  if (!holdsAny(lowerCase(text), MAY_HOLD_PASSWORD_OF)) return text;
  let out = "";
  let last = 0;
  for (const m of matchesAfter(text, PASSWORD_OF, WORD_CHAR)) {
    const from = m.index + m[0].length;
    if (m.index < last) continue;
    const script = CYRILLIC.test(m[0])
      ? Script.Cyrillic
      : TRANSLIT_LABEL.test(m[0])
        ? Script.Transliterated
        : Script.Latin;
    const login = LOGIN_WORD.test(m[0]);
    const found = passwordIn(text.slice(from), script, login);
    if (!found) continue;
    out += text.slice(last, from + found[0]) + placeholder(login ? "name" : "password");
    last = from + found[1];
  }
  return out + text.slice(last);
}

// A one-time code called only "the code" in a sentence about the message that brought it: "got an
// SMS with the code 551204", «прийшов код 882233». An error's code is no secret.
// A few words may stand between: "the code they sent is 553 821", "the code Microsoft texted me: …".
const CODE_NUMBER =
  /(?<![\p{L}\p{N}_])(?:code|код|kod)(?:[ \t]+[^\s\d:]+){0,3}?(?:[ \t]+(?:is|was|це|був)[ \t]+|[ \t]*[:—–][ \t]*|[ \t]+)(\d{4,8}|\d{3}[ -]\d{3})(?![\p{N}])/giu;
const CODE_SENT =
  /sms|смс|text|message|повідомлен|прийш|надісл|прислал|отрима|got|received|sent|пришел|пришла|получ|prysl|pryish|otryma/i;
const CODE_OF_ERROR = /(?:error|exit|stop|status|event|check|return|помилк\p{L}*|ошибк\p{L}*|country|area)[ \t]*$/iu;
const CODE_WORD = lookedFor(["code", "код", "kod"]);

/** Google's one-time code, which names itself: "G-482913". */
const GOOGLE_CODE = /(?<![\p{L}\p{N}_-])G-\d{6}(?![\p{N}])/gu;

export function maskSentCodes(text: string): string {
  const out = text.includes("G-") ? text.replace(GOOGLE_CODE, placeholder("password")) : text;
  if (!holdsAny(lowerCase(out), CODE_WORD)) return out;
  return out.replace(CODE_NUMBER, (match: string, code: string, offset: number) => {
    const before = out.slice(Math.max(0, offset - 60), offset);
    const sentence = before.split(/[.!?\n](?:\s|$)/).pop() ?? "";
    if (CODE_OF_ERROR.test(before) || !CODE_SENT.test(sentence + match)) return match;
    return match.slice(0, match.length - code.length) + placeholder("password");
  });
}

// A password named a few words before it: "не можу згадати паролю, може kotyk2010?", "the
// password, I think, is Sunny2020". A word of letters and digits near such a label is taken for it.
const MAY_HOLD_PASSWORD_LABEL = lookedFor(PASSWORD_WORDS);
const MAY_HOLD_PASSWORD_OF = lookedFor([
  ...PASSWORD_WORDS,
  "login",
  "username",
  "логін",
  "логин",
  "gamertag",
  "nick",
  "нік ",
  "ник ",
]);
const ANY_PASSWORD_LABEL = new RegExp(String.raw`(?:${ci(PASSWORD_LABELS)})(?![\p{L}\p{N}_])`, "gu");
const NEAR_WORD = /[^\s]+/gu;
const SECRET_LIKE = /^(?=.*\p{L})(?=.*\d)[\p{L}\p{N}!@#$%^&*_+=~|<>?\-.]{5,64}$/u;
/** Letter-and-digit words that name no secret: wireless standards, sizes, updates, versions. */
const NOT_SECRET =
  /^(?:WPA\d?(?:-\w+)?|WEP\d*|802\.11\w*|\d+(?:\.\d+)?(?:GHz|MHz|GB|MB|TB|KB|Mbps|Gbps|px|fps)|KB\d+|0x[0-9a-f]+|win(?:dows)?\d+|\d+H\d|v?\d+(?:\.\d+)+|\d+(?:st|nd|rd|th))$/i;

const SECRET_BEFORE = new RegExp(
  String.raw`(?:^|\s)(${QUOTED}|\S+)[ \t]+(?:(?:[—–-][ \t]+)?${ci("(?:is|was|це|є|это|tse)")}|[—–=-])[ \t]+(?:${ci("(?:my|the|our|a|мій|наш|наша|моя|мой|mii|miy|moi|moia|moya)")}[ \t]+)?(?:\S+[ \t]+)?$`,
  "u",
);

/** The labels that name a password or a PIN itself, not a key or a code. */
const PASSWORD_NOUN = /pass|pw|pin|парол|пін|пин|пас|parol/i;
// Words that stand before "is the password" without being it.
const POINTING =
  /^(?:this|that|what|which|who|it|here|there|where|how|why|when|same|mine|yours|his|hers|ours|theirs|one|wrong|new|old|also|not|so|it's|that's|what's|there's|here's|це|цей|ця|то|той|ось|от|вот|это|что|що|який|яка|яке|де|як|тут|там|мій|моя|твій|ваш|його|її|і|а|й|та|але|так|ні|теж|також|вже|ще|новий|старий|той самий|tse|shcho|tut|tam)$/i;
const isNamedBefore = (value: string) =>
  value.length >= 3 && value.length <= 64 && /\p{L}|\d{3}/u.test(value) && !POINTING.test(value) && !isNotAName(value);

export function maskSecretsNearLabels(text: string): string {
  if (!holdsAny(lowerCase(text), MAY_HOLD_PASSWORD_LABEL)) return text;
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
      const word = joined[1] ?? "";
      const value = word.replace(/^["'«“(]+|["'»”]+$/g, "");
      // "sunflower is the password", «соняшник — це мій пароль»: any word there but one that
      // points at the password instead ("this is the password") or ends the sentence before
      // ("Привіт. це пароль …?").
      // "UserName = …; Password = …" sets a key: only a secret-like word is one there.
      const named =
        PASSWORD_NOUN.test(label[0]) && !/[.!?,;:]$/.test(word) && !joined[0].includes("=") && isNamedBefore(value);
      if ((SECRET_LIKE.test(value) || named) && !NOT_SECRET.test(value)) {
        // The match starts with the blank before the word.
        const start = label.index - before.length + joined.index + joined[0].indexOf(word) + word.indexOf(value);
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
