import { backend } from "../../lib/backend";
import type { NetworkReport, NetworkStep, StepState } from "../../lib/types";
import { publicDnsToRestore, type LastFix } from "./problems";

export type StepStates = Partial<Record<NetworkStep, StepState>>;

/** One internet check under way: its result, and the steps it has reported so far. */
export interface CheckRun {
  report: Promise<NetworkReport>;
  /** Calls `onSteps` with every new set of step states, starting with those already reported. */
  follow: (onSteps: (states: StepStates) => void) => () => void;
}

export function startCheck(): CheckRun {
  let states: StepStates = {};
  const listeners = new Set<(states: StepStates) => void>();
  const report = backend().network_check(({ step, state }) => {
    states = { ...states, [step]: state };
    for (const listener of listeners) listener(states);
  });
  return {
    report,
    follow: (onSteps) => {
      listeners.add(onSteps);
      // Steps may have come before anyone followed: the check was started by the fix before its view.
      if (Object.keys(states).length > 0) queueMicrotask(() => listeners.has(onSteps) && onSteps(states));
      return () => void listeners.delete(onSteps);
    },
  };
}

/**
 * The check after a fix, and the taking back of public DNS that did not help, so the user's own
 * settings return: `restored` is true or false once that was tried, null when it is not due.
 */
export function checkAfterFix(fix: LastFix): { run: CheckRun; restored: Promise<boolean | null> } {
  const run = startCheck();
  const restored = run.report.then(
    (report) => {
      const entry = fix.outcome?.entry_id ?? null;
      if (!publicDnsToRestore(report, fix) || entry === null) return null;
      return backend()
        .undo_fix({ id: entry })
        .then(
          () => true,
          () => false,
        );
    },
    () => null,
  );
  return { run, restored };
}
