// Passwords and logins in structured text: Wi-Fi QR strings, key=value settings of router backups,
// config files and connection strings, credentials in web addresses, account commands, and
// "e-mail:password" lines. The value goes; the key, the command and the host stay readable.
//
// Each shape is looked for only when the text holds the character or word it cannot do without,
// and each is read once from left to right: most texts hold none of them.
import { holdsAny, type Kind, lookedFor, lowerCase, placeholder, replaceSpans } from "./common";
import { isCommonWord } from "./people";

export function maskStructuredSecrets(text: string): string {
  let out = text;
  if (lowerCase(out).includes("wifi:")) out = maskWifiQr(out);
  if (out.includes("<")) out = maskXmlValues(out);
  if (out.includes("=") || out.includes('":')) out = maskKeyValues(out);
  if (out.includes("@")) {
    if (out.includes("://")) out = out.replace(URL_CREDENTIALS, maskUrlCredentials);
    out = maskMailPasswords(out);
  }
  const lower = lowerCase(out);
  if (COMMAND_WORD.test(lower) || SWITCH_WORD.test(lower)) out = maskCommands(out);
  if (lower.includes("reg_") || lower.includes("/d") || lower.includes("-value")) out = maskRegistryValues(out);
  if (holdsAny(lower, CLIENT_WORDS)) out = maskClientCredentials(out);
  return out;
}

// WIFI:S:HomeNet;T:WPA;P:secret;H:false;; with the fields in any order, a value quoted or with its
// ";", ":" and "\" escaped by a backslash. The network's name and the password go, and the
// identities of an enterprise network (I:, A:).
const WIFI_QR = /(?<![\p{L}\p{N}_])wifi:/giu;
// A network's name has at most 32 bytes and a password 63 characters; escapes and quotes add some.
const QR_FIELD = /([A-Za-z][A-Za-z0-9]{0,2}):("(?:[^"\\\n]|\\.){0,100}"|(?:[^;\\\n]|\\.){0,100})(?:;|$)/y;
const QR_KINDS: Record<string, Kind> = { s: "name", p: "password", i: "name", a: "name" };

function maskWifiQr(text: string): string {
  const spans: [number, number, Kind][] = [];
  let end = 0;
  for (const m of text.matchAll(WIFI_QR)) {
    if (m.index < end) continue;
    QR_FIELD.lastIndex = m.index + m[0].length;
    for (let field = QR_FIELD.exec(text); field; field = QR_FIELD.exec(text)) {
      // A quoted value keeps its quotes.
      const quoted = field[2]?.startsWith('"') ? 1 : 0;
      const value = (field[2] ?? "").slice(quoted, (field[2] ?? "").length - quoted);
      const kind = QR_KINDS[(field[1] ?? "").toLowerCase()];
      const start = field.index + (field[1] ?? "").length + 1 + quoted;
      if (kind && value !== "") spans.push([start, start + value.length, kind]);
      end = field.index + field[0].length;
      // ";;" ends the string; a field that reads nothing would read it again.
      if (text[end] === ";" || field[0] === "") break;
    }
  }
  return replaceSpans(text, spans);
}

/** Accounts that every system or device has: they name no one ("net user Administrator /active:yes"). */
const BUILT_IN_ACCOUNT =
  /^(?:administrator|admin|root|guest|user|defaultaccount|wdagutilityaccount|system|localsystem|networkservice|localservice|sa|git|anonymous|ftp|адміністратор|администратор|гість)$/i;

// Keys that name a secret or a login, by their last part: "wl0_wpa_psk", "http_passwd",
// "adminPassword", "User ID", "Pwd". A key whose secret word stands before another part names
// something about the secret instead ("password_min_length", "psk_mode").
const SECRET_PARTS = new Set(
  (
    "password passwd passwrd passphrase pass pwd pw psw pswd psk wpapsk secret pin passcode token apikey " +
    "wepkey wpakey keymaterial пароль"
  ).split(" "),
);
const SECRET_ENDING = /(?:password|passwd|passphrase|psk|secret)$/;
/** "key" names a secret after one of these ("wpa_key", "secret_key"), or with its number ("wl0_key1"). */
const KEY_QUALIFIERS = new Set(
  "wep wpa psk secret private api access auth crypto encryption shared network".split(" "),
);
const LOGIN_PARTS = new Set("user username usr uid userid login loginname account ssid логін".split(" "));
/** "id" and "name" are a login's after one of these: "User ID", "login_name". */
const LOGIN_QUALIFIERS = new Set(["user", "login", "account"]);

