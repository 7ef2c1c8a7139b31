import i18n from "./index";
import { pluralArgs } from "./format";
import { ukTerms } from "./uk-terms";
import catalogText from "../../../../../libs/core/data/startup_catalog.yaml?raw";
import standInServerText from "../../../../../tools/assistant-server/server.mjs?raw";
import previewReplyText from "../lib/assistant.ts?raw";
import sampleText from "../lib/sample.ts?raw";
import startDialogsText from "../../../../../libs/webhost/src/portable/start_failure.cpp?raw";
import { en, uk, type Flat } from "../test/dictionary";
import {
  CLEAN_AREAS,
  FINDING_IDS,
  FINE_AREAS,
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
// A plural key may also have a "zero" form in both languages, which i18next takes for a count of 0
// ("today" rather than "0 days ago").
const ZERO = "zero";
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
    const withoutZero = (forms: string[] | undefined) => (forms ?? []).filter((f) => f !== ZERO).sort();
    for (const base of pluralBases) {
      expect(withoutZero(enBases.get(base)), `en ${base}`).toEqual([...FORMS.en].sort());
      expect(withoutZero(ukBases.get(base)), `uk ${base}`).toEqual([...FORMS.uk].sort());
      expect(ukBases.get(base)?.includes(ZERO), `${base}_zero in one language only`).toBe(
        enBases.get(base)?.includes(ZERO),
      );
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
      const zero = `${base}_${ZERO}`;
      if (zero in en) expect(sorted(placeholders(uk[zero] ?? "")), zero).toEqual(sorted(placeholders(en[zero] ?? "")));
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

  it("promises the same redaction in the same words wherever it is promised, with the same caveat", () => {
    // The Welcome's promise, the assistant's legend and the feedback hint.
    const keys = ["welcome.promise.private", "welcome.assistant_body", "feedback.hint"];
    const kinds = (text: string) =>
      /(?:removes?|прибира\p{L}*(?: з \p{L}+)?) (.+?)(?: from the text)?, (?:but|але)/u.exec(text)?.[1];
    for (const [dict, caveat] of [
      [en, /but (?:I|it) can't catch everything\.$/],
      [uk, /але помітити все не мож(?:у|е)\.$/],
    ] as const) {
      const lists = keys.map((key) => kinds(dict[key] ?? ""));
      expect(lists[0], keys[0]).toBeTruthy();
      expect(new Set(lists).size, lists.join(" | ")).toBe(1);
      for (const key of keys) expect(dict[key], key).toMatch(caveat);
    }
    expect(en["feedback.hint"]).toContain("folder paths");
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
    [
      "recipe texts",
      RECIPE_IDS.flatMap((id) =>
        ["done", "note", "failed", "attempt", "offer", "history"].map((s) => `recipe.${id}.${s}`),
      ),
    ],
    ["recipes that cannot be undone", ["recipe.flush_dns.no_undo", "recipe.renew_ip.no_undo"]],
    [
      "change keys",
      [
        "action.startup_disable.item",
        ...CLEAN_AREAS.map((a) => `action.disk_clean.area.${a}`),
        ...["flush_dns", "clear_proxy", "enable_adapters", "renew_ip", "use_public_dns"].map(
          (op) => `action.network.${op}`,
        ),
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

  it.each([
    [
      "topic.slow.restart.fine",
      "Last restart: today. That's fine.",
      "Останнє перезавантаження — сьогодні. Це нормально.",
    ],
    ["topic.adware.recent.days_ago", "today", "сьогодні"],
    // Restarted today and still asked to: an update waits for it.
    ["topic.slow.restart.title", "Updates are waiting for a restart", "Оновлення чекають на перезавантаження"],
  ])("%s says today for 0 days, and counts from 1", (key, enZero, ukZero) => {
    expect(t("en", key, 0)).toBe(enZero);
    expect(t("uk", key, 0)).toBe(ukZero);
    expect(t("en", key, 1)).toContain("1 day");
    expect(t("uk", key, 1)).toContain("1 день");
  });

  it("keeps the Ukrainian texts that are given", () => {
    expect(t("uk", "results.title", 1)).toBe("Знайшов 1 річ, яку варто виправити");
    expect(t("uk", "results.title", 3)).toBe("Знайшов 3 речі, які варто виправити");
    expect(t("uk", "results.title", 7)).toBe("Знайшов 7 речей, які варто виправити");
    expect(t("uk", "topic.slow.lead", 5)).toBe("Разом з Windows запускаються 5 програм.");
    expect(t("uk", "topic.slow.lead", 21)).toBe("Разом з Windows запускається 21 програма.");
    expect(t("uk", "topic.adware.recent.days_ago", 2)).toBe("2 дні тому");
    expect(uk["welcome.title"]).toBe("Привіт! Я Tovrin, ваш помічник для комп'ютера.");
    expect(uk["topic.disk.bar_label"]).toBe("Зайнято {{used}}, вільно {{free}}, можна звільнити {{freeable}}");
  });
});

describe("Ukrainian numbers", () => {
  // The form each number takes, written out rather than asked of the plural rules under test.
  const NUMBERS: [number, "one" | "few" | "many"][] = [
    [0, "many"],
    [1, "one"],
    [2, "few"],
    [5, "many"],
    [11, "many"],
    [21, "one"],
    [22, "few"],
    [25, "many"],
    // The hundreds: 101 is "one" and 111 "many", which a rule on the last digit alone gets wrong.
    [101, "one"],
    [111, "many"],
  ];
  // Every plural key, the argument it counts by and what must stand in the text for one, few and
  // many ("#" is the number): the noun with the words that agree with it; then, for a key with a
  // zero form, what stands for 0 instead.
  const PHRASES: Record<string, [string, [string, string, string], string?]> = {
    "home.status.found": ["count", ["глянути на # річ", "глянути на # речі", "глянути на # речей"]],
    "topic.slow.lead": ["count", ["запускається # програма.", "запускаються # програми.", "запускаються # програм."]],
    "topic.slow.startup.apply": [
      "count",
      ["автозавантаження # програму", "автозавантаження # програми", "автозавантаження # програм"],
    ],
    "topic.slow.restart.title": [
      "count",
      ["вже # день без", "вже # дні без", "вже # днів без"],
      "чекають на перезавантаження",
    ],
    "topic.slow.restart.fine": ["count", ["# день тому", "# дні тому", "# днів тому"], "— сьогодні."],
    "topic.adware.recent.days_ago": ["count", ["# день тому", "# дні тому", "# днів тому"], "сьогодні"],
    "topic.all.new_apps.title": ["count", ["# нова програма:", "# нові програми:", "# нових програм:"]],
    "topic.all.new_apps.body": ["count", ["Якщо це встановили", "встановили їх самі", "встановили їх самі"]],
    "topic.all.new_apps.mine": ["count", ["це моє", "вони мої", "вони мої"]],
    "results.title": ["count", ["Знайшов # річ, яку", "Знайшов # речі, які", "Знайшов # речей, які"]],
    "finding.startup_many.body": [
      "count",
      ["запускається # програма,", "запускаються # програми,", "запускаються # програм,"],
    ],
    "finding.updates_old.title": ["days", ["вже # день", "вже # дні", "вже # днів"]],
    "finding.antivirus_outdated.body": ["days", ["вже # день,", "вже # дні,", "вже # днів,"]],
    "finding.browser_extensions.title": [
      "count",
      ["# розширення браузера має", "# розширення браузера мають", "# розширень браузера мають"],
    ],
    "finding.new_apps.title": ["count", ["встановлено # програму", "встановлено # програми", "встановлено # програм"]],
    "finding.new_apps.body": ["days", ["За останній # день:", "За останні # дні:", "За останні # днів:"]],
    "recipe.disable_startup_items.done": [
      "count",
      ["автозавантаження # програму", "автозавантаження # програми", "автозавантаження # програм"],
    ],
    "auto.title": ["count", ["знайшла # річ, на яку", "знайшла # речі, на які", "знайшла # речей, на які"]],
    "assistant.past": ["count", ["(#)", "(#)", "(#)"]],
    "assistant.archive_open": ["count", ["Архів (#)", "Архів (#)", "Архів (#)"]],
    "settings.chats_kept": ["count", ["збережено # розмову", "збережено # розмови", "збережено # розмов"]],
  };
  const FORM_INDEX = { one: 0, few: 1, many: 2 } as const;
  // Placeholders other than the counted one, so that none is left unfilled.
  const FILL = { when: "10:00", names: "Zoom", days: 14 };

  it("knows every Ukrainian plural key", () => {
    expect(Object.keys(PHRASES).sort()).toEqual(pluralBases.sort());
  });

  const numbers = NUMBERS.map(([n]) => n).join(", ");
  it.each(Object.entries(PHRASES))(`%s reads right for ${numbers}`, (key, [arg, phrases, zero]) => {
    const wrong: string[] = [];
    for (const [n, form] of NUMBERS) {
      // Through the page's own argument helper, as the screens look the key up.
      const args = arg === "count" ? { ...FILL, count: n } : { ...FILL, [arg]: n };
      const text = i18n.getFixedT("uk")(key, pluralArgs(key, args));
      const phrase = n === 0 && zero !== undefined ? zero : phrases[FORM_INDEX[form]].replace("#", String(n));
      // Whole words: "2 дні" must not pass inside "2 днів".
      const escaped = phrase.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
      if (!new RegExp(`(?<![\\p{L}\\d])${escaped}(?!\\p{L})`, "u").test(text))
        wrong.push(`${n}: ${JSON.stringify(text)} lacks ${JSON.stringify(phrase)}`);
    }
    expect(wrong).toEqual([]);
  });

  it.each([
    ["finding.updates_old.title", 1, "Windows hasn't updated for 1 day"],
    ["finding.updates_old.title", 61, "Windows hasn't updated for 61 days"],
    ["finding.antivirus_outdated.body", 1, "Protection hasn't been updated for 1 day, so it may miss new threats."],
    ["finding.new_apps.body", 14, "In the last 14 days: Zoom."],
  ])("English %s counts by its own argument (%d)", (key, days, text) => {
    expect(i18n.getFixedT("en")(key, pluralArgs(key, { days, names: "Zoom" }))).toContain(text);
  });
});

/** The Ukrainian texts of a source file: its string literals that hold Cyrillic, with C++'s adjacent pieces joined. */
function ukLiterals(source: string): string[] {
  const joined = source.replace(/"\s*\n\s*"/g, "");
  return [...joined.matchAll(/"((?:[^"\\]|\\.)*\p{Script=Cyrillic}(?:[^"\\]|\\.)*)"/gu)].map((m) => m[1] ?? "");
}

/** The startup-app catalog's Ukrainian descriptions. */
const catalogUk = [...catalogText.matchAll(/\buk: "([^"]*)"/g)].map((m) => m[1] ?? "");

// Texts in Ukrainian that the page's dictionary does not hold: anyone trying the assistant in a dev
// build or a preview reads the first three, and a PC without a usable web view shows the last.
const otherUkSources: [string, string][] = [
  ["the dev stand-in assistant server", standInServerText],
  ["the preview's sample reply", previewReplyText],
  ["the preview's sample data", sampleText],
  ["the start dialogs", startDialogsText],
];

describe("Ukrainian terminology", () => {
  /** Whether a key, or the base key of a plural form, is excepted from a term. */
  const excepted = (term: (typeof ukTerms)[number], key: string) =>
    term.except?.[key] !== undefined || term.except?.[key.replace(SUFFIX, "")] !== undefined;
  /** The Ukrainian texts of a key, or of all its plural forms. */
  const textsOf = (key: string) => (key in uk ? [uk[key] ?? ""] : FORMS.uk.map((f) => uk[`${key}_${f}`] ?? ""));

  it.each(ukTerms.filter((term) => term.rejected.length > 0).map((term) => [term.en, term] as const))(
    "%s: no text uses a rejected variant",
    (_en, term) => {
      const offending = Object.entries(uk).flatMap(([key, text]) =>
        excepted(term, key) ? [] : term.rejected.filter((re) => re.test(text)).map((re) => `${key}: ${re}`),
      );
      expect(offending).toEqual([]);
    },
  );

  it("excepts only keys that exist and do use a rejected variant", () => {
    for (const term of ukTerms) {
      for (const key of Object.keys(term.except ?? {})) {
        const texts = textsOf(key);
        expect(
          texts.every((text) => text !== ""),
          key,
        ).toBe(true);
        expect(
          texts.some((text) => term.rejected.some((re) => re.test(text))),
          `${key} needs no exception for ${term.en}`,
        ).toBe(true);
      }
    }
  });

  it("holds the startup-app catalog's descriptions to the same terms", () => {
    expect(catalogUk).toHaveLength(catalogText.match(/^\s*- \{ match:/gm)?.length ?? -1);
    const offending = catalogUk.flatMap((text) =>
      ukTerms.flatMap((term) => term.rejected.filter((re) => re.test(text)).map((re) => `${text}: ${re}`)),
    );
    expect(offending).toEqual([]);
  });

  it.each(otherUkSources)("holds the words of %s to the same terms", (_name, source) => {
    const texts = ukLiterals(source);
    expect(texts.length).toBeGreaterThan(0);
    const offending = texts.flatMap((text) =>
      ukTerms.flatMap((term) => term.rejected.filter((re) => re.test(text)).map((re) => `${text}: ${re}`)),
    );
    expect(offending).toEqual([]);
  });

  it("gives undo a verb of its own, apart from cancel", () => {
    const undo = ["done.undo", "done.undoing", "done.undone", "history.undone", "history.expired"];
    for (const key of undo) expect(uk[key], key).toMatch(/(?<!\p{L})відк[оі][тч]/iu);
    expect(uk["results.restart.cancel"]).toBe("Скасувати");
  });
});

describe("Ukrainian euphony", () => {
  const VOWEL = "аеєиіїоуюя";
  // Consonants, and the pause of a stop or a comma, after which the vowel forms stand.
  const CONSONANT = "бвгґджзйклмнпрстфхцчшщ";
  const AFTER_CONSONANT = `(?:[${CONSONANT}]['ь]?|[,.:;!?(—]|^)`;
  // Each rule looks at the last letter of a word and the first of the next. A word in other letters
  // ("Wi-Fi", "11") is not judged by how it ends, but the sound a Latin word starts with counts.
  const RULES: [string, RegExp][] = [
    ["«у», not «в», before [в] or [ф] («у Windows»)", /(?<![\p{L}'])в (?=[вфwvf])/iu],
    ["«ввімк» after a vowel («Я ввімкнув»)", new RegExp(`[${VOWEL}] увімк`, "iu")],
    ["«увімк» after a consonant or a pause («потім увімкніть»)", new RegExp(`${AFTER_CONSONANT} ?ввімк`, "iu")],
    [
      "«й», not «і», after a vowel before a consonant («завантаження й програми»)",
      new RegExp(`[${VOWEL}] і (?=[бвгґджзклмнпрстфхцчшщ])`, "iu"),
    ],
    ["«і», not «й», between consonants", new RegExp(`[${CONSONANT}]['ь]? й (?=[бвгґджзклмнпрстфхцчшщ])`, "iu")],
    ["«в», not «у», between vowels", new RegExp(`[${VOWEL}] у (?=[${VOWEL}])`, "iu")],
    ["«у», not «в», between consonants", new RegExp(`[${CONSONANT}]['ь]? в (?=[бгґджзклмнпрстхцчшщ])`, "iu")],
  ];
  const offences = (texts: readonly (readonly [string, string])[]) =>
    texts.flatMap(([where, text]) =>
      RULES.filter(([, wrong]) => wrong.test(text)).map(([rule]) => `${where}: ${rule}: ${text}`),
    );

  const sources: [string, (readonly [string, string])[]][] = [
    ["the dictionary", Object.entries(uk)],
    ["the startup-app catalog", catalogUk.map((text) => ["catalog", text] as const)],
    ...otherUkSources.map(([name, source]): [string, (readonly [string, string])[]] => [
      name,
      ukLiterals(source).map((text) => [name, text] as const),
    ]),
  ];
  it.each(sources)(
    "keeps %s to the forms of у/в, увімк/ввімк and і/й that the neighbouring sounds ask for",
    (_name, texts) => {
      expect(texts.length).toBeGreaterThan(0);
      expect(offences(texts)).toEqual([]);
    },
  );

  // Each rule finds the slip it names, and leaves the right form alone.
  it.each([
    ["Wi-Fi або мережеву карту увімкнено", "Wi-Fi або мережеву карту ввімкнено"],
    ["Він є в Windows 11", "Він є у Windows 11"],
    ["Спершу ввімкніть адаптер. Потім ввімкніть роутер.", "Спершу ввімкніть адаптер. Потім увімкніть роутер."],
    ["старі завантаження і програми", "старі завантаження й програми"],
    ["кеш й файли", "кеш і файли"],
    ["що у архіві", "що в архіві"],
    ["кеш в браузері", "кеш у браузері"],
  ])("finds %j and passes %j", (wrong, right) => {
    expect(offences([["wrong", wrong]])).toHaveLength(1);
    expect(offences([["right", right]])).toEqual([]);
  });
});
