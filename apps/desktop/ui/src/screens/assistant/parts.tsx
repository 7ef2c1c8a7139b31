// The small pieces of the chat: bubbles, suggested answers, fix cards and the ask box.

import { ChevronDown, Send, Wrench } from "lucide-react";
import { useId, useState, type FormEvent, type ReactNode } from "react";
import { Button, IconButton } from "../../components";
import { MESSAGE_LIMIT } from "../../lib/assistant";

export function Bubble({ from, children }: { from: "user" | "assistant"; children: ReactNode }) {
  return <div className={`bubble bubble-${from}`}>{children}</div>;
}

export function QuickReply({ label, onPress }: { label: string; onPress: () => void }) {
  return (
    <button type="button" className="quick-reply" onClick={onPress}>
      {label}
    </button>
  );
}

export interface ActionCardProps {
  title: string;
  changes: readonly string[];
  note?: string;
  doLabel: string;
  whatLabel: string;
  busy: boolean;
  onDo: () => void;
}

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

export interface AskBoxProps {
  label: string;
  placeholder: string;
  sendLabel: string;
  disabled: boolean;
  onSend: (text: string) => void;
}

/** One-line message form; typing stays possible while disabled, sending does not. */
export function AskBox({ label, placeholder, sendLabel, disabled, onSend }: AskBoxProps) {
  const [text, setText] = useState("");
  const inputId = useId();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const trimmed = text.trim();
    if (disabled || trimmed === "") return;
    onSend(trimmed);
    setText("");
  };
  return (
    <form className="ask-box" onSubmit={submit}>
      <label htmlFor={inputId} className="visually-hidden">
        {label}
      </label>
      <input
        id={inputId}
        type="text"
        value={text}
        maxLength={MESSAGE_LIMIT}
        placeholder={placeholder}
        autoComplete="off"
        onChange={(event) => setText(event.target.value)}
      />
      <IconButton type="submit" primary label={sendLabel} disabled={disabled}>
        <Send size={20} />
      </IconButton>
    </form>
  );
}
