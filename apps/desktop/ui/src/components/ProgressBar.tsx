import type { Hue } from "./TopicBadge";
import "./ProgressBar.css";

export interface ProgressBarProps {
  done: number;
  total: number;
  label: string;
  hue?: Hue;
}

export function progressPercent(done: number, total: number): number {
  return total > 0 ? Math.round((done / total) * 100) : 0;
}

export function ProgressBar({ done, total, label, hue = "all" }: ProgressBarProps) {
  return (
    <div
      className="progress"
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={total}
      aria-valuenow={done}
      aria-label={label}
    >
      <div className={`progress-fill hue-${hue}`} style={{ width: `${progressPercent(done, total)}%` }} />
    </div>
  );
}
