// The backend of an ordinary browser (no application window): the sample data, with a check's
// steps walked at a readable pace and fixes kept in a journal of its own, in memory. A chunk of
// its own, fetched only in that case.

import type { Backend } from "./backend";
import { nowMs } from "./clock";
import {
  samplePreview,
  sampleNetworkReport,
  sampleScanReport,
  sampleStartupNames,
  sampleTopicReport,
  stringList,
} from "./sample";
import { topicAreas } from "./topics";
import { PROBE_AREAS, type FixOutcome, type FixRequest, type HistoryItem } from "./types";

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** A fix "applied" here: a journal entry and its outcome. */
function previewFix(fix: FixRequest, id: number): [HistoryItem, FixOutcome] {
  const { reversible } = samplePreview(fix.recipe_id, fix.params);
  const freed =
    fix.recipe_id === "free_disk_space" ? (typeof fix.params.bytes === "number" ? fix.params.bytes : 0) : null;
  const entry: HistoryItem = {
    id,
    created_at: Math.floor(nowMs() / 1000),
    title_key: `recipe.${fix.recipe_id}`,
    status: "applied",
    can_undo: reversible,
    reversible,
    freed_bytes: freed,
    result_unknown: false,
    left_undone: false,
  };
  // Applied changes name a program by its display name, where the sample knows it.
  const areas = stringList(fix.params.areas);
  const changed =
    areas.length === 0
      ? stringList(fix.params.items).map((item) => `action.startup_disable.item:${sampleStartupNames[item] ?? item}`)
      : areas.map((area) => `action.disk_clean.area.${area}`);
  const outcome: FixOutcome = {
    finding_id: fix.finding_id,
    recipe_id: fix.recipe_id,
    entry_id: id,
    ok: true,
    changed,
    undoable: reversible,
    freed_bytes: freed,
    result_unknown: false,
    journal_failed: false,
    blocked_by: null,
    blocked_undoable: false,
  };
  return [entry, outcome];
}

/** A fresh preview: its journal starts empty, as on a page just loaded. */
export function previewBackend(): Backend {
  const journal: HistoryItem[] = [];
  return {
    async topic_check({ topic }, onArea) {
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
    async network_check(onStep) {
      const report = sampleNetworkReport();
      for (const [step, state] of report.steps) onStep({ step, state });
      return report;
    },
    async defender_scan() {
      await wait(1500);
      return false;
    },
    async apply_fixes({ fixes }) {
      const outcomes = fixes.map((fix) => {
        const [entry, outcome] = previewFix(fix, journal.length + 1);
        journal.unshift(entry);
        return outcome;
      });
      return { outcomes, restore_point: true };
    },
    history: async () => journal.map((item) => ({ ...item })),
    async undo_fix({ id }) {
      const entry = journal.find((item) => item.id === id);
      if (entry) {
        entry.status = "undone";
        entry.can_undo = false;
      }
      return null;
    },
    preview_fix: async ({ recipeId, params }) => samplePreview(recipeId, params),
    // Nothing to open outside the application window.
    open_system_page: async () => null,
    open_website: async () => null,
    restart_computer: async () => null,
  };
}
