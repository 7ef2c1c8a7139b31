import { Send } from "lucide-react";
import { useId, useState, type FormEvent } from "react";
import { IconButton } from "../../components";
import { MESSAGE_LIMIT } from "../../lib/assistant";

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
