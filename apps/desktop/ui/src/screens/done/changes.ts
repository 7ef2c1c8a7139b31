import type { TFunction } from "i18next";
import { splitChangeKey } from "../../i18n/format";

/**
 * The plain words of a list of change keys, in order, on one line. A label after the first one
 * goes on in small letters ("Temporary files, browser cache"); a name is kept as it is written.
 */
export function changeTexts(t: TFunction, keys: readonly string[]): string {
  return keys
    .map((changeKey, index) => {
      const { key, name } = splitChangeKey(changeKey);
      const text = t(key, { name });
      return index > 0 && name === "" ? midLine(text) : text;
    })
    .join(", ");
}

/** A label's capital taken down, unless the word is all capitals ("DNS"). */
const midLine = (text: string) => (/^\p{Lu}\p{Ll}/u.test(text) ? text.charAt(0).toLowerCase() + text.slice(1) : text);
