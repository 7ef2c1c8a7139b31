// The recorded calls against the page's wire types and dictionary: what the page sends, the
// events it listens to and every answer, key by key.
import { z } from "zod";
import i18n from "../../i18n";
import { pluralArgs, splitChangeKey } from "../../i18n/format";
import { sampleReversible, sampleTopicReport } from "../../lib/sample";
import { topicAreas } from "../../lib/topics";
import type { ApplyReport, Finding, FixPreview, HistoryItem, Topic, TopicReport } from "../../lib/types";
import {
  FINDING_IDS,
  FINE_AREAS,
  NETWORK_STEPS,
  PROBE_AREAS,
  RECIPE_IDS,
  SITES,
  SYSTEM_PAGES,
  TOPICS,
} from "../../lib/types";
import { topicFindingIds } from "../../screens/topic/findings";
import { en, uk } from "../dictionary";
import { exchange, exchanges, type Exchange } from "./fixtures";
import type { AppCommand, ArgsOf, Events, ResultOf } from "../../lib/commands";
import * as wire from "./schema";
import type { Assert, Equal } from "./schema";
import recipes from "./recipes.json";
import checks from "./topics.json";

const count = z.number().int().nonnegative();

/** What the page sends with each command (a command without arguments sends none, recorded as {}). */
const argsOf = {
  scan: z.strictObject({}),
  topic_check: z.strictObject({ topic: z.enum(TOPICS) }),
  network_check: z.strictObject({}),
  defender_scan: z.strictObject({}),
  apply_fixes: z.strictObject({ fixes: z.array(wire.fixRequest).length(1) }),
  history: z.strictObject({}),
  undo_fix: z.strictObject({ id: count }),
  preview_fix: z.strictObject({ recipeId: wire.recipeId, params: z.record(z.string(), z.unknown()) }),
  open_system_page: z.strictObject({ page: z.enum(SYSTEM_PAGES) }),
  open_website: z.strictObject({ site: z.enum(SITES) }),
  restart_computer: z.strictObject({}),
} satisfies Record<AppCommand, z.ZodType>;

const answerOf = {
  scan: wire.scanReport,
  topic_check: wire.topicReport,
  network_check: wire.networkReport,
  defender_scan: z.boolean(), // threats found
  apply_fixes: wire.applyReport,
  history: z.array(wire.historyItem),
  undo_fix: z.null(),
  preview_fix: wire.fixPreview,
  open_system_page: z.null(),
  open_website: z.null(),
  restart_computer: z.null(),
} satisfies Record<AppCommand, z.ZodType>;

// The bridge's command map (lib/commands.ts) must say exactly what these schemas check: a command
// added there, or an argument or result changed on either side, fails type checking here.
type Sent<C extends AppCommand> = ArgsOf<C> extends undefined ? z.infer<(typeof argsOf)["scan"]> : ArgsOf<C>;
type ArgsMatch = { [C in AppCommand]: Equal<z.infer<(typeof argsOf)[C]>, Sent<C>> };
type ResultsMatch = { [C in AppCommand]: Equal<z.infer<(typeof answerOf)[C]>, ResultOf<C>> };
export type CommandMap = [Assert<ArgsMatch[AppCommand]>, Assert<ResultsMatch[AppCommand]>];
export type EventMap = [
  Assert<Equal<z.infer<typeof wire.probeArea>, Events["scan-step"]>>,
  Assert<Equal<z.infer<typeof wire.probeArea>, Events["topic-step"]>>,
  Assert<Equal<z.infer<typeof wire.networkStepEvent>, Events["network-step"]>>,
];

const eventOf: Record<string, [string, z.ZodType]> = {
  scan: ["scan-step", wire.probeArea],
  topic_check: ["topic-step", wire.probeArea],
  network_check: ["network-step", wire.networkStepEvent],
};

function problems(schema: z.ZodType, value: unknown): string[] {
  const result = schema.safeParse(value);
  return result.success ? [] : result.error.issues.map((issue) => `${issue.path.join(".")}: ${issue.message}`);
}

