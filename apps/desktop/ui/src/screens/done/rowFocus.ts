import { useEffect, useRef } from "react";
import { focusQuietly } from "../../components";

/**
 * Keeps the keyboard user's place in a list after an action on one of its rows (Undo): once the
 * row has been drawn afresh, its button gets the focus back when it is there and usable again,
 * else the row itself, whose text says what became of it.
 */
export function useRowFocus<K>() {
  const rows = useRef(new Map<K, HTMLDivElement>());
  const pending = useRef<{ key: K } | null>(null);
  useEffect(() => {
    const target = pending.current;
    if (!target) return;
    pending.current = null;
    const row = rows.current.get(target.key);
    const button = row?.querySelector<HTMLButtonElement>("button:not(:disabled)");
    if (button) button.focus();
    else focusQuietly(row, "nearest");
  });
  return {
    /** The ref of the row with this key. */
    rowRef: (key: K) => (element: HTMLDivElement | null) => {
      if (element) rows.current.set(key, element);
      else rows.current.delete(key);
    },
    /** Focuses the row with this key after the next render. */
    refocus: (key: K) => {
      pending.current = { key };
    },
  };
}
