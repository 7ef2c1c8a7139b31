import { create } from "zustand";
import type { ApplyReport, Topic, TopicReport } from "../lib/types";
import { useChecks } from "./checks";

export const SCREENS = ["home", "topic", "done", "network", "assistant", "history", "settings"] as const;
export type Screen = (typeof SCREENS)[number];

export interface NavigationState {
  screen: Screen;
  /** The topic the topic screen checks. */
  topic: Topic | null;
  /** A question from the home screen, for the assistant to send. */
  draft: string;
}

export interface NavigationStore extends NavigationState {
  go: (screen: Screen) => void;
  check: (topic: Topic) => void;
  ask: (text: string) => void;
  /** The assistant has taken the draft. */
  clearDraft: () => void;
  /** Fixes were applied: their outcomes on the Done screen. */
  showDone: (report: ApplyReport) => void;
  /** The automatic check's result is opened on the full check's screen. */
  openAutoResult: (result: TopicReport) => void;
}

export function initialNavigation(): NavigationState {
  return { screen: "home", topic: null, draft: "" };
}

export const useNavigation = create<NavigationStore>()((set) => ({
  ...initialNavigation(),
  go: (screen) => set({ screen }),
  check: (topic) => set({ screen: "topic", topic }),
  ask: (text) => set({ screen: "assistant", draft: text }),
  clearDraft: () => set({ draft: "" }),
  showDone: (report) => {
    // The outcomes first, so the Done screen never shows the previous ones.
    useChecks.getState().fixed(report);
    set({ screen: "done" });
  },
  openAutoResult: (result) => {
    useChecks.getState().openAuto(result);
    set({ screen: "topic", topic: "all" });
  },
}));