/** The key's parts in small letters: "wl0_wpa_psk" → wl, 0, wpa, psk; "adminPassword" → admin, password. */
const keyParts = (key: string) =>
  key
    .replace(/(\p{Ll})(\p{Lu})/gu, "$1 $2")
    .replace(/(\p{L})(\d)|(\d)(\p{L})/gu, (_m, a, b, c, d) => (a ? `${a} ${b}` : `${c} ${d}`))
    .toLowerCase()
    .split(/[\s_.-]+/)
    .filter((part) => part !== "");

// A pasted list of settings names the same keys again and again.
const KEY_KINDS = new Map<string, Kind | null>();

/** What the value of a key is, if it is one to mask. */
function keyKind(key: string): Kind | null {
  let kind = KEY_KINDS.get(key);
  if (kind === undefined) {
    kind = kindOfKey(key);
    if (KEY_KINDS.size > 2000) KEY_KINDS.clear();
    KEY_KINDS.set(key, kind);
  }
  return kind;
}

function kindOfKey(key: string): Kind | null {
  const parts = keyParts(key);
  let numbered = false;
  while (parts.length > 1 && /^\d+$/.test(parts[parts.length - 1] ?? "")) {
    parts.pop();
    numbered = true;
  }
  const last = parts[parts.length - 1] ?? "";
  const before = parts[parts.length - 2] ?? "";
  // Written in capitals the parts run together: "ADMINPASSWORD", "WLANPSK".
  if (SECRET_PARTS.has(last) || SECRET_ENDING.test(last)) return "password";
  if (last === "key" && (numbered || KEY_QUALIFIERS.has(before))) return "password";
  // A Wi-Fi profile's "keyMaterial", as netsh and the profile's XML write it.
  if (last === "material" && before === "key") return "password";
  if (LOGIN_PARTS.has(last) || ((last === "id" || last === "name") && LOGIN_QUALIFIERS.has(before))) return "name";
  if (/(?:username|userid|loginname)$/.test(last)) return "name";
  return null;
}

const KEY_CHAR = /[\p{L}\p{N}_.-]/u;
/** A line that is a setting on its own: "wl0_ssid=My Home", "export PSK=…". */
const SETTING_LINE = /^[ \t]*(?:(?:set|export|nvram set|setx)[ \t]+)?[\p{L}\p{N}_.-]+[ \t]*=/imu;
/** What is shown in place of a value: nothing, stars or dots. */
const NO_VALUE = /^[*•●·x]*$/i;
// The punctuation that ends a sentence after a value is not part of it.
const TRAILING = /[.,;:!?)\]}]+$/;

/**
 * "key=value", and "\"key\": \"value\"" as JSON writes it, for the keys that `keyKind` names. A
 * quoted or braced value ("Pwd={a;b}") goes whole; in a pasted list of settings a value runs to
 * the line's end, elsewhere to a blank, ";" or "&".
 */
