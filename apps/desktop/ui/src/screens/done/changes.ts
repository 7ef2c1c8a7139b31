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

/** What a failed fix left: unknown (with or without an Undo), changes to undo, or nothing. */
export function failedBodyKey(
  unknown: boolean,
  undoable: boolean,
): "done.result_unknown" | "done.result_unknown_undo" | "done.left_changed" | "done.nothing_changed" {
  if (unknown) return undoable ? "done.result_unknown_undo" : "done.result_unknown";
  return undoable ? "done.left_changed" : "done.nothing_changed";
}
