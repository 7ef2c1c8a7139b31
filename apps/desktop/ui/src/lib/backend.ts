// The application's commands as the page uses them. One backend answers them for the whole page:
// inside the application window the application itself, in an ordinary browser the preview, whose
// sample data is a chunk of its own that the application window never fetches.

import { inAppShell, invoke, listen } from "./bridge";
import type { EventName, Events } from "./commands";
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

export interface Backend {
  topicCheck(topic: Topic, onArea: (area: ProbeArea) => void): Promise<TopicReport>;
  scan(onArea: (area: ProbeArea) => void): Promise<ScanReport>;
  networkCheck(onStep: (step: NetworkStep, state: StepState) => void): Promise<NetworkReport>;
  /** True when the scan found threats. */
  defenderScan(): Promise<boolean>;
  applyFixes(fixes: FixRequest[]): Promise<ApplyReport>;
  history(): Promise<HistoryItem[]>;
  undoFix(id: number): Promise<void>;
  /** The change keys the fix would make; rejects when the request is refused. */
  previewFix(request: FixRequest): Promise<string[]>;
  openSystemPage(page: SystemPage): Promise<void>;
  openWebsite(site: Site): Promise<void>;
  restartComputer(): Promise<void>;
}

/**
 * Subscribes first and sends only once the subscription stands, so no progress event is missed;
 * the subscription ends when the command settles, whichever way.
 */
async function withProgress<E extends EventName, R>(
  event: E,
  onEvent: (payload: Events[E]) => void,
  send: () => Promise<R>,
): Promise<R> {
  const unlisten = await listen(event, onEvent);
  try {
    return await send();
  } finally {
    unlisten();
  }
}

/** The application, through the host's bridge. */
export const appBackend: Backend = {
  topicCheck: (topic, onArea) => withProgress("topic-step", onArea, () => invoke("topic_check", { topic })),
  scan: (onArea) => withProgress("scan-step", onArea, () => invoke("scan")),
  networkCheck: (onStep) =>
    withProgress(
      "network-step",
      (payload) => onStep(payload.step, payload.state),
      () => invoke("network_check"),
    ),
  defenderScan: () => invoke("defender_scan"),
  applyFixes: (fixes) => invoke("apply_fixes", { fixes }),
  history: () => invoke("history"),
  undoFix: async (id) => {
    await invoke("undo_fix", { id });
  },
  previewFix: (request) => invoke("preview_fix", { recipeId: request.recipe_id, params: request.params }),
  openSystemPage: async (page) => {
    await invoke("open_system_page", { page });
  },
  openWebsite: async (site) => {
    await invoke("open_website", { site });
  },
  restartComputer: async () => {
    await invoke("restart_computer");
  },
};

let chosen: Backend | null = null;
let choosing: Promise<Backend> | null = null;

/**
 * Picks the page's backend: the application inside its window, otherwise the preview. The page
 * calls it once at start; until then the first command makes the choice.
 */
export function chooseBackend(): Promise<Backend> {
  if (inAppShell()) {
    chosen = appBackend;
    choosing = Promise.resolve(appBackend);
    return choosing;
  }
  chosen = null;
  const pending = import("./preview").then(({ previewBackend }) => {
    if (choosing === pending) chosen = previewBackend;
    return previewBackend;
  });
  choosing = pending;
  return pending;
}

/** Runs `call` on the chosen backend, at once when it is ready. */
function onBackend<T>(call: (backend: Backend) => Promise<T>): Promise<T> {
  if (chosen) return call(chosen);
  return (choosing ?? chooseBackend()).then(call);
}

export function runTopicCheck(topic: Topic, onArea: (area: ProbeArea) => void): Promise<TopicReport> {
  return onBackend((b) => b.topicCheck(topic, onArea));
}

export function runScan(onArea: (area: ProbeArea) => void): Promise<ScanReport> {
  return onBackend((b) => b.scan(onArea));
}

export function runNetworkCheck(onStep: (step: NetworkStep, state: StepState) => void): Promise<NetworkReport> {
  return onBackend((b) => b.networkCheck(onStep));
}

/** True when the scan found threats. */
export function runDefenderScan(): Promise<boolean> {
  return onBackend((b) => b.defenderScan());
}

export function applyFixes(fixes: FixRequest[]): Promise<ApplyReport> {
  return onBackend((b) => b.applyFixes(fixes));
}

export function loadHistory(): Promise<HistoryItem[]> {
  return onBackend((b) => b.history());
}

export function undoFix(id: number): Promise<void> {
  return onBackend((b) => b.undoFix(id));
}

/** The change keys a fix would make, or null when there are none or the request was refused. */
export async function previewChanges(request: FixRequest): Promise<string[] | null> {
  let keys: string[];
  try {
    keys = await onBackend((b) => b.previewFix(request));
  } catch {
    return null;
  }
  return Array.isArray(keys) && keys.length > 0 ? keys : null;
}

// Callers never wait for these and have nothing to show on failure, so they never reject.

export async function openSystemPage(page: SystemPage): Promise<void> {
  await onBackend((b) => b.openSystemPage(page)).catch(() => undefined);
}

export async function openWebsite(site: Site): Promise<void> {
  await onBackend((b) => b.openWebsite(site)).catch(() => undefined);
}

export async function restartComputer(): Promise<void> {
  await onBackend((b) => b.restartComputer()).catch(() => undefined);
}
