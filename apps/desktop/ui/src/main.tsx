import "@fontsource-variable/manrope";
import "./styles/global.css";
import "./i18n";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { inAppShell } from "./lib/bridge";
import { AppRoot } from "./shell/AppRoot";
import { applyPrefs } from "./shell/applyPrefs";
import { syncAutostart } from "./shell/autostart";
import { installContextMenuGuard, installExternalLinks } from "./shell/documentHooks";
import { afterFirstPaint } from "./shell/firstPaint";
import { prefsOf, usePrefs } from "./stores/prefs";

installContextMenuGuard();
installExternalLinks(inAppShell);

applyPrefs(prefsOf(usePrefs.getState()));
usePrefs.subscribe((state) => applyPrefs(prefsOf(state)));

// The first screen does not need the start-up entry: it is first brought in line once painted.
usePrefs.subscribe((state) => void syncAutostart(prefsOf(state)));
void afterFirstPaint().then(() => syncAutostart(prefsOf(usePrefs.getState())));

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}
