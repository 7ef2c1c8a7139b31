import { Copy, Minus, Square, X } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { appWindow, DRAG_REGION_ATTR, inAppShell, type UnlistenFn } from "../lib/bridge";
import "./titlebar.css";

const ignore = () => undefined;

/** The window's own title bar: a drag region and the three window buttons. */
export function TitleBar({ full = false }: { full?: boolean }) {
  const { t } = useTranslation();
  const inShell = inAppShell();
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    if (!inShell) return;
    let gone = false;
    let unlisten: UnlistenFn | null = null;
    const refresh = () => {
      appWindow.isMaximized().then((value) => {
        if (!gone) setMaximized(value === true);
      }, ignore);
    };
    refresh();
    appWindow.onResized(refresh).then((stop) => {
      // Unmounted while subscribing: end the subscription straight away.
      if (gone) stop();
      else unlisten = stop;
    }, ignore);
    return () => {
      gone = true;
      unlisten?.();
    };
  }, [inShell]);

  if (!inShell) return null;

  const dragRegion = { [DRAG_REGION_ATTR]: "" };
  // Like a Windows caption's, the buttons are for the pointer: they are no tab stops, so the first
  // Tab goes to the page, and the keyboard closes the window with Alt+F4.
  const maximizeLabel = maximized ? t("window.restore") : t("window.maximize");
  return (
    <div className={full ? "titlebar titlebar-full" : "titlebar"} {...dragRegion}>
      <div className="titlebar-buttons">
        <button
          type="button"
          tabIndex={-1}
          className="titlebar-btn"
          aria-label={t("window.minimize")}
          title={t("window.minimize")}
          onClick={() => appWindow.minimize().catch(ignore)}
        >
          <Minus size={16} />
        </button>
        <button
          type="button"
          tabIndex={-1}
          className="titlebar-btn"
          aria-label={maximizeLabel}
          title={maximizeLabel}
          onClick={() => appWindow.toggleMaximize().catch(ignore)}
        >
          {maximized ? <Copy size={14} /> : <Square size={14} />}
        </button>
        <button
          type="button"
          tabIndex={-1}
          className="titlebar-btn titlebar-close"
          aria-label={t("window.close")}
          title={t("window.close")}
          onClick={() => appWindow.close().catch(ignore)}
        >
          <X size={18} />
        </button>
      </div>
    </div>
  );
}
