// What every masker shares: the tokens, the placeholders that stand for them while the rules run,
// and the pieces of patterns that several rules are made of.

export type Kind =
  "folder" | "email" | "device" | "address" | "street" | "computer" | "name" | "password" | "code" | "number";

export const TOKENS: Record<Kind, string> = {
  folder: "[folder]",
  email: "[email]",
  device: "[device id]",
  address: "[address]",
  street: "[street address]",
  computer: "[computer name]",
  name: "[name]",
  password: "[password]",
  code: "[code]",
  number: "[number]",
};
export const KINDS = Object.keys(TOKENS) as Kind[];

// While the rules run, each replaced span is one private-use character, so no later rule can match
// inside it or join it to its neighbours; the bracketed tokens are put in at the end. Spans kept as
// they are (dates, sizes) are parked the same way while the number rules run.
export const PLACEHOLDER_BASE = 0xe000;
export const KEEP_BASE = 0xe100;
export const KEEP_LAST = 0xf8ff;
const PLACEHOLDERS_OF = Object.fromEntries(
  KINDS.map((kind, i) => [kind, String.fromCharCode(PLACEHOLDER_BASE + i)]),
) as Record<Kind, string>;
export const placeholder = (kind: Kind) => PLACEHOLDERS_OF[kind];
const PRIVATE_USE = /[\ue000-\uf8ff]/g;
// Invisible characters that can hide inside a number or an address; they carry nothing for a reader.
const INVISIBLE = /[\u00ad\u180e\u200b\u2060\ufeff]/g;

// Compatibility forms read the same to a person but not to the rules: full-width digits and "@",
// mathematical digits, no-break and thin spaces. Each becomes its plain ASCII form; other
// characters ("…", a no-break hyphen) stay as they are.
const COMPATIBLE = /(?![\0-\x7f])[\p{Zs}\p{N}\uff00-\uffef\ufe50-\ufe6f\u{1d400}-\u{1d7ff}]/gu;

// Characters that none of the three patterns above can match: ASCII, Cyrillic, the usual
// punctuation. A text of nothing else is already in its plain form.
const PLAIN = /^[\0-\x7f\u0400-\u04ff\u2010-\u2027\u2030-\u205e\u00ab\u00bb\u2116]*$/;

export function normalize(text: string): string {
  if (PLAIN.test(text)) return text;
  return text
    .replace(INVISIBLE, "")
    .replace(PRIVATE_USE, "")
    .replace(COMPATIBLE, (c) => {
      const plain = c.normalize("NFKC");
      return plain.length === 1 && plain.charCodeAt(0) < 0x80 ? plain : c;
    });
}

/** Replaces each match with its placeholder; `keep` can leave a match as it is. */
export function mask(text: string, pattern: RegExp, kind: Kind, keep?: (match: string) => boolean): string {
  const token = placeholder(kind);
  return text.replace(pattern, (match) => (keep?.(match) ? match : token));
}

/** Replaces the spans, given as [start, end, kind] in order and apart, with their placeholders. */
export function replaceSpans(text: string, spans: readonly (readonly [number, number, Kind])[]): string {
  if (spans.length === 0) return text;
  let out = "";
  let last = 0;
  for (const [start, end, kind] of spans) {
    out += text.slice(last, start) + placeholder(kind);
    last = end;
  }
  return out + text.slice(last);
}

/**
 * `read`, with what it gave for the last few stretches kept: learning a text's names and masking
 * them read the same stretches of it when no rule before changed the text. The cache is only a
 * shortcut.
 */
export function readOnce<T>(read: (part: string) => T): (part: string) => T {
  const kept = new Map<string, T>();
  return (part) => {
    let value = kept.get(part);
    if (value === undefined) {
      value = read(part);
      if (kept.size >= 64) kept.clear();
      kept.set(part, value);
    }
    return value;
  };
}

/** Puts the bracketed tokens in place of the placeholders. */
export function fillTokens(text: string): string {
  return text.replace(PLACEHOLDERS, (c) => TOKENS[KINDS[c.charCodeAt(0) - PLACEHOLDER_BASE] ?? "number"]);
}
// "Olena Petrenko" is one name: its words give one token.
const PLACEHOLDERS = new RegExp(`${placeholder("name")}(?: ${placeholder("name")})*|[\ue000-\ue0ff]`, "g");

// Learning a text's names and masking its labels both read it in small letters; the last text's
// are kept for the second read.
let lastText = "";
let lastLower = "";

/** The text in small letters. */
export function lowerCase(text: string): string {
  if (text !== lastText) {
    lastLower = text.toLowerCase();
    lastText = text;
  }
  return lastLower;
}

