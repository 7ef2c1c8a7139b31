// The backend of an ordinary browser (no application window): the sample data, with a check's
// steps walked at a readable pace. A chunk of its own, fetched only in that case.

import type { Backend } from "./backend";
import {
  previewApply,
  previewHistory,
  previewUndo,
  sampleChangeKeys,
  sampleNetworkReport,
  sampleScanReport,
  sampleTopicReport,
} from "./sample";
import { topicAreas } from "./topics";
import { PROBE_AREAS } from "./types";

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export const previewBackend: Backend = {
  async topicCheck(topic, onArea) {
    for (const area of topicAreas[topic]) {
      await wait(260);
      onArea(area);
    }
    return sampleTopicReport(topic);
  },
  async scan(onArea) {
    for (const area of PROBE_AREAS) {
      await wait(220);
      onArea(area);
    }
    return sampleScanReport();
  },
  async networkCheck(onStep) {
    const report = sampleNetworkReport();
    for (const [step, state] of report.steps) onStep(step, state);
    return report;
  },
  async defenderScan() {
    await wait(1500);
    return false;
  },
  applyFixes: async (fixes) => previewApply(fixes),
  history: async () => previewHistory(),
  undoFix: async (id) => previewUndo(id),
  previewFix: async (request) => sampleChangeKeys(request),
  // Nothing to open outside the application window.
  openSystemPage: async () => undefined,
  openWebsite: async () => undefined,
  restartComputer: async () => undefined,
};
