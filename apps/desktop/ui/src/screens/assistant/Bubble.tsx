import type { ReactNode } from "react";

/** One chat bubble: the user's on the right, the assistant's on the left. */
export function Bubble({ from, children }: { from: "user" | "assistant"; children: ReactNode }) {
  return <div className={`bubble bubble-${from}`}>{children}</div>;
}
