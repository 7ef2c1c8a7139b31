import { appWindow, inAppShell } from "../lib/bridge";
import type { Language } from "../i18n/format";

let lastTold: Language | null = null;

/**
 * Tells the host the page's language, so that its own dialogs (a start that failed, a runtime that
 * stopped) speak the language the user chose here rather than only the system's.
 */
export async function syncWindowLanguage(language: Language): Promise<void> {
  if (!inAppShell() || language === lastTold) return;
  lastTold = language;
  try {
    await appWindow.setLanguage(language);
  } catch {
    // The dialogs keep the system's language; the next change tries again.
    lastTold = null;
  }
}
