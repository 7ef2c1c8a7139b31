import { create } from "zustand";
import type { ApplyReport, FixOutcome, ScanReport, Topic, TopicReport } from "../lib/types";

export const SCREENS = ["home", "topic", "done", "network", "assistant", "history", "settings"] as const;
export type Screen = (typeof SCREENS)[number];

export interface LastCheck {
  /** Milliseconds since 1970. */
  at: number;
  found: number;
}

export interface NavigationState {
  screen: Screen;
  draft: string;
  report: ScanReport | null;
  topic: Topic | null;
  outcomes: FixOutcome[];
  restorePoint: boolean;
  autoResult: TopicReport | null;
  preset: TopicReport | null;
  lastCheck: LastCheck | null;
}

export interface NavigationStore extends NavigationState {
  go: (screen: Screen) => void;
  check: (topic: Topic) => void;
  ask: (text: string) => void;
  showDone: (report: ApplyReport) => void;
}

export function initialNavigation(): NavigationState {
  return {
    screen: "home",
    draft: "",
    report: null,
    topic: null,
    outcomes: [],
    restorePoint: false,
    autoResult: null,
    preset: null,
    lastCheck: null,
  };
}

export const useNavigation = create<NavigationStore>()((set) => ({
  ...initialNavigation(),
  go: (screen) => set({ screen }),
  check: (topic) => set({ screen: "topic", topic }),
  ask: (text) => set({ screen: "assistant", draft: text }),
  showDone: (report) => set({ screen: "done", outcomes: report.outcomes, restorePoint: report.restore_point }),
}));

/** The report fields a full check leaves as the page's current report. */
export function reportOf(result: ScanReport | TopicReport): ScanReport {
  return { findings: result.findings, fine: result.fine, defender_scan: result.defender_scan, demo: result.demo };
}
