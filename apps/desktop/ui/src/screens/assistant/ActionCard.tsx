import { ChevronDown, Wrench } from "lucide-react";
import { useId, useState } from "react";
import { Button } from "../../components";

export interface ActionCardProps {
  title: string;
  changes: readonly string[];
  note?: string;
  doLabel: string;
  whatLabel: string;
  busy: boolean;
  onDo: () => void;
}

/** A fix the assistant proposes: "Do it", and the list of what it changes, hidden at first. */
export function ActionCard({ title, changes, note, doLabel, whatLabel, busy, onDo }: ActionCardProps) {
  const [open, setOpen] = useState(false);
  const listId = useId();
  return (
    <div className="action-card">
      <span className="action-card-icon" aria-hidden="true">
        <Wrench size={22} />
      </span>
      <div className="action-card-body">
        <div className="action-card-title">{title}</div>
        {note && <p className="action-card-note">{note}</p>}
        <div className="action-card-buttons">
          <Button onClick={onDo} disabled={busy}>
            {doLabel}
          </Button>
          <Button variant="ghost" aria-expanded={open} aria-controls={listId} onClick={() => setOpen(!open)}>
            {whatLabel}
            <ChevronDown size={18} aria-hidden="true" className={open ? "chevron chevron-open" : "chevron"} />
          </Button>
        </div>
        <ul id={listId} className="action-card-changes" hidden={!open}>
          {changes.map((change, i) => (
            <li key={i}>{change}</li>
          ))}
        </ul>
      </div>
    </div>
  );
}