function maskKeyValues(text: string): string {
  const spans: [number, number, Kind][] = [];
  let settings: boolean | undefined;
  let last = 0;
  // The next "=", or ":" after a key in quotes; each is looked for once from left to right.
  let colonAt = -1;
  const nextSeparator = (from: number) => {
    if (colonAt < from) colonAt = text.indexOf('":', from) + 1 || Infinity;
    const equals = text.indexOf("=", from);
    if (equals >= 0 && equals < colonAt) return equals;
    return Number.isFinite(colonAt) ? colonAt : -1;
  };
  for (let at = nextSeparator(0); at >= 0; at = nextSeparator(at + 1)) {
    if (at < last) continue;
    const colon = text[at] === ":";
    // The key: back over its characters, and a word before it ("User ID", "Initial Catalog").
    let keyEnd = at;
    while (keyEnd > 0 && (text[keyEnd - 1] === " " || text[keyEnd - 1] === "\t")) keyEnd -= 1;
    if (colon) keyEnd -= 1; // the closing quote
    let keyStart = keyEnd;
    while (keyStart > 0 && keyEnd - keyStart <= 64 && KEY_CHAR.test(text[keyStart - 1] ?? "")) keyStart -= 1;
    if (keyStart === keyEnd || keyEnd - keyStart > 64) continue;
    if (colon && text[keyStart - 1] !== '"') continue;
    let key = text.slice(keyStart, keyEnd);
    if (/^(?:id|name)$/i.test(key))
      key = `${/([\p{L}]+)[ \t]$/u.exec(text.slice(Math.max(0, keyStart - 16), keyStart))?.[1] ?? ""} ${key}`;
    const kind = keyKind(key);
    if (!kind) continue;
    let start = at + 1;
    while (text[start] === " " || text[start] === "\t") start += 1;
    const opener = text[start] ?? "";
    let end: number;
    if (opener === '"' || opener === "'") {
      const close = text.indexOf(opener, start + 1);
      const line = text.indexOf("\n", start);
      if (close < 0 || (line >= 0 && line < close) || close - start > 256) continue;
      start += 1;
      end = close;
    } else if (opener === "{") {
      end = bracedEnd(text, start);
      if (end < 0) continue;
    } else {
      const lineStart = text.lastIndexOf("\n", keyStart - 1) + 1;
      settings ??= countSettingLines(text) >= 2;
      const ownLine = settings && SETTING_LINE.test(text.slice(lineStart, at + 1));
      end = start;
      const stops = ownLine ? "\n\r" : " \t\n\r;&\"'<>";
      while (end < text.length && !stops.includes(text[end] ?? "")) end += 1;
      if (ownLine) while (end > start && /[ \t]/.test(text[end - 1] ?? "")) end -= 1;
      else if (text[end] === " " || text[end] === "\t") end = listedValueEnd(text, lineStart, end);
      if (!ownLine) end -= TRAILING.exec(text.slice(start, end))?.[0].length ?? 0;
    }
    const value = text.slice(start, end);
    if (NO_VALUE.test(value) || /[\ue000-\ue0ff]/.test(value)) continue;
    if (kind === "name" && BUILT_IN_ACCOUNT.test(value)) continue;
    spans.push([start, end, kind]);
    last = end;
  }
  return replaceSpans(text, spans);
}

// XML: an element that holds a secret or a login ("<password>…</password>", a Wi-Fi profile's
// "<keyMaterial>" and its network's name spelt in "<hex>"), and a setting written as attributes
// (<add key="SmtpPassword" value="…"/>).
const XML_ELEMENT =
  /<((?:[\p{L}_][\p{L}\p{N}_.-]*:)?([\p{L}_][\p{L}\p{N}_.-]*))(?:[ \t][^<>\n]*)?>([^<>\n]{1,256})<\/\1>/gu;
const XML_SETTING =
  /\b(?:key|name)[ \t]*=[ \t]*(["'])([^"'<>\n]{1,64})\1[ \t]+value[ \t]*=[ \t]*(["'])([^"'<>\n]*)\3/giu;

/** In a Wi-Fi profile "<name>" and "<hex>" both spell the network's name. */
function xmlKind(tag: string, wifiProfile: boolean): Kind | null {
  const lower = tag.toLowerCase();
  if (lower === "keymaterial") return "password";
  if (wifiProfile && (lower === "hex" || lower === "name")) return "name";
  return keyKind(tag);
}

function maskXmlValues(text: string): string {
  const spans: [number, number, Kind][] = [];
  const wifiProfile = /<(?:ssid|wlanprofile)[\s>]/i.test(text);
  if (text.includes("</"))
    for (const m of text.matchAll(XML_ELEMENT)) {
      const kind = xmlKind(m[2] ?? "", wifiProfile);
      const value = m[3] ?? "";
      if (!kind || NO_VALUE.test(value.trim()) || (kind === "name" && BUILT_IN_ACCOUNT.test(value))) continue;
      const start = m.index + m[0].length - value.length - (m[1] ?? "").length - 3;
      spans.push([start, start + value.length, kind]);
    }
  if (text.includes("value"))
    for (const m of text.matchAll(XML_SETTING)) {
      const kind = keyKind(m[2] ?? "");
      const value = m[4] ?? "";
      if (!kind || NO_VALUE.test(value) || (kind === "name" && BUILT_IN_ACCOUNT.test(value))) continue;
      const start = m.index + m[0].length - 1 - value.length;
      spans.push([start, start + value.length, kind]);
    }
  return replaceInOrder(text, spans);
}

/** A value in braces: "}}" stands for a "}" inside it. */
const BRACED = /\{(?:[^}\n]|\}\}){0,127}\}/y;