/** Every street address, code word and number holds a digit. */
export const DIGITS = /\d+/g;

export const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

// Most rules look first whether a text's small letters hold one of their words at all. Each such
// look is a search of the whole text; one search for every rule's words at once costs no more than
// one of them.
const LOOKED_FOR = new Set<string>();
let lookFor: RegExp | undefined;
let byFirstLetter = new Map<string, string[]>();
let lastSearched: string | undefined;
let lastFound = new Set<string>();

/** Registers words that `holdsAny` will be asked about; returns them. */
export function lookedFor(words: readonly string[]): readonly string[] {
  for (const word of words) LOOKED_FOR.add(word);
  lookFor = undefined;
  return words;
}

/** The registered words that the text in small letters holds. */
function wordsFound(lower: string): ReadonlySet<string> {
  if (lower === lastSearched) return lastFound;
  if (!lookFor) {
    byFirstLetter = new Map();
    for (const word of LOOKED_FOR)
      byFirstLetter.set(word[0] ?? "", [...(byFirstLetter.get(word[0] ?? "") ?? []), word]);
    // The words grouped by their first letter: the search tells most places apart by one letter.
    // A word that starts with another is found where that one is, and is left out of the search.
    const groups = [...byFirstLetter].map(([first, words]) => {
      const shortest = words.filter((word) => !words.some((other) => other !== word && word.startsWith(other)));
      return escapeRegExp(first) + `(?:${shortest.map((word) => escapeRegExp(word.slice(1))).join("|")})`;
    });
    lookFor = new RegExp(groups.join("|"), "g");
  }
  const found = new Set<string>();
  // Every place where a word starts is looked at, so words that overlap are all found.
  lookFor.lastIndex = 0;
  for (let m = lookFor.exec(lower); m; m = lookFor.exec(lower)) {
    for (const word of byFirstLetter.get(lower[m.index] ?? "") ?? [])
      if (lower.startsWith(word, m.index)) found.add(word);
    lookFor.lastIndex = m.index + 1;
  }
  lastSearched = lower;
  lastFound = found;
  return found;
}

/** Whether the text in small letters holds one of the words (registered with `lookedFor`). */
export function holdsAny(lower: string, words: readonly string[]): boolean {
  const found = wordsFound(lower);
  for (const word of words) if (found.has(word)) return true;
  return false;
}

/**
 * The pattern with every letter matched in either case. The "i" flag cannot be used where a
 * pattern tells capitals apart (\p{Lu}): with it, \p{Lu} matches small letters too.
 */
export function ci(source: string): string {
  let out = "";
  let inClass = false;
  for (let i = 0; i < source.length; i += 1) {
    const c = source[i] ?? "";
    if (c === "\\") {
      // An escape is copied whole, a property escape with its braces.
      const next = source[i + 1] ?? "";
      const end = next === "p" || next === "P" ? source.indexOf("}", i) : i + 1;
      out += source.slice(i, end + 1);
      i = end;
      continue;
    }
    if (c === "[") inClass = true;
    else if (c === "]") inClass = false;
    const lower = c.toLowerCase();
    const upper = c.toUpperCase();
    if (lower === upper || /[{}]/.test(c)) out += c;
    else out += inClass ? lower + upper : `[${lower}${upper}]`;
  }
  return out;
}

// Characters a Windows or Unix file name cannot hold (or that end a path in running text).
export const NOT_IN_NAME = String.raw`\\/"<>|*?:\n\r\t“”«»`;
/** A character of a word in running text. */
const WCH = String.raw`[^\s${NOT_IN_NAME}.,;!?'’()\[\]{}]`;
export const WORD = String.raw`${WCH}+(?:['’.]${WCH}+)*`;
/** Small words that join the capitalised words of a name or title: "Letter to Dr Smith". */
export const JOINER = String.raw`(?:to|of|and|for|the|from|with|in|on|at|a|an|de|da|di|du|van|von|der|den|la|le|y|і|й|та|з|із|до|для|на|в|у|від|по|за)`;
/** A word, then any capitalised words after it: "Anna", "Anna Kovalenko", "Olena O'Brien". */
export const WORDS = String.raw`${WORD}(?:(?: ${JOINER})? (?=\p{Lu}\p{Ll})${WORD})*`;

export const LETTER_OR_DIGIT = String.raw`[\p{L}\p{M}\p{N}_]`;
/**
 * A look behind for the Latin and Cyrillic letters and digits alone, put before a pattern's look
 * behind for any letter or digit: in the middle of a word, where most places of a text are, this
 * one fails at a fraction of that one's cost.
 */
