import i18n from "./index";
import { en, uk, type Flat } from "../test/dictionary";
import {
  CLEAN_AREAS,
  FINDING_IDS,
  FINE_AREAS,
  NETWORK_OPS,
  NETWORK_PROBLEMS,
  NETWORK_STEPS,
  PROBE_AREAS,
  RECIPE_IDS,
  SITES,
  STARTUP_CLASSES,
  STEP_STATES,
  SYSTEM_PAGES,
  TOPICS,
} from "../lib/types";

const FORMS = { en: ["one", "other"], uk: ["one", "few", "many", "other"] } as const;
const SUFFIX = /_(zero|one|two|few|many|other)$/;

/** Base keys of a side: plural forms folded into their base key. */
function baseKeys(dict: Flat): Map<string, string[]> {
  const bases = new Map<string, string[]>();
  for (const key of Object.keys(dict)) {
    const match = SUFFIX.exec(key);
    const base = match ? key.slice(0, match.index) : key;
    const forms = bases.get(base) ?? [];
    if (match?.[1]) forms.push(match[1]);
    bases.set(base, forms);
  }
  return bases;
}

const placeholders = (text: string) => new Set(text.match(/\{\{[^}]+\}\}/g) ?? []);
const union = (texts: string[]) => new Set(texts.flatMap((t) => [...placeholders(t)]));
const sorted = (set: Set<string>) => [...set].sort();

const enBases = baseKeys(en);
const ukBases = baseKeys(uk);
const pluralBases = [...enBases].filter(([, forms]) => forms.length > 0).map(([base]) => base);

/** Whether a key can be looked up on a side, directly or through its plural forms. */
const has = (dict: Flat, key: string) => key in dict || `${key}_other` in dict;

describe("dictionary parity", () => {
  it("has the same base keys in both languages", () => {
    expect([...ukBases.keys()].sort()).toEqual([...enBases.keys()].sort());
  });

  it("gives every plural key all forms of its language and nothing else", () => {
    expect(pluralBases.length).toBeGreaterThan(0);
    for (const base of pluralBases) {
      expect(enBases.get(base)?.sort(), `en ${base}`).toEqual([...FORMS.en].sort());
      expect(ukBases.get(base)?.sort(), `uk ${base}`).toEqual([...FORMS.uk].sort());
      expect(base in en || base in uk, `${base} also unsuffixed`).toBe(false);
    }
    const ukOnlyPlural = [...ukBases].filter(([b, forms]) => forms.length > 0 && !pluralBases.includes(b));
    expect(ukOnlyPlural).toEqual([]);
  });

  it("uses the same placeholders in both languages", () => {
    for (const [base, forms] of enBases) {
      if (forms.length === 0) {
        expect(sorted(placeholders(uk[base] ?? "")), base).toEqual(sorted(placeholders(en[base] ?? "")));
        continue;
      }
      const enTexts = FORMS.en.map((f) => en[`${base}_${f}`] ?? "");
      const ukTexts = FORMS.uk.map((f) => uk[`${base}_${f}`] ?? "");
      expect(sorted(union(ukTexts)), base).toEqual(sorted(union(enTexts)));
      // Ukrainian "one" also covers 21, 31, ...: where English shows the count in general, every form must.
      const countShown = placeholders(en[`${base}_other`] ?? "").has("{{count}}");
      for (const [i, text] of ukTexts.entries()) {
        const own = placeholders(text);
        for (const name of union(enTexts)) {
          if (name === "{{count}}") {
            if (countShown) expect(own.has(name), `${base}_${FORMS.uk[i]} lacks {{count}}`).toBe(true);
          } else {
            expect(own.has(name), `${base}_${FORMS.uk[i]} lacks ${name}`).toBe(true);
          }
        }
      }
    }
  });

  it("has no empty texts and no untranslated Ukrainian texts", () => {
    for (const [key, text] of Object.entries(en)) expect(text.trim(), key).not.toBe("");
    // Texts that read the same in both languages on purpose.
    const same = new Set(["app.name", "settings.language_en", "settings.language_uk", "action.startup_disable.item"]);
    for (const [key, text] of Object.entries(uk)) {
      expect(text.trim(), key).not.toBe("");
      if (!same.has(key)) expect(text, key).not.toBe(en[key]);
    }
  });

  it("names the product and the languages the same way on both sides", () => {
    for (const dict of [en, uk]) {
      expect(dict["app.name"]).toBe("Tovrin");
      for (const key of ["welcome.title", "settings.privacy_body", "feedback.hint"])
        expect(dict[key]).toContain("Tovrin");
      expect(dict["settings.language_en"]).toBe("English");
      expect(dict["settings.language_uk"]).toBe("Українська");
    }
  });
});