/** Where a value in braces that starts at `open` ends, or -1. */
function bracedEnd(text: string, open: number): number {
  BRACED.lastIndex = open;
  return BRACED.test(text) ? BRACED.lastIndex : -1;
}

// Pasted into the one-line ask box, a list of settings runs together: "wl0_ssid=My Home
// wl0_wpa_psk=… wl0_radio=1". In such a line a value goes on up to the next key.
const SETTING_IN_LINE = /(?:^|[ \t])[\p{L}\p{N}_.-]+[ \t]*=/gu;
const NEXT_SETTING = /[ \t]+[\p{L}\p{N}_.-]+[ \t]*=/u;
let listLine: [text: string, start: number, list: boolean] = ["", -1, false];
const CLAUSE_WORD = /^(?:and|or|but|then|so|because|if|when|і|й|та|а|але|або|потім|бо|якщо|коли)$/i;

/** Where a value that a blank ends in `end` ends in a line of settings run together. */
function listedValueEnd(text: string, lineStart: number, end: number): number {
  let lineEnd = text.indexOf("\n", end);
  if (lineEnd < 0) lineEnd = text.length;
  if (listLine[0] !== text || listLine[1] !== lineStart) {
    const count = text.slice(lineStart, lineEnd).match(SETTING_IN_LINE)?.length ?? 0;
    listLine = [text, lineStart, count >= 3];
  }
  if (!listLine[2]) return end;
  const next = NEXT_SETTING.exec(text.slice(end, lineEnd));
  if (!next) return end;
  // Up to a word that joins clauses, where a sentence goes on: "password=abc and user=…".
  let valueEnd = end;
  for (const word of text.slice(end, end + next.index).matchAll(/[ \t]+(\S+)/g)) {
    if (CLAUSE_WORD.test(word[1] ?? "")) break;
    valueEnd = end + word.index + word[0].length;
  }
  return valueEnd;
}

const countSettingLines = (text: string) => text.match(new RegExp(SETTING_LINE.source, "gimu"))?.length ?? 0;

// scheme://user:password@host and scheme://user@host: the account and its password go, the
// host and the path stay for the other rules.
const URL_CREDENTIALS = /(?<![\p{L}\p{N}+.-])([a-z][a-z0-9+.-]*:\/\/)([^\s:/@?#"'<>]+)(?::([^\s/@?#"'<>]*))?@/giu;
function maskUrlCredentials(match: string, scheme: string, user: string, password: string | undefined): string {
  const login = BUILT_IN_ACCOUNT.test(user) ? user : placeholder("name");
  if (password === undefined) return login === user ? match : `${scheme}${login}@`;
  return `${scheme}${login}:${password === "" ? "" : placeholder("password")}@`;
}

// olena.k@gmail.com:kvitka2024, as leaked lists and notes write an account. The address stays for
// the e-mail rule; "user@host.com:/path" is a copy command's.
/** A word that holds an "@": an account and its password, after any brackets or quotes before it. */
const MAIL_PASSWORD =
  /^[^\p{L}\p{N}._%+'-]*[\p{L}\p{N}._%+'-]+@[\p{L}\p{N}-]+(?:\.[\p{L}\p{N}-]+)*\.\p{L}{2,}:(?![/~])(?=.)/u;

function maskMailPasswords(text: string): string {
  const spans: [number, number, Kind][] = [];
  // Each word that holds an "@" is read once.
  for (let at = text.indexOf("@"); at >= 0; at = text.indexOf("@", at + 1)) {
    let start = at;
    while (start > 0 && !/\s/.test(text[start - 1] ?? "")) start -= 1;
    let end = at;
    while (end < text.length && !/\s/.test(text[end] ?? "")) end += 1;
    const m = MAIL_PASSWORD.exec(text.slice(start, end));
    if (m) spans.push([start + m[0].length, end, "password"]);
    at = end;
  }
  return replaceSpans(text, spans);
}

// Account commands: "net user olena Kvitka2024 /add", "runas /user:PC\olena cmd",
// "cmdkey /add:srv /user:olena /pass:x", "schtasks … /ru olena /rp x", "psexec -u olena -p x".
const COMMAND =
  /(?<![\p{L}\p{N}_-])(?:net(?:\.exe)?[ \t]+(user|use|localgroup)|runas|cmdkey|schtasks|psexec(?:64)?|paexec|wmic|sc(?:\.exe)?[ \t]+config)(?:\.exe)?(?![\p{L}\p{N}_-])([^\n|&]*)/giu;
/** A command's name, in a text in small letters. */
const COMMAND_WORD =
  /net(?:\.exe)?[ \t]+(?:user|use|localgroup)|runas|cmdkey|schtasks|psexec|paexec|wmic|sc(?:\.exe)?[ \t]+config/;
// A password given by a switch to any command: "--password x", "-Password x", "/password:x".
// "-Password $pw" and "-Password (ConvertTo-SecureString …)" name a variable or an expression.
const SWITCH = /(?<![\p{L}\p{N}_-])(?:--?password[ \t]+|\/pass(?:word)?:)("[^"\n]*"|'[^'\n]*'|[^\s"'($][^\s"']*)/giu;
const SWITCH_WORD = /-password|\/pass/;
/** An argument: quoted, or up to a blank, with quoted parts joined on ("/user:"Olena K""). */
const ARGUMENT = /(?:"[^"\n]*"?|[^\s"]+)+/g;
/** A switch with an account or a password, its value after a colon ("/user:x") or next ("/ru x"). */
const VALUE_SWITCH = /^[/-](user|u|username|fullname|ru|pass|password|p|pwd|rp)(?::|$)/i;
const TAKES_NEXT = /^(?:user|u|ru|password|p|rp)$/i;
/** Domains of an account that name no one: "AzureAD\olena", ".\olena". */
const KNOWN_DOMAIN = /^(?:\.|azuread|microsoftaccount|builtin|nt authority|workgroup|localhost)$/i;

