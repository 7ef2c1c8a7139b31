import { useEffect, useRef } from "react";
import { useAutoCheck } from "../auto/autoCheck";
import { AutoCheckToast } from "../auto/AutoCheckToast";
import { screens, WelcomeScreen } from "../screens/registry";
import { inAppShell } from "../lib/bridge";
import { useNavigation } from "../stores/navigation";
import { usePrefs } from "../stores/prefs";
import { noteFirstRender } from "./firstPaint";
import { Sidebar } from "./Sidebar";
import { TitleBar } from "./TitleBar";

/**
 * Moves keyboard focus to the new screen's heading after every change of screen and when the
 * Welcome gives way to the main layout (not on the first render).
 */
function useFocusOnScreenChange(screen: string, onboarded: boolean) {
  const main = useRef<HTMLElement>(null);
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    const heading = main.current?.querySelector("h1");
    if (heading) {
      heading.tabIndex = -1;
      heading.focus();
    }
  }, [screen, onboarded]);
  return main;
}

export function AppRoot() {
  const screen = useNavigation((s) => s.screen);
  const onboarded = usePrefs((s) => s.onboarded);
  const autoCheck = usePrefs((s) => s.autoCheck);
  const main = useFocusOnScreenChange(screen, onboarded);
  useEffect(noteFirstRender, []);
  useAutoCheck(onboarded && autoCheck);

  // Inside the window the title bar takes its own strip at the top, so no content scrolls under it
  // and no click on content lands on the drag region.
  const framed = inAppShell();

  if (!onboarded) {
    return (
      <>
        <TitleBar full />
        <div className={framed ? "welcome-scroll framed" : "welcome-scroll"}>
          <WelcomeScreen />
        </div>
      </>
    );
  }

  const Current = screens[screen];
  return (
    <div className={framed ? "layout framed" : "layout"}>
      <TitleBar />
      <Sidebar />
      {/* The toast takes its own strip under the screen rather than lying over it, so it never
          hides the ask box or a button at the bottom of a screen. */}
      <div className="main-column">
        <main className="main" ref={main}>
          <Current key={screen} />
        </main>
        <AutoCheckToast />
      </div>
    </div>
  );
}
