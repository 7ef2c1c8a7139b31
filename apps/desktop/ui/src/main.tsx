import { startLanguageLoaded } from "./shell/startLanguage";
import "@fontsource-variable/manrope";
import "./styles/global.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { chooseBackend } from "./lib/backend";
import { inAppShell } from "./lib/bridge";
import { AppRoot } from "./shell/AppRoot";
import { applyPrefs, languageOf } from "./shell/applyPrefs";
import { syncAutostart } from "./shell/autostart";
import { syncWindowLanguage } from "./shell/windowLanguage";
import { installContextMenuGuard, installExternalLinks } from "./shell/documentHooks";
import { afterFirstPaint } from "./shell/firstPaint";
import { prefsOf, usePrefs } from "./stores/prefs";

installContextMenuGuard();
installExternalLinks(inAppShell);
void chooseBackend();

// The first screen needs neither the start-up entry nor the host's dialog language: both are first
// brought in line once it is painted.
usePrefs.subscribe((state) => void syncAutostart(prefsOf(state)));
usePrefs.subscribe((state) => void syncWindowLanguage(languageOf(prefsOf(state))));
void afterFirstPaint().then(() => {
  void syncAutostart(prefsOf(usePrefs.getState()));
  void syncWindowLanguage(languageOf(prefsOf(usePrefs.getState())));
});

function render() {
  applyPrefs(prefsOf(usePrefs.getState()));
  usePrefs.subscribe((state) => void applyPrefs(prefsOf(state)));
  const root = document.getElementById("root");
  if (root) {
    createRoot(root).render(
      <StrictMode>
        <AppRoot />
      </StrictMode>,
    );
  }
}

// Only the language the page starts in is fetched, and the first screen waits for it, so it never
// shows keys or flashes the other language. Should it fail to come, the page still starts.
void startLanguageLoaded.then(render);