function maskCommands(text: string): string {
  const spans: [number, number, Kind][] = [];
  /** An account, "olena" or "DOMAIN\olena", quoted or not. */
  const account = (start: number, arg: string) => {
    const [from, value] = unquoted(start, arg);
    if (value === "" || value === "*") return;
    const slash = value.lastIndexOf("\\");
    if (slash > 0 && !KNOWN_DOMAIN.test(value.slice(0, slash))) spans.push([from, from + slash, "computer"]);
    if (!BUILT_IN_ACCOUNT.test(value.slice(slash + 1))) spans.push([from + slash + 1, from + value.length, "name"]);
  };
  const secret = (start: number, arg: string) => {
    const [from, value] = unquoted(start, arg);
    if (value !== "" && value !== "*") spans.push([from, from + value.length, "password"]);
  };
  if (COMMAND_WORD.test(lowerCase(text)))
    for (const m of text.matchAll(COMMAND)) {
      const net = (m[1] ?? "").toLowerCase();
      const rest = m[2] ?? "";
      const from = m.index + m[0].length - rest.length;
      const args = [...rest.matchAll(ARGUMENT)].map((a) => [from + a.index, a[0]] as const);
      let positional = 0;
      let afterShare = false;
      // Once the sentence goes on, only switches are read: "… and runas /user:x cmd".
      let prose = false;
      for (let i = 0; i < args.length; i += 1) {
        const [at, arg] = args[i] as (typeof args)[number];
        const named = VALUE_SWITCH.exec(arg);
        if (named || /^obj=$/i.test(arg)) {
          const password = /^p|^rp/i.test(named?.[1] ?? "");
          const take = password ? secret : account;
          const colon = arg.indexOf(":");
          if (colon > 0) take(at + colon + 1, arg.slice(colon + 1));
          else if (
            (!named || TAKES_NEXT.test(named[1] ?? "")) &&
            args[i + 1] &&
            !/^[/-]/.test(args[i + 1]?.[1] ?? "")
          ) {
            const [nextAt, next] = args[++i] as (typeof args)[number];
            take(nextAt, next);
          }
          continue;
        }
        // Only "net user", "net localgroup" and "net use" take accounts and passwords in order.
        if (!net || prose || /^[/-]|=$/.test(arg) || !/[\p{L}\p{N}]/u.test(arg)) continue;
        // "I typed net user and it showed nothing", «net user показує …»: the sentence goes on.
        prose = isCommonWord(arg.toLowerCase()) || /^[а-яіїєґ'’ʼ]+$/.test(arg);
        if (prose) continue;
        positional += 1;
        // net user NAME PASSWORD; net localgroup GROUP NAME…; net use [X:] \\server\share PASSWORD
        if (net === "user" && positional <= 2) (positional === 1 ? account : secret)(at, arg);
        else if (net === "localgroup" && positional >= 2) account(at, arg);
        else if (net === "use" && afterShare) secret(at, arg);
        if (/^\\\\/.test(arg)) afterShare = true;
      }
    }
  for (const m of text.matchAll(SWITCH)) {
    const value = m[1] ?? "";
    const start = m.index + m[0].length - value.length;
    if (!spans.some(([s, e]) => start < e && start + value.length > s)) secret(start, value);
  }
  return replaceInOrder(text, spans);
}

/** The spans, found in any order, replaced; of two that overlap the one that starts first. */
function replaceInOrder(text: string, spans: [number, number, Kind][]): string {
  spans.sort((a, b) => a[0] - b[0]);
  let end = -1;
  return replaceSpans(
    text,
    spans.filter(([start, stop]) => {
      if (start < end) return false;
      end = stop;
      return true;
    }),
  );
}

/** Where a value starts without its quotes, and the value; one without quotes ends before a sentence's mark. */
function unquoted(start: number, arg: string): [number, string] {
  const quote = arg[0] === '"' || arg[0] === "'" ? arg[0] : "";
  if (!quote) return [start, arg.replace(TRAILING, "")];
  return [start + 1, arg.slice(1, arg.endsWith(quote) && arg.length > 1 ? -1 : undefined)];
}

// Registry values named as secrets or logins: Windows' automatic sign-in keeps the account and its
// password in "DefaultUserName" and "DefaultPassword". Read in "reg add … /v NAME … /d VALUE",
// "Set-ItemProperty … -Name NAME -Value VALUE" and the lines "reg query" prints.
const REG_ADD = /\/v[ \t]+("[^"\n]*"|[^\s"]+)[^\n]*?[ \t]\/d[ \t]+("[^"\n]*"|[^\s"]+)/giu;
const SET_PROPERTY =
  /-Name[ \t]+("[^"\n]*"|'[^'\n]*'|[^\s"']+)[^\n]*?[ \t]-Value[ \t]+("[^"\n]*"|'[^'\n]*'|[^\s"')]+)/giu;
const REG_LINE = /^[ \t]*([^\s\\]+)[ \t]+REG_[A-Z_]+[ \t]+(\S[^\n]*?)[ \t]*$/gimu;

function maskRegistryValues(text: string): string {
  const spans: [number, number, Kind][] = [];
  const take = (m: RegExpMatchArray, name: string, valueGroup: string) => {
    const kind = keyKind(unquoted(0, name)[1]);
    if (!kind) return;
    const [from, value] = unquoted((m.index ?? 0) + m[0].length - valueGroup.length, valueGroup);
    if (value === "" || NO_VALUE.test(value) || (kind === "name" && BUILT_IN_ACCOUNT.test(value))) return;
    spans.push([from, from + value.length, kind]);
  };
  for (const m of text.matchAll(REG_ADD)) take(m, m[1] ?? "", m[2] ?? "");
  for (const m of text.matchAll(SET_PROPERTY)) take(m, m[1] ?? "", m[2] ?? "");
  for (const m of text.matchAll(REG_LINE)) take(m, m[1] ?? "", m[2] ?? "");
  return replaceInOrder(text, spans);
}

// Passwords that command-line clients take: "curl -u olena:secret", "mysql -u olena -psecret",
// "sshpass -p secret", and a plain text made a secure string ("ConvertTo-SecureString 'secret'
// -AsPlainText").
const CLIENT_WORDS = lookedFor(
  "curl wget mysql mariadb sshpass securestring localuser localgroupmember netsh".split(" "),
);
// The Wi-Fi network a netsh command names: "netsh wlan connect name=Velykodub_5G",
// "netsh wlan show profile Velykodub_5G key=clear".
const WLAN_NAME =
  /(?<![\p{L}\p{N}_-])(?:(?:name|ssid)=|profiles?[ \t]+(?!(?:name|key|interface|folder|level)=))("[^"\n]*"|[^\s"=]+)(?=[ \t]|$)/giu;
