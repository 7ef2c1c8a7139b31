import "./Switch.css";

export interface SwitchProps {
  on: boolean;
  label: string;
  onChange: (on: boolean) => void;
}

export function Switch({ on, label, onChange }: SwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label={label}
      className={on ? "switch switch-on" : "switch"}
      onClick={() => onChange(!on)}
    >
      <span className="switch-knob" aria-hidden="true" />
    </button>
  );
}