// Unknown names sent on purpose, so that the refusal lists the names the application accepts.
const refusals = ["names/topic_check", "names/open_system_page", "names/open_website"];
const all = [...exchanges.keys()].filter((name) => !refusals.includes(name)).sort();
const answered = (command: string): [string, Exchange][] =>
  all.map((name): [string, Exchange] => [name, exchange(name)]).filter(([, e]) => e.command === command && e.ok);

describe("recorded calls", () => {
  it("cover every command the page sends and the answers it reads", () => {
    const commands = new Set(all.map((name) => exchange(name).command));
    expect([...commands].sort()).toEqual(Object.keys(argsOf).sort());
    for (const topic of TOPICS) expect(all).toContain(`sample/topic_check.${topic}`);
  });

  it.each(all)("%s: arguments, events and answer have the page's types", (name) => {
    const call = exchange(name);
    const command = call.command as AppCommand;
    expect(problems(argsOf[command], call.args)).toEqual([]);

    const [event, payload] = eventOf[command] ?? [null, null];
    for (const e of call.events) {
      expect(e.event).toBe(event);
      expect(problems(payload!, e.payload)).toEqual([]);
    }

    // A rejection is one plain text, which the page never shows.
    expect(problems(call.ok ? answerOf[command] : z.string().min(1), call.answer)).toEqual([]);
  });

  it.each(answered("topic_check"))("%s: one topic-step per area of the topic, for the topic asked", (_, call) => {
    const topic = (call.args as { topic: Topic }).topic;
    expect((call.answer as { topic: string }).topic).toBe(topic);
    expect(call.events.map((e) => e.payload).sort()).toEqual([...topicAreas[topic]].sort());
  });

  it.each(answered("network_check"))("%s: six network-steps in order, as the report lists them", (_, call) => {
    const steps = call.events.map((e) => e.payload as { step: string; state: string });
    expect(steps.map((s) => s.step)).toEqual([...NETWORK_STEPS]);
    expect(steps.map((s) => [s.step, s.state])).toEqual((call.answer as { steps: unknown }).steps);
  });

  it.each(answered("apply_fixes"))("%s: one outcome per request, echoing it", (_, call) => {
    const { fixes } = call.args as { fixes: { finding_id: string; recipe_id: string }[] };
    const { outcomes } = call.answer as ApplyReport;
    expect(outcomes.map((o) => [o.finding_id, o.recipe_id])).toEqual(fixes.map((f) => [f.finding_id, f.recipe_id]));
  });
});

