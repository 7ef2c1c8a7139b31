// Runtime checks of the wire types in lib/types.ts. Objects are strict (a key the page does not
// know fails), and each schema's type must equal its type in lib/types.ts exactly, so the two
// cannot drift apart: a field added, removed or changed on one side fails type checking here.
import { z } from "zod";
import type * as types from "../../lib/types";
import {
  CLEAN_AREAS,
  FINDING_IDS,
  FINE_AREAS,
  FIX_SOURCES,
  JOURNAL_STATUSES,
  NETWORK_PROBLEMS,
  NETWORK_STEPS,
  PROBE_AREAS,
  RECIPE_IDS,
  SEVERITIES,
  STARTUP_CLASSES,
  STEP_STATES,
  TOPICS,
} from "../../lib/types";

export type Equal<A, B> = (<T>() => T extends A ? 1 : 2) extends <T>() => T extends B ? 1 : 2 ? true : false;
/** Compiles only when `T` is true. */
export type Assert<T extends true> = T;

// Sizes, counts, days and ids travel as unsigned whole numbers.
const count = z.number().int().nonnegative();
const text = z.string();
export const recipeId = z.enum(RECIPE_IDS);

const finding = z.strictObject({
  id: z.enum(FINDING_IDS),
  severity: z.enum(SEVERITIES),
  title_key: text,
  body_key: text,
  args: z.record(text, z.union([text, z.number(), z.boolean(), z.null(), z.array(text)])),
  recipe_id: recipeId.nullable(),
  params: z.record(text, z.unknown()),
});

// Typed as texts in lib/types.ts; on the wire only the names of areas that can be fine.
const fine = z.array(text).refine((areas) => areas.every((area) => (FINE_AREAS as readonly string[]).includes(area)), {
  message: "not an area that can be fine",
});

export const scanReport = z.strictObject({
  findings: z.array(finding),
  fine,
  defender_scan: z.boolean(),
  demo: z.boolean(),
});

const app = z.strictObject({ name: text, publisher: text.nullable(), days_ago: count.nullable() });

export const topicReport = z.strictObject({
  topic: z.enum(TOPICS),
  findings: z.array(finding),
  system_drive: z
    .strictObject({ letter: text, total_bytes: count, free_bytes: count, is_system: z.boolean() })
    .nullable(),
  cleanable: z.array(z.tuple([z.enum(CLEAN_AREAS), z.strictObject({ bytes: count, files: count })])),
  clean_minimum: count,
  startup: z.array(
    z.strictObject({
      id: text,
      name: text,
      publisher: text.nullable(),
      enabled: z.boolean(),
      class: z.enum(STARTUP_CLASSES),
      description: z.strictObject({ en: text, uk: text }).nullable(),
      can_change: z.boolean(),
    }),
  ),
  uptime_days: count.nullable(),
  security: z
    .strictObject({
      defender_enabled: z.boolean(),
      realtime_protection: z.boolean(),
      definitions_age_days: count.nullable(),
      other_antivirus: z.array(text),
    })
    .nullable(),
  browsers: z.array(
    z.strictObject({
      browser: z.enum(["chrome", "edge"]),
      extensions: z.array(
        z.strictObject({
          id: text,
          name: text,
          enabled: z.boolean(),
          from_store: z.boolean(),
          all_sites: z.boolean(),
          by_other_program: z.boolean(),
        }),
      ),
      search_host: text.nullable(),
    }),
  ),
  recent_apps: z.array(app),
  new_apps: z.array(app),
  defender_scan: z.boolean(),
  fine,
  demo: z.boolean(),
});

export const networkStep = z.enum(NETWORK_STEPS);
export const stepState = z.enum(STEP_STATES);

export const networkReport = z.strictObject({
  steps: z.array(z.tuple([networkStep, stepState])).length(NETWORK_STEPS.length),
  problem: z.enum(NETWORK_PROBLEMS).nullable(),
  wifi: z.boolean(),
  vpn_active: z.boolean(),
  admin_helper: z.boolean(),
  demo: z.boolean(),
});

const fixSource = z.union([
  z.enum(FIX_SOURCES),
  z.templateLiteral(["network_", z.enum(NETWORK_PROBLEMS)]),
  z.enum(FINDING_IDS),
]);

export const fixRequest = z.strictObject({
  finding_id: fixSource,
  recipe_id: recipeId,
  params: z.record(text, z.unknown()),
});

export const fixPreview = z.strictObject({ changes: z.array(text), reversible: z.boolean() });

export const applyReport = z.strictObject({
  outcomes: z.array(
    z.strictObject({
      finding_id: fixSource,
      recipe_id: recipeId,
      entry_id: count.nullable(),
      ok: z.boolean(),
      changed: z.array(text),
      undoable: z.boolean(),
      freed_bytes: count.nullable(),
      result_unknown: z.boolean(),
      journal_failed: z.boolean(),
      blocked_by: count.nullable(),
      blocked_undoable: z.boolean(),
    }),
  ),
  restore_point: z.boolean(),
});

export const historyItem = z.strictObject({
  id: count,
  created_at: count,
  title_key: text,
  status: z.enum(JOURNAL_STATUSES),
  can_undo: z.boolean(),
  reversible: z.boolean(),
  freed_bytes: count.nullable(),
  result_unknown: z.boolean(),
  left_undone: z.boolean(),
});

export const probeArea = z.enum(PROBE_AREAS);
export const networkStepEvent = z.strictObject({ step: networkStep, state: stepState });

export type Checks = [
  Assert<Equal<z.infer<typeof scanReport>, types.ScanReport>>,
  Assert<Equal<z.infer<typeof topicReport>, types.TopicReport>>,
  Assert<Equal<z.infer<typeof networkReport>, types.NetworkReport>>,
  Assert<Equal<z.infer<typeof fixRequest>, types.FixRequest>>,
  Assert<Equal<z.infer<typeof fixPreview>, types.FixPreview>>,
  Assert<Equal<z.infer<typeof applyReport>, types.ApplyReport>>,
  Assert<Equal<z.infer<typeof historyItem>, types.HistoryItem>>,
  Assert<Equal<z.infer<typeof probeArea>, types.ProbeArea>>,
  Assert<Equal<z.infer<typeof networkStepEvent>, { step: types.NetworkStep; state: types.StepState }>>,
];
