import i18n from "i18next";
import { initReactI18next } from "react-i18next";
import en from "./en";
import uk from "./uk";
import { detectLanguage, formatSize, systemLanguages, type Language } from "./format";

export const resources = { en: { translation: en }, uk: { translation: uk } } as const;

void i18n.use(initReactI18next).init({
  resources,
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

/** The language in force: always exactly "en" or "uk". */
export function currentLanguage(): Language {
  return i18n.language === "uk" ? "uk" : "en";
}

export default i18n;
