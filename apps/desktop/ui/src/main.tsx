import { startLanguageLoaded } from "./shell/startLanguage";
import "@fontsource-variable/manrope";
import "./styles/global.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { chooseBackend } from "./lib/backend";
import { inAppShell } from "./lib/bridge";
import { AppRoot } from "./shell/AppRoot";
import { applyPrefs } from "./shell/applyPrefs";
import { syncAutostart } from "./shell/autostart";
import { installContextMenuGuard, installExternalLinks } from "./shell/documentHooks";
import { afterFirstPaint } from "./shell/firstPaint";
import { prefsOf, usePrefs } from "./stores/prefs";

installContextMenuGuard();
installExternalLinks(inAppShell);
void chooseBackend();

// The first screen does not need the start-up entry: it is first brought in line once painted.
usePrefs.subscribe((state) => void syncAutostart(prefsOf(state)));
void afterFirstPaint().then(() => syncAutostart(prefsOf(usePrefs.getState())));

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
