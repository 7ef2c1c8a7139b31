import { useEffect, useState, type ReactNode } from "react";
import { motionIsOff } from "./motion";

/** Value shown after `elapsed` ms of an ease-out count from 0 to `value`. */
export function countUpValue(value: number, elapsed: number, ms: number): number {
  const s = Math.min(1, ms > 0 ? elapsed / ms : 1);
  return Math.round(value * (1 - (1 - s) ** 3));
}

export interface CountUpProps {
  value: number;
  render: (n: number) => ReactNode;
  ms?: number;
}

export function CountUp({ value, render, ms = 900 }: CountUpProps) {
  const [still] = useState(motionIsOff);
  const [n, setN] = useState(0);

  useEffect(() => {
    if (still) return;
    let frame = 0;
    const start = performance.now();
    const tick = (now: number) => {
      const elapsed = now - start;
      setN(countUpValue(value, elapsed, ms));
      if (elapsed < ms) frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [value, ms, still]);

  return (
    <span className="count-up">
      <span aria-hidden="true">{render(still ? value : n)}</span>
      <span className="visually-hidden">{render(value)}</span>
    </span>
  );
}
