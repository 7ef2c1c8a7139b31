import { useEffect, useRef, type ReactNode } from "react";
import { focusQuietly } from "./focus";

/**
 * What went wrong with what the user just did: an alert that comes into view and takes the focus
 * when it appears, so it is seen and read wherever the page was scrolled to. It leaves the focus
 * alone when the user has moved on outside the screen (to the sidebar, say).
 */
export function FailureNotice({ children, className }: { children: ReactNode; className?: string }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const active = document.activeElement;
    const screen = ref.current?.closest(".screen, main");
    const elsewhere = active !== null && active !== document.body && screen && !screen.contains(active);
    if (!elsewhere) focusQuietly(ref.current, "nearest");
  }, []);
  return (
    <div ref={ref} className={["notice notice-warn", className].filter(Boolean).join(" ")} role="alert">
      {children}
    </div>
  );
}
