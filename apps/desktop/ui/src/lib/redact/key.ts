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
  let key = KEYS.get(word);
  if (key !== undefined) return key;
  key = keyOf(word);
  // The same words come back in every text of a conversation; the cache is only a shortcut.
  if (KEYS.size > 20000) KEYS.clear();
  KEYS.set(word, key);
  return key;
}

const KEYS = new Map<string, string>();

function keyOf(word: string): string {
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

// What a word's key starts with, told by the word's first letter: most words can be passed over
// without their key. "k" alone may start "kh", which the key writes "h".
const KEY_STARTS = new Map<number, string>();

/** The first letter of the key of any word that starts with this character; "" when it cannot tell. */
export function keyStartOf(code: number): string {
  let start = KEY_STARTS.get(code);
  if (start === undefined) {
    start = keyOf(String.fromCharCode(code));
    if (start.length > 1) start = start[0] ?? "";
    if (start === "k") start = "k|h";
    KEY_STARTS.set(code, start);
  }
  return start;
}

/** Whether a word whose first character is `code` may have one of the keys, whose first letters these are. */
export function mayHaveKey(code: number, keyStarts: ReadonlySet<string>): boolean {
  const start = keyStartOf(code);
  if (start === "") return true;
  if (start === "k|h") return keyStarts.has("k") || keyStarts.has("h");
  return keyStarts.has(start);
}