export const NOT_AFTER_COMMON_LETTER = String.raw`(?<![0-9A-Za-z\u0400-\u045f])`;
/** A character of a word, as a pattern's `(?<![\p{L}\p{N}_])` reads it (see `matchesAfter`). */
export const WORD_CHAR = /[\p{L}\p{N}_]/u;

// Capitalised words that name no person: products and makers, the words a sentence starts with,
// languages, days and months. A capitalised word after "I'm" or "Regards," or before "Street" is
// taken for a name unless it is one of these.
const NOT_NAMES = new Set(
  (
    "windows microsoft chrome google edge firefox mozilla opera safari brave apple mac macbook imac iphone ipad " +
    "android linux ubuntu office word excel outlook powerpoint onenote onedrive teams skype zoom steam discord " +
    "spotify telegram viber whatsapp signal facebook instagram youtube netflix tiktok gmail yahoo amazon " +
    "tovrin defender malwarebytes avast kaspersky norton mcafee eset dell hp lenovo asus acer msi samsung " +
    "xiaomi huawei intel amd nvidia realtek tp-link wi-fi wifi bluetooth internet ethernet usb ssd hdd hard " +
    "disk local system external network kyivstar vodafone lifecell ukrtelecom volia " +
    "the this that these those it it's its my mine your our their we you he she they i what which when where " +
    "why how who not no yes so very really just also still sorry please here there now then today tomorrow " +
    "yesterday fine good great okay ok back done new old using trying having getting going glad happy sure " +
    "ready home at work out in on a an and but or if team support everyone all guys " +
    "english ukrainian american british canadian polish german french italian spanish russian " +
    "monday tuesday wednesday thursday friday saturday sunday january february march april may june july " +
    "august september october november december " +
    "це цей ця ці той та мій моя моє мої ваш ваша наш наша я ти ви він вона вони так ні не дуже просто вже " +
    "ще тут там зараз сьогодні завтра вчора дякую привіт вітаю добре гаразд усі всі команда підтримка " +
    "все усе українець українка англієць віндовс гугл хром київстар " +
    // Windows Hello's sign-in ways, and the assistants people greet: "Hi Copilot".
    "hello pin face fingerprint copilot cortana chatgpt gpt gemini siri bixby bing assistant bot " +
    "canon epson brother xerox kyocera ricoh lexmark sony lg jbl bose beats logitech synology qnap nokia motorola"
  ).split(" "),
);

// Programs, services and makers written in Cyrillic, in any case: «це Аваст блокує», «ось Скайпом».
const CYRILLIC_PRODUCT =
  /^(?:аваст|скайп|касперськ|касперск|дефендер|зум|вайбер|телеграм|хром|едж|эдж|ворд|ексель|эксель|ютуб|стім|стим|фаєрфокс|файрфокс|опер|аутлук|тімс|тимс|офіс|офис|тікток|тикток|інстаграм|инстаграм|фейсбук|нетфлікс|нетфликс|спотіфа|спотифа|дискорд|ватсап|вотсап|вацап|нортон|есет|макафі|макафи|малварбайтс|авір|авир|торрент|яндекс|мозіл|мозил|гугл|віндовс|виндовс|андроїд|андроид|айфон|айпад|макбук|аймак|самсунг|леново|асус|ейсер|асер|делл|сяомі|сяоми|ксіомі|ксиоми|хуавей|інтел|интел|нвідіа|нвидиа|реалтек|копайлот|копілот|копилот|кортан|чатжпт|чатгпт|сірі|дропбокс|уандрайв|ванд?райв|айклауд|майкрософт|мікрософт|микрософт|лінукс|линукс|убунту|фотошоп|адоб|акробат|епл|эпл|еппл|эппл|тп-лінк|кенон|канон|епсон|эпсон|філіпс|филипс|джбл|логітек|логитек|біксбі)\p{L}{0,3}$/u;

/** Whether a capitalised word is a product, a maker, or an ordinary word, and no person's name. */
export const isNotAName = (word: string) => {
  const lower = word.toLowerCase();
  if (NOT_NAMES.has(lower)) return true;
  if (lower.charCodeAt(0) < 0x400) return false;
  let product = PRODUCTS.get(lower);
  if (product === undefined) {
    product = CYRILLIC_PRODUCT.test(lower);
    // The same words come back in every text of a conversation; the cache is only a shortcut.
    if (PRODUCTS.size > 20000) PRODUCTS.clear();
    PRODUCTS.set(lower, product);
  }
  return product;
};
const PRODUCTS = new Map<string, boolean>();

