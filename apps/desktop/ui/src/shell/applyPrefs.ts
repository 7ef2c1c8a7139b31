import i18n from "../i18n";
import { detectLanguage, systemLanguages } from "../i18n/format";
import type { Prefs } from "../stores/prefs";

/** Writes the document attributes and the page language that follow from the preferences. */
export function applyPrefs(prefs: Prefs): void {
  const root = document.documentElement;
  if (prefs.motion) root.removeAttribute("data-motion");
  else root.setAttribute("data-motion", "off");

  if (prefs.theme === "system") root.removeAttribute("data-theme");
  else root.setAttribute("data-theme", prefs.theme);

  const language = prefs.language ?? detectLanguage(systemLanguages());
  if (i18n.language !== language) void i18n.changeLanguage(language);
  root.lang = language;
}
