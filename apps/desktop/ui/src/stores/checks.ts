import { create } from "zustand";
import { nowMs } from "../lib/clock";
import type { AppView, ApplyReport, FixOutcome, ScanReport, TopicReport } from "../lib/types";

/** A full check's findings as the page keeps them, with its new programs when it lists them. */
export type CurrentReport = ScanReport & { new_apps?: AppView[] };

export interface LastCheck {
  /** Milliseconds since 1970. */
  at: number;
  /** What it found; what that counts as follows the programs the user confirms since. */
  found: CurrentReport;
}

/** What the checks and fixes of this session left for the screens. */
export interface CheckState {
  /** The latest full check's findings, which the assistant sends with a question. */
  report: CurrentReport | null;
  lastCheck: LastCheck | null;
  /** The last fixes' outcomes, for the Done screen. */
  outcomes: FixOutcome[];
  restorePoint: boolean;
  /** The automatic check's result while its toast is up. */
  autoResult: TopicReport | null;
  /** A result the full check's screen shows instead of running the check. */
  preset: TopicReport | null;
}

export interface CheckStore extends CheckState {
  /** A full check finished now: its findings become the current report. */
  checked: (result: ScanReport | TopicReport) => void;
  /** A full check run quietly (for the assistant): its findings are kept, not counted as the user's check. */
  keepReport: (report: ScanReport) => void;
  fixed: (report: ApplyReport) => void;
  /** The automatic check's result, shown in its toast. */
  autoFound: (result: TopicReport) => void;
  closeAuto: () => void;
  /** The toast's result is opened: the full check's screen shows it. */
  openAuto: (result: TopicReport) => void;
  clearPreset: () => void;
}

export function initialChecks(): CheckState {
  return { report: null, lastCheck: null, outcomes: [], restorePoint: false, autoResult: null, preset: null };
}

/** The report fields a full check leaves as the page's current report, with its new programs when it lists them. */
export function reportOf(result: ScanReport | TopicReport): CurrentReport {
  const report = {
    findings: result.findings,
    fine: result.fine,
    defender_scan: result.defender_scan,
    demo: result.demo,
  };
  return "new_apps" in result ? { ...report, new_apps: result.new_apps } : report;
}

export const useChecks = create<CheckStore>()((set) => ({
  ...initialChecks(),
  checked: (result) => {
    const report = reportOf(result);
    set({ report, lastCheck: { at: nowMs(), found: report } });
  },
  keepReport: (report) => set({ report }),
  fixed: (report) => set({ outcomes: report.outcomes, restorePoint: report.restore_point }),
  autoFound: (result) => set({ autoResult: result }),
  closeAuto: () => set({ autoResult: null }),
  openAuto: (result) => set({ preset: result, autoResult: null }),
  clearPreset: () => set({ preset: null }),
}));
