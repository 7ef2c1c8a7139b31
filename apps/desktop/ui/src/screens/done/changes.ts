import type { TFunction } from "i18next";
import { splitChangeKey } from "../../i18n/format";

/** The plain words of a list of change keys, in order. */
export function changeTexts(t: TFunction, keys: readonly string[]): string {
  return keys
    .map((changeKey) => {
      const { key, name } = splitChangeKey(changeKey);
      return t(key, { name });
    })
    .join(", ");
}