describe("names the application accepts", () => {
  it.each([
    ["names/topic_check", TOPICS],
    ["names/open_system_page", SYSTEM_PAGES],
    ["names/open_website", SITES],
  ])("%s: exactly the page's list, in its order", (name, list) => {
    const refusal = exchange(name);
    expect(refusal.ok).toBe(false);
    const accepted = String(refusal.answer).split("expected one of ")[1] ?? "";
    expect([...accepted.matchAll(/`([^`]+)`/g)].map((m) => m[1])).toEqual([...list]);
  });
});

// The application's own tables of probe areas, topics and finding ids (topics.json), which the
// page keeps copies of: an id added or renamed there fails here until the page's lists follow.
describe("ids the checks are keyed by", () => {
  const keptBy = (topic: string) => checks.topics.find((t) => t.topic === topic)?.finding_ids ?? [];

  it("are the page's lists, in the application's order", () => {
    expect([...PROBE_AREAS]).toEqual(checks.probe_areas);
    expect([...FINE_AREAS]).toEqual(checks.fine_areas);
    expect([...TOPICS]).toEqual(checks.topics.map((t) => t.topic));
    expect([...FINDING_IDS]).toEqual(checks.findings.map((f) => f.id));
  });

  it.each(checks.topics)("$topic: the steps shown are the areas the check probes, in its order", ({ topic, areas }) => {
    expect(topicAreas[topic as Topic]).toEqual(areas);
  });

  it("give each finding a topic's check keeps one section of the results, of that topic", () => {
    for (const [section, ids] of Object.entries(topicFindingIds)) {
      for (const id of ids) expect(keptBy(section), `${section} shows ${id}`).toContain(id);
    }
    const kept = checks.topics.filter((t) => t.topic !== "all").flatMap((t) => t.finding_ids);
    expect(new Set(Object.values(topicFindingIds).flat())).toEqual(new Set(kept));
  });

  it.each(TOPICS)("the sample %s report holds only findings its check keeps, and its clean-up minimum", (topic) => {
    for (const { id } of sampleTopicReport(topic).findings) expect(keptBy(topic)).toContain(id);
    const recorded = exchange(`sample/topic_check.${topic}`).answer as TopicReport;
    expect(sampleTopicReport(topic).clean_minimum).toBe(recorded.clean_minimum);
  });
});

// The application's recipes (recipes.json), which the page names in fix requests and its sample
// data answers for.
describe("recipes a fix may name", () => {
  it("are the page's list, in the application's order", () => {
    expect([...RECIPE_IDS]).toEqual(recipes.map((r) => r.id));
  });

  it("can be undone in the sample data exactly where the application's can", () => {
    expect(sampleReversible).toEqual(Object.fromEntries(recipes.map((r) => [r.id, r.reversible])));
  });
});

// The page builds its texts from the keys and arguments the application sends.
describe("text keys the application sends", () => {
  const languages = [
    ["en", en],
    ["uk", uk],
  ] as const;
  /** A key is present when the dictionary has it, or its plural forms. */
  const present = (flat: Record<string, string>, key: string) => key in flat || `${key}_other` in flat;
  const textOf = (lng: string, key: string, args: object) => String(i18n.getFixedT(lng)(key, args as never));

  const findings = all
    .filter((name) => ["scan", "topic_check"].includes(exchange(name).command) && exchange(name).ok)
    .flatMap((name) => (exchange(name).answer as { findings: Finding[] }).findings);
  const changeKeys = all
    .map((name) => exchange(name))
    .flatMap((call) => {
      if (!call.ok) return [];
      if (call.command === "preview_fix") return (call.answer as FixPreview).changes;
      if (call.command === "apply_fixes") return (call.answer as ApplyReport).outcomes.flatMap((o) => o.changed);
      return [];
    });
  const recipeKeys = all
    .map((name) => exchange(name))
    .flatMap((call) => {
      if (!call.ok) return [];
      if (call.command === "apply_fixes") {
        return (call.answer as ApplyReport).outcomes.flatMap((o) =>
          ["done", "note", "failed"].map((end) => `recipe.${o.recipe_id}.${end}`),
        );
      }
      if (call.command === "history") return (call.answer as HistoryItem[]).map((item) => `${item.title_key}.history`);
      return [];
    });

  it("are all sampled by the recordings", () => {
    expect(findings.length).toBeGreaterThan(0);
    expect(changeKeys.length).toBeGreaterThan(0);
    expect(recipeKeys.length).toBeGreaterThan(0);
  });

  it.each(languages)(
    "finding titles and bodies exist in %s and their arguments fill every placeholder",
    (lng, flat) => {
      for (const finding of findings) {
        expect(finding.title_key).toBe(`finding.${finding.id}.title`);
        expect(finding.body_key).toBe(`finding.${finding.id}.body`);
        for (const key of [finding.title_key, finding.body_key]) {
          expect(present(flat, key), `${lng} ${key}`).toBe(true);
          // Looked up as the page does; a plural key without its count would show the key itself.
          const text = textOf(lng, key, pluralArgs(key, finding.args));
          expect(text, `${lng} ${key}`).not.toMatch(/\{\{|\}\}/);
          expect(text, `${lng} ${key}`).not.toBe(key);
        }
      }
    },
  );

  it.each(languages)("change keys and recipe titles exist in %s", (lng, flat) => {
    for (const changeKey of changeKeys) {
      const { key, name } = splitChangeKey(changeKey);
      expect(present(flat, key), `${lng} ${changeKey}`).toBe(true);
      expect(textOf(lng, key, { name })).not.toMatch(/\{\{|\}\}/);
    }
    for (const key of recipeKeys) expect(present(flat, key), `${lng} ${key}`).toBe(true);
  });
});
