// Document-wide listeners installed once at start-up.
import { loadOpenerClient } from "../lib/plugins";

/** The browser's context menu only where text is edited. */
export function installContextMenuGuard(doc: Document = document): void {
  doc.addEventListener("contextmenu", (event) => {
    const target = event.target instanceof Element ? event.target : null;
    if (target?.closest("input, textarea, [contenteditable='true']")) return;
    event.preventDefault();
  });
}

const EXTERNAL_SCHEMES = ["http:", "https:", "mailto:", "tel:"];

/**
 * Inside the application window, links that ask for a new window (target "_blank", or Ctrl/Shift
 * held) open in the user's default program instead of inside the window.
 */
export function installExternalLinks(inAppShell: () => boolean, doc: Document = document): void {
  doc.addEventListener("click", (event) => {
    if (!inAppShell() || event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const target = event.target instanceof Element ? event.target : null;
    const link = target?.closest("a");
    if (!link?.href) return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url: URL;
    try {
      url = new URL(link.href, doc.baseURI);
    } catch {
      return;
    }
    if (!EXTERNAL_SCHEMES.includes(url.protocol)) return;
    event.preventDefault();
    void loadOpenerClient()
      .then((opener) => opener.openUrl(url.href))
      .catch(() => undefined);
  });
}