describe("keys built from backend ids", () => {
  const cases: [string, string[]][] = [
    ["finding texts", FINDING_IDS.flatMap((id) => [`finding.${id}.title`, `finding.${id}.body`])],
    ["finding actions", ["finding.updates_old.action", "finding.antivirus_outdated.action"]],
    ["recipe texts", RECIPE_IDS.flatMap((id) => ["done", "note", "failed", "history"].map((s) => `recipe.${id}.${s}`))],
    ["recipes that cannot be undone", ["recipe.flush_dns.no_undo", "recipe.renew_ip.no_undo"]],
    [
      "change keys",
      [
        "action.startup_disable.item",
        ...CLEAN_AREAS.map((a) => `action.disk_clean.area.${a}`),
        ...NETWORK_OPS.map((op) => `action.network.${op}`),
      ],
    ],
    ["probe-area steps", PROBE_AREAS.map((a) => `scan.step.${a}`)],
    ["fine areas", FINE_AREAS.map((a) => `results.area.${a}`)],
    ["system pages", SYSTEM_PAGES.map((p) => `results.open.${p}`)],
    ["network steps", NETWORK_STEPS.map((s) => `network.step.${s}`)],
    ["network states", [...STEP_STATES, "busy"].map((s) => `network.state.${s}`)],
    [
      "network problems",
      NETWORK_PROBLEMS.flatMap((p) => ["title", "body", "step1"].map((s) => `network.problem.${p}.${s}`)),
    ],
    ["public DNS step", ["network.problem.dns_public.step1"]],
    [
      "network fixes",
      RECIPE_IDS.filter((r) => r !== "disable_startup_items" && r !== "free_disk_space").flatMap((r) => [
        `network.fix.${r}`,
        `network.fix.${r}_helped`,
        `network.fix.${r}_not_helped`,
      ]),
    ],
    ["startup classes", STARTUP_CLASSES.map((c) => `topic.slow.class.${c}`)],
    ["cleaning areas", CLEAN_AREAS.map((a) => `topic.disk.area.${a}`)],
    ["topic headings", TOPICS.map((t) => `topic.${t}.checking`)],
    ["outside programs", SITES.map((s) => `assistant.software.${s}`)],
  ];

  it.each(cases)("covers %s in both languages", (_name, keys) => {
    const missing = keys.flatMap((key) =>
      [has(en, key) ? [] : [`en ${key}`], has(uk, key) ? [] : [`uk ${key}`]].flat(),
    );
    expect(missing).toEqual([]);
  });

  it("lists as many numbered steps on both sides for each problem", () => {
    for (const problem of NETWORK_PROBLEMS) {
      const steps = (d: Flat) =>
        Object.keys(d)
          .filter((k) => k.startsWith(`network.problem.${problem}.step`))
          .sort();
      expect(steps(uk), problem).toEqual(steps(en));
    }
  });
});

describe("plural forms", () => {
  const t = (lng: string, key: string, count: number) => i18n.getFixedT(lng)(key, { count });

  it.each([
    [1, "I found 1 thing worth fixing"],
    [0, "I found 0 things worth fixing"],
    [2, "I found 2 things worth fixing"],
  ])("English %d", (count, text) => {
    expect(t("en", "results.title", count)).toBe(text);
  });

  it.each([
    [1, "one"],
    [21, "one"],
    [2, "few"],
    [3, "few"],
    [4, "few"],
    [22, "few"],
    [5, "many"],
    [11, "many"],
    [12, "many"],
    [14, "many"],
    [1.5, "other"],
  ])("Ukrainian %d takes _%s", (count, form) => {
    expect(t("uk", "topic.adware.recent.days_ago", count)).toBe(
      uk[`topic.adware.recent.days_ago_${form}`]?.replace("{{count}}", String(count)),
    );
  });

  it("keeps the Ukrainian texts that are given", () => {
    expect(t("uk", "results.title", 1)).toBe("Знайшов 1 річ, яку варто виправити");
    expect(t("uk", "results.title", 3)).toBe("Знайшов 3 речі, які варто виправити");
    expect(t("uk", "results.title", 7)).toBe("Знайшов 7 речей, які варто виправити");
    expect(t("uk", "topic.slow.lead", 5)).toBe("Разом з Windows запускаються 5 програм.");
    expect(t("uk", "topic.adware.recent.days_ago", 2)).toBe("2 дні тому");
    expect(uk["welcome.title"]).toBe("Привіт! Я Tovrin, ваш помічник для комп'ютера.");
    expect(uk["topic.disk.bar_label"]).toBe("Зайнято {{used}}, вільно {{free}}, можна звільнити {{freeable}}");
  });
});
