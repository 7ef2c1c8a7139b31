import { ChevronDown, X } from "lucide-react";
import { useId, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { Button, IconButton } from "./Button";
import { focusQuietly } from "./focus";
import "./Toast.css";

export interface ToastProps {
  icon: ReactNode;
  title: ReactNode;
  /** A short line under the title. */
  children?: ReactNode;
  /** More about it, one click away: the title opens it under the strip's line. */
  details?: ReactNode;
  tone: "ok" | "warn";
  actionLabel?: string;
  onAction?: () => void;
  closeLabel: string;
  onClose: () => void;
}

export function Toast({
  icon,
  title,
  children,
  details,
  tone,
  actionLabel,
  onAction,
  closeLabel,
  onClose,
}: ToastProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState(false);
  const detailsId = useId();
  // A toast that goes away with the focus inside (closed by its button, or by itself while the
  // user was on it) leaves the focus on the screen's heading, not on the page body.
  useLayoutEffect(() => {
    const toast = ref.current;
    return () => {
      if (!toast?.contains(document.activeElement)) return;
      setTimeout(() => {
        if (document.activeElement === null || document.activeElement === document.body)
          focusQuietly(document.querySelector<HTMLElement>("main h1"));
      });
    };
  }, []);
  return (
    <div ref={ref} className={`toast toast-${tone}`} role="status" aria-live="polite">
      <span className="toast-icon" aria-hidden="true">
        {icon}
      </span>
      <div className="toast-text">
        {details ? (
          <button
            type="button"
            className="toast-title toast-toggle"
            aria-expanded={open}
            aria-controls={detailsId}
            onClick={() => setOpen(!open)}
          >
            {title}
            <ChevronDown size={18} aria-hidden="true" />
          </button>
        ) : (
          <div className="toast-title">{title}</div>
        )}
        {children && <div className="toast-body">{children}</div>}
      </div>
      {actionLabel && onAction && (
        <Button className="toast-action" onClick={onAction}>
          {actionLabel}
        </Button>
      )}
      <IconButton label={closeLabel} onClick={onClose} className="toast-close">
        <X size={20} />
      </IconButton>
      {details && (
        <div id={detailsId} className="toast-details" hidden={!open}>
          {details}
        </div>
      )}
    </div>
  );
}
