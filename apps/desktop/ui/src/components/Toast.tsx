import { X } from "lucide-react";
import { useLayoutEffect, useRef, type ReactNode } from "react";
import { Button, IconButton } from "./Button";
import { focusQuietly } from "./focus";
import "./Toast.css";

export interface ToastProps {
  icon: ReactNode;
  title: ReactNode;
  children?: ReactNode;
  tone: "ok" | "warn";
  actionLabel?: string;
  onAction?: () => void;
  closeLabel: string;
  onClose: () => void;
}

export function Toast({ icon, title, children, tone, actionLabel, onAction, closeLabel, onClose }: ToastProps) {
  const ref = useRef<HTMLDivElement>(null);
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
        <div className="toast-title">{title}</div>
        <div className="toast-body">{children}</div>
      </div>
      {actionLabel && onAction && (
        <Button className="toast-action" onClick={onAction}>
          {actionLabel}
        </Button>
      )}
      <IconButton label={closeLabel} onClick={onClose} className="toast-close">
        <X size={20} />
      </IconButton>
    </div>
  );
}
