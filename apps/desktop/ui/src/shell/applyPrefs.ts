import { switchLanguage } from "../i18n";
import { detectLanguage, systemLanguages, type Language } from "../i18n/format";
import type { Prefs } from "../stores/prefs";

/**
 * The language the user chose, or null to follow the system. A stored value the page does not know
 * (written by hand, or by another version) counts as no choice.
 */
export function chosenLanguage(prefs: Prefs): Language | null {
  const chosen: unknown = prefs.language;
  return chosen === "en" || chosen === "uk" ? chosen : null;
}

/** The language the preferences ask for: the chosen one, else the system's. */
export function languageOf(prefs: Prefs): Language {
  return chosenLanguage(prefs) ?? detectLanguage(systemLanguages());
}

/**
 * Writes the document attributes and the page language that follow from the preferences. A language
 * whose texts are not loaded yet takes over once they are; the promise settles then.
 */
export function applyPrefs(prefs: Prefs): Promise<void> {
  const root = document.documentElement;
  if (prefs.motion) root.removeAttribute("data-motion");
  else root.setAttribute("data-motion", "off");

  if (prefs.theme === "system") root.removeAttribute("data-theme");
  else root.setAttribute("data-theme", prefs.theme);

  const language = languageOf(prefs);
  return switchLanguage(language, () => {
    root.lang = language;
  });
}
