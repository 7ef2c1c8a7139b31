export type Language = "en" | "uk";

/** "uk" when any preferred language is Ukrainian, wherever it stands in the list. */
export function detectLanguage(preferred: readonly string[]): Language {
  return preferred.some((tag) => tag.toLowerCase().startsWith("uk")) ? "uk" : "en";
}

/** The web view's preferred user-interface languages. */
export function systemLanguages(): readonly string[] {
  const list = navigator.languages;
  if (list && list.length > 0) return list;
  return navigator.language ? [navigator.language] : [];
}

const sizeFormats = new Map<string, Intl.NumberFormat>();

function sizeFormat(language: string, unit: "gigabyte" | "megabyte"): Intl.NumberFormat {
  const id = `${language}/${unit}`;
  let format = sizeFormats.get(id);
  if (!format) {
    format = new Intl.NumberFormat(language, {
      style: "unit",
      unit,
      unitDisplay: "short",
      maximumFractionDigits: unit === "gigabyte" ? 1 : 0,
      roundingMode: "halfExpand",
    });
    sizeFormats.set(id, format);
  }
  return format;
}

/**
 * Byte count in decimal units: gigabytes with one fraction digit from 1 GB, else whole megabytes.
 * A small non-zero size shows as at least 1 MB; nothing at all shows as 0 MB, never as 1 MB.
 */
export function formatSize(bytes: number, language: string): string {
  const gigabytes = bytes / 1_000_000_000;
  if (gigabytes >= 1) return sizeFormat(language, "gigabyte").format(gigabytes);
  const megabytes = bytes > 0 ? Math.max(1, Math.round(bytes / 1_000_000)) : 0;
  return sizeFormat(language, "megabyte").format(megabytes);
}

/**
 * Splits a change key at its first colon into the dictionary key and the name argument
 * (which may itself hold colons). A key without a colon has an empty name.
 */
export function splitChangeKey(changeKey: string): { key: string; name: string } {
  const colon = changeKey.indexOf(":");
  if (colon < 0) return { key: changeKey, name: "" };
  return { key: changeKey.slice(0, colon), name: changeKey.slice(colon + 1) };
}

/** Keys named by the backend whose plural form follows an argument other than `count`. */
const countedBy: Readonly<Record<string, string>> = {
  "finding.updates_old.title": "days",
  "finding.antivirus_outdated.body": "days",
  "finding.new_apps.body": "days",
};

/**
 * The lookup arguments of a key the backend names: its own arguments, with `count` taken from
 * the argument its plural forms follow, so "61 days" finds its form as "61 apps" does.
 */
export function pluralArgs<A extends Record<string, unknown>>(key: string, args: A): A & { count?: number } {
  const by = countedBy[key];
  const value = by === undefined ? undefined : args[by];
  return typeof value === "number" ? { ...args, count: value } : args;
}