/** Whether a character is one that \s matches. */
function isBlank(code: number): boolean {
  if (code <= 0x20) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

// Several rules read a text around the same triggers (learning and masking a text's computers, the
// number rules): where they stand is kept for the last text that each trigger was looked for in.
const TRIGGERS_FOUND = new WeakMap<RegExp, { text: string; found: number[] }>();

/** The [start, end) of each match of the trigger (a global pattern) in the text, one after another. */
function triggersIn(text: string, trigger: RegExp): number[] {
  let kept = TRIGGERS_FOUND.get(trigger);
  if (kept?.text === text) return kept.found;
  const found: number[] = [];
  trigger.lastIndex = 0;
  for (let m = trigger.exec(text); m; m = trigger.exec(text)) {
    if (m[0] === "") trigger.lastIndex += 1;
    found.push(m.index, m.index + m[0].length);
  }
  if (!kept) TRIGGERS_FOUND.set(trigger, (kept = { text, found }));
  kept.text = text;
  kept.found = found;
  return found;
}

/**
 * Applies `rewrite` only to the stretches of text around what `trigger` finds (each widened by
 * `radius` characters and out to whole words), leaving the rest as it is. A rule whose every match
 * holds a trigger (a street address holds a digit) then reads a long text in a fraction of the time.
 */
export function nearTriggers(text: string, trigger: RegExp, radius: number, rewrite: (part: string) => string): string {
  const found = triggersIn(text, trigger);
  // The text is copied only from the first stretch that `rewrite` changes, up to `copied`.
  let out = "";
  let copied = 0;
  let last = 0;
  let from = -1;
  let to = -1;
  const flush = () => {
    if (from < 0) return;
    const part = text.slice(from, to);
    const rewritten = rewrite(part);
    if (rewritten !== part) {
      out += text.slice(copied, from) + rewritten;
      copied = to;
    }
    last = to;
  };
  for (let i = 0; i < found.length; i += 2) {
    const at = found[i] as number;
    // Out to a blank, so that no word is cut in two. The stretch so far ends at a blank: widening
    // over it again would read a text without blanks once for every trigger in it.
    const reached = from >= 0 ? to : last;
    let start = Math.max(last, at - radius);
    let end = Math.max(reached, Math.min(text.length, (found[i + 1] as number) + radius));
    while (start > reached && !isBlank(text.charCodeAt(start - 1))) start -= 1;
    while (end < text.length && !isBlank(text.charCodeAt(end))) end += 1;
    if (from >= 0 && start <= to) {
      to = Math.max(to, end);
      continue;
    }
    flush();
    from = start;
    to = end;
  }
  flush();
  return copied === 0 ? text : out + text.slice(copied);
}

/**
 * The matches of `pattern` (global, with "u") that no character of `notBefore` stands right before:
 * what the pattern would find with a leading (?<!notBefore). That look behind, tried at every place
 * of a long text, costs more than the rest of the search; here only the places where the rest of
 * the pattern matches are looked behind.
 */
export function matchesAfter(text: string, pattern: RegExp, notBefore: RegExp): RegExpExecArray[] {
  const out: RegExpExecArray[] = [];
  pattern.lastIndex = 0;
  for (let m = pattern.exec(text); m; m = pattern.exec(text)) {
    const at = m.index;
    if (at > 0 && notBefore.test(charBefore(text, at))) {
      // Looked for again from the next place, as the search with the look behind goes on.
      pattern.lastIndex = at + 1;
      continue;
    }
    if (m[0] === "") pattern.lastIndex = at + 1;
    out.push(m);
  }
  return out;
}

/** The character before `at`, whole when it is a pair of surrogates. */
function charBefore(text: string, at: number): string {
  const low = text.charCodeAt(at - 1);
  const pair = low >= 0xdc00 && low <= 0xdfff && at >= 2 && (text.charCodeAt(at - 2) & 0xfc00) === 0xd800;
  return text.slice(pair ? at - 2 : at - 1, at);
}

/** `text.replace(pattern, ...)` for a pattern with a leading (?<!notBefore): see `matchesAfter`. */
export function replaceAfter(
  text: string,
  pattern: RegExp,
  notBefore: RegExp,
  replace: (m: RegExpExecArray) => string,
): string {
  let out = "";
  let last = 0;
  for (const m of matchesAfter(text, pattern, notBefore)) {
    out += text.slice(last, m.index) + replace(m);
    last = m.index + m[0].length;
  }
  return last === 0 && out === "" ? text : out + text.slice(last);
}
