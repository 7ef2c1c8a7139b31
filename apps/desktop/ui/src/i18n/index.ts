import i18n from "i18next";
import { initReactI18next } from "react-i18next";
import { detectLanguage, formatSize, systemLanguages, type Language } from "./format";

// Each language's dictionary is a chunk of its own: the page starts with the one it shows and
// fetches the other only when the user switches to it.
const dictionaries: Record<Language, () => Promise<{ default: object }>> = {
  en: () => import("./en"),
  uk: () => import("./uk"),
};

void i18n.use(initReactI18next).init({
  resources: {},
  lng: detectLanguage(systemLanguages()),
  fallbackLng: "en",
  interpolation: { escapeValue: false },
  initAsync: false,
  returnNull: false,
});

// A missing or null argument is left to the interpolator (kept as written, or empty), never formatted.
i18n.services.formatter?.add("size", (value: unknown, lng: string | undefined) =>
  typeof value === "number" ? formatSize(value, lng ?? "en") : (value as string),
);

const loading = new Map<Language, Promise<void>>();

/** True once the language's dictionary is in place. */
export function isLoaded(language: Language): boolean {
  return i18n.hasResourceBundle(language, "translation");
}

/** Fetches the language's dictionary once; later calls share the first fetch. */
export function loadLanguage(language: Language): Promise<void> {
  if (isLoaded(language)) return Promise.resolve();
  let pending = loading.get(language);
  if (!pending) {
    pending = dictionaries[language]().then(
      (module) => {
        i18n.addResourceBundle(language, "translation", module.default);
      },
      (error: unknown) => {
        // A failed fetch may succeed when asked again.
        loading.delete(language);
        throw error;
      },
    );
    loading.set(language, pending);
  }
  return pending;
}

let wanted: Language | null = null;

/**
 * Shows the page in `language`. With its dictionary in place the switch happens at once; otherwise
 * the page keeps its language until the dictionary has come, so no key or other language shows
 * meanwhile, and a later choice made while it loads wins. `onSwitched` runs once the switch is made.
 */
export function switchLanguage(language: Language, onSwitched?: () => void): Promise<void> {
  wanted = language;
  const apply = () => {
    if (wanted !== language) return;
    if (i18n.language !== language) void i18n.changeLanguage(language);
    onSwitched?.();
  };
  if (isLoaded(language)) {
    apply();
    return Promise.resolve();
  }
  return loadLanguage(language).then(apply, (error: unknown) => {
    console.warn(`could not load the ${language} texts`, error);
  });
}

/** The language in force: always exactly "en" or "uk". */
export function currentLanguage(): Language {
  return i18n.language === "uk" ? "uk" : "en";
}

export default i18n;
