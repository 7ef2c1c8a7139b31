import { CircleAlert, CircleCheck, Undo2 } from "lucide-react";
import type { ReactNode, Ref } from "react";
import "./ChangeRow.css";

export interface ChangeRowProps {
  tone: "ok" | "undone" | "failed";
  title: ReactNode;
  body: ReactNode;
  note?: ReactNode;
  /** What went wrong with the row's own action (a failed Undo): announced as it appears. */
  alert?: ReactNode;
  chip?: ReactNode;
  action?: ReactNode;
  ref?: Ref<HTMLDivElement>;
}

const icons = {
  ok: <CircleCheck size={24} />,
  undone: <Undo2 size={24} />,
  failed: <CircleAlert size={24} />,
};

export function ChangeRow({ tone, title, body, note, alert, chip, action, ref }: ChangeRowProps) {
  return (
    <div ref={ref} className={`change-row change-${tone}`}>
      <span className="change-icon" aria-hidden="true">
        {icons[tone]}
      </span>
      <div className="change-text">
        <div className="change-title">{title}</div>
        <div className="change-body">{body}</div>
        {note && <div className="change-note">{note}</div>}
        {alert && (
          <div className="notice notice-warn change-alert" role="alert">
            {alert}
          </div>
        )}
      </div>
      {chip}
      {action && <div className="change-action">{action}</div>}
    </div>
  );
}
