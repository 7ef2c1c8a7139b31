import { X } from "lucide-react";
import type { ReactNode } from "react";
import { Button, IconButton } from "./Button";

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
  return (
    <div className={`toast toast-${tone}`} role="status" aria-live="polite">
      <span className="toast-icon" aria-hidden="true">
        {icon}
      </span>
      <div className="toast-text">
        <div className="toast-title">{title}</div>
        <div className="toast-body">{children}</div>
        {actionLabel && onAction && (
          <Button className="toast-action" onClick={onAction}>
            {actionLabel}
          </Button>
        )}
      </div>
      <IconButton label={closeLabel} onClick={onClose} className="toast-close">
        <X size={20} />
      </IconButton>
    </div>
  );
}
