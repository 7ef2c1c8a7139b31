// The words of running text, read through a table of characters. A long message holds thousands of
// words, and a pattern's match for each one costs more than all the rest of the work on it; the
// patterns below say what the words are and still read a text that holds a pair of surrogates.

/** [\p{L}\p{M}]+(?:['’ʼ][\p{L}\p{M}]+)*(?:-[\p{L}\p{M}]+)*: a word with its apostrophes and hyphens. */
const WORD = /[\p{L}\p{M}]+(?:['’ʼ][\p{L}\p{M}]+)*(?:-[\p{L}\p{M}]+)*/gu;
/** A word of letters and apostrophes that no letter, digit or "_" stands beside. */
const NAME_WORD = /(?<![\p{L}\p{M}\p{N}_])[\p{L}\p{M}]+(?:['’ʼ][\p{L}\p{M}]+)*(?![\p{L}\p{M}\p{N}_])/gu;

const OTHER = 1;
const LETTER = 2;
/** A digit or "_". */
const DIGIT = 3;
const APOSTROPHE = 4;
const HYPHEN = 5;
/** Half of a pair of surrogates: the text is read by the patterns instead. */
const SURROGATE_HALF = 6;

// What each character of the Basic Multilingual Plane is, filled in as characters are met.
const KINDS = new Uint8Array(0x10000);

function kindOf(code: number): number {
  const kind = KINDS[code] as number;
  return kind !== 0 ? kind : fillKind(code);
}

function fillKind(code: number): number {
  let kind: number;
  const c = String.fromCharCode(code);
  // "ʼ" is a letter, so the patterns' runs of letters hold it.
  if (/[\p{L}\p{M}]/u.test(c)) kind = LETTER;
  else if (/[\p{N}_]/u.test(c)) kind = DIGIT;
  else if (c === "'" || c === "’") kind = APOSTROPHE;
  else if (c === "-") kind = HYPHEN;
  else if (code >= 0xd800 && code <= 0xdfff) kind = SURROGATE_HALF;
  else kind = OTHER;
  KINDS[code] = kind;
  return kind;
}

/** Where the run of letters that starts at `at` ends, at `to` at most. */
function letters(text: string, at: number, to: number): number {
  let i = at;
  while (i < to && kindOf(text.charCodeAt(i)) === LETTER) i += 1;
  return i;
}

/** Where an apostrophe's or a hyphen's part goes on from `at`: `at` itself when none does. */
function joinedPart(text: string, at: number, to: number, joiner: number): number {
  if (at + 1 >= to || kindOf(text.charCodeAt(at)) !== joiner || kindOf(text.charCodeAt(at + 1)) !== LETTER) return at;
  return letters(text, at + 2, to);
}

/** The [start, end) of each match of the pattern: a text with a pair of surrogates is read so. */
function spansOf(text: string, pattern: RegExp): number[] {
  const out: number[] = [];
  for (const m of text.matchAll(pattern)) out.push(m.index, m.index + m[0].length);
  return out;
}

/** The [start, end) of each of the text's words, apostrophes and hyphens inside them included. */
export const wordSpans = (text: string): number[] => wordSpansIn(text, 0, text.length) ?? spansOf(text, WORD);

/**
 * `wordSpans` of the text from `from` up to `to`, where no word goes on over either end; null when
 * a pair of surrogates stands there.
 */
export function wordSpansIn(text: string, from: number, to: number): number[] | null {
  const out: number[] = [];
  for (let i = from; i < to;) {
    const kind = kindOf(text.charCodeAt(i));
    if (kind !== LETTER) {
      if (kind === SURROGATE_HALF) return null;
      i += 1;
      continue;
    }
    let end = letters(text, i + 1, to);
    for (let next = joinedPart(text, end, to, APOSTROPHE); next !== end; next = joinedPart(text, end, to, APOSTROPHE))
      end = next;
    for (let next = joinedPart(text, end, to, HYPHEN); next !== end; next = joinedPart(text, end, to, HYPHEN))
      end = next;
    out.push(i, end);
    i = end;
  }
  return out;
}

/** The [start, end) of each word of letters and apostrophes that no letter, digit or "_" touches. */
export function nameWordSpans(text: string): number[] {
  const out: number[] = [];
  const to = text.length;
  for (let i = 0; i < to;) {
    const kind = kindOf(text.charCodeAt(i));
    if (kind !== LETTER) {
      if (kind === SURROGATE_HALF) return spansOf(text, NAME_WORD);
      i += 1;
      continue;
    }
    const before = i > 0 ? kindOf(text.charCodeAt(i - 1)) : OTHER;
    if (before === LETTER || before === DIGIT) {
      i += 1;
      continue;
    }
    // The longest run of letter parts joined by apostrophes, else, when a digit or "_" follows it,
    // the same without its last part (an apostrophe follows that one).
    let end = letters(text, i + 1, to);
    let previous = -1;
    for (let next = joinedPart(text, end, to, APOSTROPHE); next !== end; next = joinedPart(text, end, to, APOSTROPHE)) {
      previous = end;
      end = next;
    }
    if (end < to && kindOf(text.charCodeAt(end)) === DIGIT) end = previous;
    if (end < 0) {
      i += 1;
      continue;
    }
    out.push(i, end);
    i = end;
  }
  return out;
}
