// One wrapper per application command. Outside the application window each answers with sample data.

import { inAppShell, invoke, listen } from "./bridge";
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
import type {
  ApplyReport,
  FixRequest,
  HistoryItem,
  NetworkReport,
  NetworkStep,
  ProbeArea,
  ScanReport,
  Site,
  StepState,
  SystemPage,
  Topic,
  TopicReport,
} from "./types";
import { PROBE_AREAS } from "./types";

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Subscribes first and sends only once the subscription stands, so no progress event is missed;
 * the subscription ends when the command settles, whichever way.
 */
async function withProgress<P, R>(event: string, onEvent: (payload: P) => void, send: () => Promise<R>): Promise<R> {
  const unlisten = await listen<P>(event, onEvent);
  try {
    return await send();
  } finally {
    unlisten();
  }
}

export async function runTopicCheck(topic: Topic, onArea: (area: ProbeArea) => void): Promise<TopicReport> {
  if (!inAppShell()) {
    for (const area of topicAreas[topic]) {
      await wait(260);
      onArea(area);
    }
    return sampleTopicReport(topic);
  }
  return withProgress("topic-step", onArea, () => invoke<TopicReport>("topic_check", { topic }));
}

export async function runScan(onArea: (area: ProbeArea) => void): Promise<ScanReport> {
  if (!inAppShell()) {
    for (const area of PROBE_AREAS) {
      await wait(220);
      onArea(area);
    }
    return sampleScanReport();
  }
  return withProgress("scan-step", onArea, () => invoke<ScanReport>("scan"));
}

export async function runNetworkCheck(onStep: (step: NetworkStep, state: StepState) => void): Promise<NetworkReport> {
  if (!inAppShell()) {
    const report = sampleNetworkReport();
    for (const [step, state] of report.steps) onStep(step, state);
    return report;
  }
  return withProgress<{ step: NetworkStep; state: StepState }, NetworkReport>(
    "network-step",
    (payload) => onStep(payload.step, payload.state),
    () => invoke<NetworkReport>("network_check"),
  );
}

/** True when the scan found threats. */
export async function runDefenderScan(): Promise<boolean> {
  if (!inAppShell()) {
    await wait(1500);
    return false;
  }
  return invoke<boolean>("defender_scan");
}

export async function applyFixes(fixes: FixRequest[]): Promise<ApplyReport> {
  if (!inAppShell()) return previewApply(fixes);
  return invoke<ApplyReport>("apply_fixes", { fixes });
}

export async function loadHistory(): Promise<HistoryItem[]> {
  if (!inAppShell()) return previewHistory();
  return invoke<HistoryItem[]>("history");
}

export async function undoFix(id: number): Promise<void> {
  if (!inAppShell()) {
    previewUndo(id);
    return;
  }
  await invoke("undo_fix", { id });
}

/** The change keys a fix would make, or null when there are none or the request was refused. */
export async function previewChanges(request: FixRequest): Promise<string[] | null> {
  let keys: string[];
  if (!inAppShell()) {
    keys = sampleChangeKeys(request);
  } else {
    try {
      keys = await invoke<string[]>("preview_fix", { recipeId: request.recipe_id, params: request.params });
    } catch {
      return null;
    }
  }
  return Array.isArray(keys) && keys.length > 0 ? keys : null;
}

// Callers never wait for these and have nothing to show on failure, so they never reject.

export async function openSystemPage(page: SystemPage): Promise<void> {
  if (inAppShell()) await invoke("open_system_page", { page }).catch(() => undefined);
}

export async function openWebsite(site: Site): Promise<void> {
  if (inAppShell()) await invoke("open_website", { site }).catch(() => undefined);
}

export async function restartComputer(): Promise<void> {
  if (inAppShell()) await invoke("restart_computer").catch(() => undefined);
}
