// The texts of the language the page starts in (the saved choice, else the system's). The main
// script imports this module first, so their fetch overlaps the rest of its start-up.
import { loadLanguage } from "../i18n";
import { prefsOf, usePrefs } from "../stores/prefs";
import { languageOf } from "./applyPrefs";

export const startLanguage = languageOf(prefsOf(usePrefs.getState()));

/** Settles once the start language's texts are in place, or could not be fetched. */
export const startLanguageLoaded: Promise<void> = loadLanguage(startLanguage).catch((error: unknown) => {
  console.warn(`could not load the ${startLanguage} texts`, error);
  return startLanguage === "en" ? undefined : loadLanguage("en").catch(() => undefined);
});
