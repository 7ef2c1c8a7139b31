// Small report fixtures for screen tests: only what a test names differs from an empty result.
import type { Finding, FixOutcome, NetworkReport, StartupItem, TopicReport } from "../lib/types";

export function finding(id: Finding["id"], args: Finding["args"] = {}): Finding {
  return {
    id,
    severity: "suggestion",
    title_key: `finding.${id}.title`,
    body_key: `finding.${id}.body`,
    args,
    recipe_id: null,
    params: {},
  };
}

export function topicReport(patch: Partial<TopicReport> = {}): TopicReport {
  return {
    topic: "all",
    findings: [],
    system_drive: null,
    cleanable: [],
    clean_minimum: 100_000_000,
    startup: [],
    uptime_days: null,
    security: null,
    browsers: [],
    recent_apps: [],
    new_apps: [],
    defender_scan: false,
    fine: [],
    demo: false,
    ...patch,
  };
}

export function startupItem(patch: Partial<StartupItem> & { id: string }): StartupItem {
  return {
    name: patch.id.slice(patch.id.lastIndexOf(":") + 1),
    publisher: null,
    enabled: true,
    class: "candidate",
    description: null,
    can_change: true,
    ...patch,
  };
}

export function networkReport(patch: Partial<NetworkReport> = {}): NetworkReport {
  return { steps: [], problem: null, wifi: true, vpn_active: false, admin_helper: false, demo: false, ...patch };
}

export function outcome(patch: Partial<FixOutcome> = {}): FixOutcome {
  return {
    finding_id: "assistant",
    recipe_id: "clear_proxy",
    entry_id: 1,
    ok: true,
    changed: [],
    undoable: true,
    freed_bytes: null,
    result_unknown: false,
    journal_failed: false,
    blocked_by: null,
    blocked_undoable: false,
    ...patch,
  };
}

export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
