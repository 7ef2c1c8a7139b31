// Folders and files of any system, and the names of people that web addresses carry.
import { ci, mask, nearTriggers, NOT_IN_NAME, placeholder, WORDS } from "./common";
import { classify, isListedName } from "./people";

/** A character of a path segment. */
const SEG = String.raw`[^${NOT_IN_NAME}]`;
/** A segment character that is no sentence break (". ", ", ", ...): a segment never runs over one. */
const SEG_IN = String.raw`(?:(?![,;!?.]\s)${SEG})`;
const SEG_START = String.raw`[^\s${NOT_IN_NAME}]`;
// Windows drops a trailing blank or dot from a folder name, so a folder never ends in one; nor in
// "~", "$" or "%", which start another path ("... and ~/notes"), but for a hidden share's "$"
// before the next separator ("\\server\home$\olena", "\\pc\C$\Users").
const SEG_END = String.raw`(?:[^\s.~$%${NOT_IN_NAME}]|\$(?=[\\/]))`;
/** A segment followed by a separator: it runs through blanks, apostrophes and any script. */
const MID = String.raw`${SEG_START}(?:${SEG_IN}{0,98}${SEG_END})?`;
/** The last segment of a path: up to a file extension (blanks allowed), else a name as above. */
const FINAL = String.raw`(?:${SEG_START}${SEG_IN}{0,80}?(?:\.(?=[A-Za-z0-9]*[A-Za-z])[A-Za-z0-9]{1,5})+(?![\p{L}\p{N}_])|${WORDS})`;
const BODY = String.raw`(?:${MID}[\\/]+)*(?:${FINAL})?`;

const PROFILE_DIRS = ci(String.raw`(?:Users|Documents and Settings|Користувачі|Пользователи)`);
const HOME_DIRS = String.raw`(?:${PROFILE_DIRS}|${ci("home|media")})`;

/** Where a path starts: a drive, a network share, a variable, a home folder. */
const PATH_START = String.raw`(?:[A-Za-z]:[\\/]|[\\/]{2}[^\s${NOT_IN_NAME}]+[\\/]|%[A-Za-z_][\w()]*%|~[\\/]|\$HOME|\$\{HOME\}|\$${ci("env")}:|[\\/]+${HOME_DIRS}[\\/]|${PROFILE_DIRS}\\)`;
/** A path in double quotes ends at the closing quote, blanks and all. */
const QUOTED_PATH = new RegExp(
  String.raw`(?<=")${PATH_START}[^"\n]{0,260}(?=")|(?<=“)${PATH_START}[^”\n]{0,260}(?=”)|(?<=«)${PATH_START}[^»\n]{0,260}(?=»)|(?<=„)${PATH_START}[^“”\n]{0,260}(?=[“”])`,
  "gu",
);

/**
 * Every kind of path. Where the text holds a file address or a registry key after PowerShell's
 * drive, a network path may follow "file:" and a backslash path may not follow "HKLM:"; the
 * pattern for those texts is slower, so the others are read with the plain one.
 */
const pathPattern = (addresses: boolean) =>
  new RegExp(
    [
      // A drive: C:\..., d:/...
      String.raw`(?<![\p{L}\p{N}_])[A-Za-z]:[\\/]+${BODY}`,
      // A network path: \\server\share\..., //server/share, and as a file address, file://server/share
      (addresses
        ? String.raw`(?=[\\/]{2})(?:(?<![\p{L}\p{N}_\\/:])|(?<=(?<![\p{L}\p{N}_])${ci("file")}:))`
        : String.raw`(?<![\p{L}\p{N}_\\/:])`) + String.raw`[\\/]{2}[^\s${NOT_IN_NAME}]+[\\/]+${BODY}`,
      // An environment variable that starts a path, and the profile variables on their own.
      String.raw`%[A-Za-z_][\w()]*%[\\/]+${BODY}`,
      ci(String.raw`%(?:USERPROFILE|APPDATA|LOCALAPPDATA|HOMEPATH|HOMEDRIVE|USERNAME|ONEDRIVE)%`),
      // A home folder by its shell name: ~/..., $HOME/..., $env:APPDATA\...
      String.raw`(?<![\p{L}\p{N}_])(?:~|\$HOME|\$\{HOME\}|\$${ci("env")}:[A-Za-z_]\w*)[\\/]+${BODY}`,
      // Home folders of any system, without a drive: /home/anna, /Users/anna, \Users\anna, Users\anna.
      String.raw`[\\/]+${HOME_DIRS}[\\/]+${BODY}`,
      String.raw`(?<![\p{L}\p{N}_])${PROFILE_DIRS}\\+${BODY}`,
      // Any other backslash path of two parts or more: \Windows\System32; a registry key after
      // PowerShell's drive ("HKLM:\SOFTWARE\…") names no one's folder.
      (addresses
        ? String.raw`(?<![\p{L}\p{N}_\\/]|${ci("HK(?:LM|CU|CR|U|CC)")}:)`
        : String.raw`(?<![\p{L}\p{N}_\\/])`) + String.raw`\\${SEG_START}+\\${BODY}`,
    ].join("|"),
    "gu",
  );
const PATH = pathPattern(false);
const PATH_BESIDE_ADDRESSES = pathPattern(true);
const FILE_OR_REGISTRY = /file:|hk(?:lm|cu|cr|u|cc):/i;

