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

/**
 * A fix that did not do what it was asked, in each shape its outcome takes (the fix is of
 * `recipe`, its entry, if any, 5, the earlier change that kept it from running 3), with the keys
 * every screen that shows it tells it by: its heading's suffix, its words and its Undo.
 */
export function failedShapes(recipe: FixOutcome["recipe_id"]) {
  const failed = (patch: Partial<FixOutcome>) =>
    outcome({ recipe_id: recipe, ok: false, entry_id: null, undoable: false, ...patch });
  return [
    [
      "unknown",
      failed({ entry_id: 5, undoable: true, result_unknown: true }),
      "attempt",
      "done.result_unknown_undo",
      "done.undo",
    ],
    ["unknown, no undo", failed({ entry_id: 5, result_unknown: true }), "attempt", "done.result_unknown", null],
    ["left", failed({ entry_id: 5, undoable: true }), "failed", "done.left_changed", "done.undo"],
    ["journal failed", failed({ journal_failed: true }), "failed", "done.journal_failed", null],
    ["journal failed, left", failed({ entry_id: 5, journal_failed: true }), "failed", "done.journal_failed_left", null],
    ["blocked", failed({ blocked_by: 3, blocked_undoable: true }), "failed", "done.blocked_undo", "done.undo_earlier"],
    ["blocked, no undo", failed({ blocked_by: 3 }), "failed", "done.blocked", null],
    [
      "blocked, put-back unknown",
      failed({ blocked_by: 3, blocked_undoable: true, result_unknown: true }),
      "failed",
      "done.blocked_unknown_undo",
      "done.undo_earlier",
    ],
    [
      "blocked, put-back unknown, no undo",
      failed({ blocked_by: 3, result_unknown: true }),
      "failed",
      "done.blocked_unknown",
      null,
    ],
    [
      "blocked, journal failed",
      failed({ blocked_by: 3, blocked_undoable: true, journal_failed: true }),
      "failed",
      "done.blocked_journal",
      null,
    ],
    ["unchanged", failed({}), "failed", "done.nothing_changed", null],
  ] as const;
}

/** Each of `cases` in English and in Ukrainian. */
export const inBothLanguages = <T extends readonly unknown[]>(cases: readonly T[]) =>
  cases.flatMap((c) => [["en", ...c] as const, ["uk", ...c] as const]);
