// Flattened views of the dictionary for tests.
import enDictionary from "../i18n/en";
import ukDictionary from "../i18n/uk";

export type Flat = Record<string, string>;

export function flatten(node: unknown, prefix = "", out: Flat = {}): Flat {
  for (const [key, value] of Object.entries(node as Record<string, unknown>)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value === "string") out[path] = value;
    else flatten(value, path, out);
  }
  return out;
}

export const en = flatten(enDictionary);
export const uk = flatten(ukDictionary);
