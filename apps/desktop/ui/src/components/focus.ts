import { useEffect, useRef, type RefObject } from "react";
import { motionIsOff } from "./motion";

/** Gives an element the focus without a ring (headings, confirmations) and brings it into view. */
export function focusQuietly(element: HTMLElement | null | undefined, scroll: ScrollLogicalPosition | null = null) {
  if (!element) return;
  if (!element.hasAttribute("tabindex")) element.tabIndex = -1;
  element.focus({ preventScroll: scroll !== null });
  if (scroll) element.scrollIntoView?.({ block: scroll, behavior: motionIsOff() ? "auto" : "smooth" });
}

/** Focuses the first heading of a view when it replaces another view (a progress view, say). */
export function useFocusHeading(ref: RefObject<HTMLElement | null>, when: boolean) {
  useEffect(() => {
    if (when) focusQuietly(ref.current?.querySelector("h1"));
  }, [ref, when]);
}

/**
 * On mount and whenever `key` changes, gives the first heading the focus when nothing holds it, as
 * happens when the button that was pressed (check again, try again) went away with what it replaced.
 */
export function useFocusHeadingIfLost(ref: RefObject<HTMLElement | null>, key: unknown = null) {
  useEffect(() => {
    const active = document.activeElement;
    if (active === null || active === document.body) focusQuietly(ref.current?.querySelector("h1"));
  }, [ref, key]);
}

/**
 * Whenever `key` changes, gives the focus to `ref`'s element, or to the first of `selectors` found
 * in it, when nothing holds the focus any more, as when the button that was pressed gave way to
 * what it did.
 */
export function useFocusIfLost(ref: RefObject<HTMLElement | null>, key: unknown, ...selectors: string[]) {
  const last = useRef(key);
  useEffect(() => {
    if (last.current === key) return;
    last.current = key;
    const active = document.activeElement;
    if (active !== null && active !== document.body) return;
    const root = ref.current;
    const target =
      selectors.length > 0 ? selectors.map((s) => root?.querySelector<HTMLElement>(s)).find(Boolean) : root;
    // A control keeps its place in the tab order; anything else is focused only to be read.
    if (target?.matches("button, input, select, textarea, a[href]")) target.focus();
    else focusQuietly(target);
  });
}