/** The folder name right below a home folder, wherever it appears ("/media/usb" names no one). */
export const PROFILE_NAME = new RegExp(
  String.raw`[\\/](?:${PROFILE_DIRS}|${ci("home")})[\\/]+(${MID}(?=[\\/])|${WORDS})`,
  "gu",
);
export const UNC_SERVER = /(?<![\p{L}\p{N}_\\/:])[\\/]{2}([^\s\\/"<>|*?:]+)[\\/]/gu;

// Explorer's address bar copied as its breadcrumb: "This PC > Local Disk (C:) > Users > Olena >
// Downloads", «Цей ПК > … > Користувачі > Олена > …». What follows the profiles' folder goes as a
// path's folders do.
const CRUMB_SEPARATOR = String.raw`[ \t]*[>›»→][ \t]*`;
const CRUMB = String.raw`[^\s>›»→](?:[^\n>›»→]{0,98}[^\s>›»→])?`;
const BREADCRUMB = new RegExp(
  String.raw`(?<![\p{L}\p{N}_])(${PROFILE_DIRS}${CRUMB_SEPARATOR})(${CRUMB}(?=${CRUMB_SEPARATOR})|${FINAL})((?:${CRUMB_SEPARATOR}${CRUMB}(?=${CRUMB_SEPARATOR}))*(?:${CRUMB_SEPARATOR}${FINAL})?)`,
  "gu",
);
const CRUMB_MARK = /[>›»→]/;

/**
 * The breadcrumbs in the text: where each starts, its profiles' folder with the separator after
 * it, and the user's folder. "Users > 100" is none: a breadcrumb shows a folder before the
 * profiles' folder or after the user's.
 */
function* breadcrumbs(text: string): Generator<{ index: number; head: string; owner: string; rest: string }> {
  if (!CRUMB_MARK.test(text)) return;
  for (const m of text.matchAll(BREADCRUMB)) {
    const [, head = "", owner = "", rest = ""] = m;
    if (rest !== "" || /[>›»→][ \t]*$/.test(text.slice(Math.max(0, m.index - 3), m.index)))
      yield { index: m.index, head, owner, rest };
  }
}

/** The user's folder names that breadcrumbs show. */
export const breadcrumbOwners = (text: string) => [...breadcrumbs(text)].map((crumb) => crumb.owner);

function maskBreadcrumbs(text: string): string {
  let out = "";
  let last = 0;
  for (const { index, head, owner, rest } of breadcrumbs(text)) {
    out += text.slice(last, index) + head + placeholder("folder");
    last = index + head.length + owner.length + rest.length;
  }
  return last === 0 ? text : out + text.slice(last);
}

// Every path holds a slash, a backslash, "%", "~" or "$".
const PATH_TRIGGER = /[\\/%~$]+/g;

export function maskPaths(text: string): string {
  const paths = nearTriggers(text, PATH_TRIGGER, 300, (part) =>
    mask(mask(part, QUOTED_PATH, "folder"), FILE_OR_REGISTRY.test(part) ? PATH_BESIDE_ADDRESSES : PATH, "folder"),
  );
  return maskBreadcrumbs(paths);
}

// A web address, up to a blank, a quote or a bracket; the punctuation that ends a sentence is not
// part of it.
const URL =
  /(?<![\p{L}\p{N}_@.-])(?:[a-z][a-z0-9+.-]*:\/\/|www\.|[a-z0-9-]+(?:\.[a-z0-9-]+)*\.[a-z]{2,}(?=\/))[^\s"'<>`«»“”]+(?<![.,;:!?)\]])/giu;
/** The parts of an address's path, query and fragment; the host itself stays readable. */
const URL_PART = /[^/?#&=;+,]+/g;

/**
 * Whether a part of a web address holds a common name: "sofia_melnyk", "@olenacooks",
 * "tarasmelnyk". A run of letters counts when it is a listed name or starts with one of five
 * letters or more.
 */
function holdsListedName(part: string): boolean {
  for (const piece of part.toLowerCase().split(/[^\p{L}]+/u)) {
    if (piece.length < 4) continue;
    if (isListedName(classify(piece))) return true;
    for (let end = 5; end < piece.length - 1 && end <= 10; end += 1)
      if (isListedName(classify(piece.slice(0, end)))) return true;
  }
  return false;
}

/**
 * Masks each part of a web address's path and query that holds a name the texts gave away:
 * "site.example/olenakovalenko" or "?user=olena_1990" for a user known as Olena. `keyOf` reduces
 * a word to the loose key names are compared by.
 */
export function maskNamesInUrls(text: string, nameKeys: ReadonlySet<string>, keyOf: (word: string) => string): string {
  if (!text.includes("/")) return text;
  // Short keys ("ann", "li") would be found inside too many ordinary words.
  const keys = [...nameKeys].filter((key) => key.length >= 4);
  const token = placeholder("name");
  return text.replace(URL, (url) => {
    const scheme = /^[a-z][a-z0-9+.-]*:\/\//i.exec(url)?.[0] ?? "";
    const rest = url.slice(scheme.length);
    const hostEnd = rest.search(/[/?#]/);
    if (hostEnd < 0) return url;
    const tail = rest.slice(hostEnd).replace(URL_PART, (part) => {
      let plain = part;
      try {
        plain = decodeURIComponent(part);
      } catch {
        // A broken escape is compared as written.
      }
      const key = keyOf(plain);
      return keys.some((name) => key.includes(name)) || holdsListedName(plain) ? token : part;
    });
    return scheme + rest.slice(0, hostEnd) + tail;
  });
}
