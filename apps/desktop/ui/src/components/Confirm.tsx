import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { focusQuietly } from "./focus";
import "./Confirm.css";

export interface ConfirmProps {
  question: ReactNode;
  /** The buttons: the action first, then the one that closes without acting. */
  children: ReactNode;
  onCancel: () => void;
  className?: string;
}

/**
 * A question that must be answered before something acts at once. It takes the focus when it
 * opens and scrolls itself into view with its buttons; Escape closes it as its cancel button does.
 */
export function Confirm({ question, children, onCancel, className }: ConfirmProps) {
  const ref = useRef<HTMLDivElement>(null);
  const id = useId();
  useEffect(() => focusQuietly(ref.current, "nearest"), []);
  return (
    <div
      ref={ref}
      className={["confirm", className].filter(Boolean).join(" ")}
      role="group"
      aria-labelledby={id}
      tabIndex={-1}
      onKeyDown={(event) => {
        if (event.key === "Escape") {
          event.stopPropagation();
          onCancel();
        }
      }}
    >
      <p id={id}>{question}</p>
      <div className="actions">{children}</div>
    </div>
  );
}

/**
 * Open state of a confirmation plus the focus to give back when it closes: attach `opener` to
 * the button that opens it. The opener may be rendered afresh, or be disabled for a while (a fix
 * running after "yes"); it gets the focus as soon as it is there and usable again.
 */
export function useConfirmation<T = true>() {
  const [asking, setAsking] = useState<T | null>(null);
  const opener = useRef<HTMLButtonElement>(null);
  const giveBack = useRef(false);
  useEffect(() => {
    if (!giveBack.current || asking !== null) return;
    const button = opener.current;
    if (button && !button.disabled) {
      giveBack.current = false;
      button.focus();
    }
  });
  return {
    asking,
    opener,
    open: (what: T) => {
      giveBack.current = false;
      setAsking(what);
    },
    /** Closes it; `returnFocus` false when what follows takes the focus itself. */
    close: (returnFocus = true) => {
      giveBack.current = returnFocus;
      setAsking(null);
    },
  };
}
