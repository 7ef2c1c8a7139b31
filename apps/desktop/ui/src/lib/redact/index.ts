// Masks what identifies the user or their computer in text that leaves the computer: folders,
// e-mail, street, network and device addresses, names of people and computers, logins,
// passwords, keys and serial numbers, and card and phone numbers. Only the copy that is sent is
// redacted; what the page shows and stores stays as written.
//
// Redaction errs on the side of removing: a word too many costs the assistant little, a name too
// many cannot be taken back. Ordinary words, sizes, versions, builds, error codes, dates, times
// and the public resolvers' addresses stay readable.
import { maskDevices, maskEmails, maskNetworkAddresses, maskStreets } from "./addresses";
import { fillTokens, lowerCase, mask, normalize, placeholder } from "./common";
import { maskLabelLines, maskLabelled, maskPasswordPhrases, maskSecretsNearLabels, maskSentCodes } from "./labels";
import {
  type KnownNames,
  learnNormalized,
  type NameKeys,
  maskAccounts,
  maskComputers,
  maskNameWords,
  nameKey,
  nameKeys,
  namesPattern,
} from "./names";
import { maskCodeWords, maskGroupedCodes, maskNumbers, maskSpacedKeys } from "./numbers";
import { maskNamesInUrls, maskPaths } from "./paths";
import { maskPeople } from "./people";
import { maskStructuredSecrets } from "./secrets";

export { type KnownNames, learnNames } from "./names";

interface Prepared {
  /** Lower case, longest first. */
  people: string[];
  computers: string[];
  /** The one-word names' keys. */
  words: NameKeys;
}

const NAME_CHAR = /[\p{L}\p{M}\p{N}_]/u;
const byLength = (names: readonly string[]) =>
  [...new Set(names.map((name) => name.toLowerCase()))].sort((a, b) => b.length - a.length);

/** Masks each of the names, as a whole word, in any letter case. */
function maskKnown(text: string, names: readonly string[], kind: "name" | "computer"): string {
  if (names.length === 0) return text;
  const lower = lowerCase(text);
  // Lower-casing that changes the length (rare letters) would shift the places found.
  if (lower.length !== text.length) return namesPattern(names) ? mask(text, namesPattern(names) as RegExp, kind) : text;
  const spans: [number, number][] = [];
  for (const name of names) {
    for (let at = lower.indexOf(name); at >= 0; at = lower.indexOf(name, at + 1)) {
      const end = at + name.length;
      if (NAME_CHAR.test(text[at - 1] ?? "") || NAME_CHAR.test(text[end] ?? "")) continue;
      if (spans.some(([s, e]) => at < e && end > s)) continue;
      spans.push([at, end]);
    }
  }
  if (spans.length === 0) return text;
  const token = placeholder(kind);
  let out = "";
  let last = 0;
  for (const [start, end] of spans.sort((a, b) => a[0] - b[0])) {
    out += text.slice(last, start) + token;
    last = end;
  }
  return out + text.slice(last);
}

// A name of one plain word is found by its key, in any script and case (maskNameWords); the
// pattern is left the names that are more than one word ("Olena Kovalenko", "olena_k").
const ONE_WORD = /^[\p{L}\p{M}]+(?:['’ʼ][\p{L}\p{M}]+)*$/u;

function prepare(known: KnownNames): Prepared {
  return {
    people: byLength(known.people.filter((name) => !ONE_WORD.test(name))),
    computers: byLength(known.computers),
    words: nameKeys(known.people),
  };
}

/**
 * Every rule but the tokens' final form, for a text that has been through `normalize`. Without
 * `learned` the names learned from the texts are left to `maskLearned`.
 */
function redactBody(text: string, learned?: Prepared): string {
  // Settings, commands and QR strings first: the labels would take a key's name for a value.
  let out = maskStructuredSecrets(text);
  // A key typed in groups goes whole, before a label takes its first group.
  out = maskSpacedKeys(out);
  out = maskLabelLines(out);
  out = maskPasswordPhrases(out);
  out = maskLabelled(out);
  out = maskSecretsNearLabels(out);
  out = maskSentCodes(out);
  if (learned) out = maskNamesInUrls(out, learned.words.keys, nameKey);
  out = maskPaths(out);
  out = maskEmails(out);
  out = maskGroupedCodes(out);
  out = maskDevices(out);
  // Before streets, so that no street takes a word and an address's first part.
  out = maskNetworkAddresses(out);
  out = maskStreets(out);
  out = maskComputers(out);
  out = maskAccounts(out);
  out = maskPeople(out);
  if (learned) out = maskLearned(out, learned);
  out = maskCodeWords(out);
  return maskNumbers(out);
}

/** The names that other texts gave away, masked in a text that has been through every rule. */
function maskLearned(text: string, { people, computers, words }: Prepared): string {
  if (words.keys.size === 0 && people.length === 0 && computers.length === 0) return text;
  let out = maskNamesInUrls(text, words.keys, nameKey);
  out = maskKnown(out, computers, "computer");
  out = maskKnown(out, people, "name");
  return maskNameWords(out, words);
}

const mergeNames = (all: readonly KnownNames[]): KnownNames => ({
  people: [...new Set(all.flatMap((names) => names.people))],
  computers: [...new Set(all.flatMap((names) => names.computers))],
});

/**
 * Redacts one text. `known` adds names learned elsewhere (the rest of a conversation); the text's
 * own names are always learned. Keeps no state and cannot fail.
 */
export function redactText(text: string, known?: KnownNames): string {
  const normal = normalize(text);
  const own = learnNormalized([normal]);
  return fillTokens(redactBody(normal, prepare(known ? mergeNames([own, known]) : own)));
}

/** What redacting a text on its own gives; it depends on nothing but the text. */
interface Seen {
  names: KnownNames;
  /** Every rule but the names learned from other texts, tokens not yet filled in. */
  body: string;
  /** The last finished redaction, and the names from other texts that it masked. */
  learnedKey?: string;
  done?: string;
}

// Each request sends the conversation's history again, so the same turns come back with every
// message; what a turn gave on its own is kept for the turns of the last few requests.
const SEEN_LIMIT = 64;
const seen = new Map<string, Seen>();

function seenOf(text: string): Seen {
  let entry = seen.get(text);
  if (entry) {
    // Most recently used last, so the oldest is the first one dropped.
    seen.delete(text);
  } else {
    const normal = normalize(text);
    const names = learnNormalized([normal]);
    entry = { names, body: redactBody(normal) };
  }
  seen.set(text, entry);
  if (seen.size > SEEN_LIMIT) seen.delete(seen.keys().next().value as string);
  return entry;
}

const namesKey = ({ people, computers }: KnownNames) => JSON.stringify([[...people].sort(), [...computers].sort()]);

/** A redactor for the texts of one request: a name given away in any of them is masked in all. */
export function redactorFor(texts: readonly string[]): (text: string) => string {
  // Each text is learned from and redacted on its own; the names that the others gave away are
  // then masked in it too, which costs far less than redacting it again.
  const own = new Map(texts.map((text) => [text, seenOf(text)]));
  const known = mergeNames([...own.values()].map((entry) => entry.names));
  const key = namesKey(known);
  let all: Prepared | undefined;
  return (text) => {
    const entry = own.get(text);
    if (!entry) return redactText(text, known);
    if (entry.learnedKey !== key || entry.done === undefined) {
      all ??= prepare(known);
      entry.done = fillTokens(maskLearned(entry.body, all));
      entry.learnedKey = key;
    }
    return entry.done;
  };
}
