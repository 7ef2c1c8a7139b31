import { Check, Loader, Minus, X } from "lucide-react";
import "./StepList.css";

export type StepRowState = "busy" | "ok" | "failed" | "skipped";

export interface StepRow {
  id: string;
  label: string;
  state: StepRowState;
  stateLabel: string;
}

function StepIcon({ state }: { state: StepRowState }) {
  switch (state) {
    case "busy":
      return <Loader size={18} strokeWidth={2} className="spin" />;
    case "ok":
      return <Check size={18} strokeWidth={3} />;
    case "failed":
      return <X size={18} strokeWidth={3} />;
    case "skipped":
      return <Minus size={18} strokeWidth={3} />;
  }
}

export function StepList({ steps }: { steps: readonly StepRow[] }) {
  return (
    <ul className="step-list stagger">
      {steps.map((step) => (
        <li key={step.id} className={`step step-${step.state}`}>
          <span className="step-icon" aria-hidden="true">
            <StepIcon state={step.state} />
          </span>
          <span className="step-label">{step.label}</span>
          <span className="step-state">{step.stateLabel}</span>
        </li>
      ))}
    </ul>
  );
}