// PowerShell's local accounts: "New-LocalUser -Name olena", "Add-LocalGroupMember … -Member olena".
const LOCAL_ACCOUNT =
  /(?:(?:New|Set|Remove|Get|Enable|Disable|Rename)-LocalUser(?![\p{L}\p{N}_-])[^\n|;]*?[ \t]-Name|Add-LocalGroupMember(?![\p{L}\p{N}_-])[^\n|;]*?[ \t]-Member)[ \t]+("[^"\n]*"|'[^'\n]*'|[^\s"'$(][^\s"']*)/giu;
const CLIENT_USER = /(?<![\p{L}\p{N}_-])(?:-u|--user)(?:[ \t]+|=)("[^"\n]*"|'[^'\n]*'|[^\s"']+)/giu;
const GLUED_PASSWORD = /(?<![\p{L}\p{N}_-])-p([^\s"']+|"[^"\n]*"|'[^'\n]*')/giu;
const SSHPASS = /sshpass[ \t]+-p[ \t]*("[^"\n]*"|'[^'\n]*'|[^\s"']+)/giu;
const SECURE_STRING = /ConvertTo-SecureString\b([^\n)|;]*)/giu;
const QUOTED = /"[^"\n]*"|'[^'\n]*'|(?<=-String[ \t]+)[^\s"'-][^\s]*/giu;

function maskClientCredentials(text: string): string {
  const spans: [number, number, Kind][] = [];
  const secret = (start: number, arg: string) => {
    const [from, value] = unquoted(start, arg);
    if (value !== "" && !NO_VALUE.test(value)) spans.push([from, from + value.length, "password"]);
  };
  for (const line of linesOf(text)) {
    const [at, body] = line;
    const lower = lowerCase(body);
    const mysql = /(?<![\p{L}\p{N}_-])(?:mysql|mysqldump|mariadb)(?![\p{L}\p{N}_])/u.test(lower);
    if (mysql || /(?<![\p{L}\p{N}_-])(?:curl|wget)(?![\p{L}\p{N}_-])/u.test(lower))
      for (const m of body.matchAll(CLIENT_USER)) {
        const [from, value] = unquoted(at + (m.index ?? 0) + m[0].length - (m[1] ?? "").length, m[1] ?? "");
        const colon = value.indexOf(":");
        const user = colon < 0 ? value : value.slice(0, colon);
        // "I ran curl -u and it asked for a password": the sentence goes on.
        if (colon < 0 && (/^-/.test(user) || isCommonWord(user.toLowerCase()))) continue;
        if (user !== "" && !BUILT_IN_ACCOUNT.test(user)) spans.push([from, from + user.length, "name"]);
        if (colon >= 0) secret(from + colon + 1, value.slice(colon + 1));
      }
    if (mysql) for (const m of body.matchAll(GLUED_PASSWORD)) secret(at + (m.index ?? 0) + 2, m[1] ?? "");
    if (/netsh[^\n]*wlan/.test(lower))
      for (const m of body.matchAll(WLAN_NAME)) {
        const [from, value] = unquoted(at + (m.index ?? 0) + m[0].length - (m[1] ?? "").length, m[1] ?? "");
        if (value !== "" && !/^[\ue000-\uf8ff]/.test(value)) spans.push([from, from + value.length, "name"]);
      }
    for (const m of body.matchAll(LOCAL_ACCOUNT)) {
      const [from, value] = unquoted(at + (m.index ?? 0) + m[0].length - (m[1] ?? "").length, m[1] ?? "");
      const slash = value.lastIndexOf("\\");
      if (value !== "" && !BUILT_IN_ACCOUNT.test(value.slice(slash + 1)))
        spans.push([from + slash + 1, from + value.length, "name"]);
    }
    for (const m of body.matchAll(SSHPASS)) secret(at + (m.index ?? 0) + m[0].length - (m[1] ?? "").length, m[1] ?? "");
    for (const m of body.matchAll(SECURE_STRING)) {
      const from = at + (m.index ?? 0) + m[0].length - (m[1] ?? "").length;
      for (const q of (m[1] ?? "").matchAll(QUOTED)) secret(from + (q.index ?? 0), q[0]);
    }
  }
  return replaceInOrder(text, spans);
}

/** Each line of a text, with where it starts. */
function* linesOf(text: string): Generator<[number, string]> {
  let start = 0;
  for (let end = text.indexOf("\n"); ; end = text.indexOf("\n", start)) {
    yield [start, text.slice(start, end < 0 ? undefined : end)];
    if (end < 0) return;
    start = end + 1;
  }
}
