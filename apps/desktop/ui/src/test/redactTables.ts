// Generated tables for the redaction tests: each shape's values put into sentence shapes at the
// start, in the middle and at the end of a message, in several letter cases, with and without
// punctuation, in English and in Ukrainian; the near misses beside each shape must go as written.
import { redactText } from "../lib/redact";

type Row = readonly [text: string, secrets: readonly string[]];
export type Lang = "en" | "uk";

/** The secrets that are still in the text sent, in any letter case. */
function leaks(sent: string, secrets: readonly string[]): string[] {
  const lower = sent.toLowerCase();
  return secrets.filter((secret) => lower.includes(secret.toLowerCase()));
}

const CASES = {
  as: (s: string) => s,
  lower: (s: string) => s.toLowerCase(),
  title: (s: string) => s.replace(/(^|[\s(«"“-])(\p{L})/gu, (_m, a: string, b: string) => a + b.toUpperCase()),
  upper: (s: string) => s.toUpperCase(),
};
export type Case = keyof typeof CASES;

// Where a shape stands in a message: alone, after a greeting, before a question.
const AROUND: Record<Lang, readonly ((s: string) => string)[]> = {
  en: [(s) => s, (s) => `Hi. ${s}`, (s) => `${s} What should I do?`],
  uk: [(s) => s, (s) => `Привіт. ${s}`, (s) => `${s} Що робити?`],
};
const MARKS = ["", ",", ".", "!"];

export interface Shape {
  /** Each with "{}" for the value and "{p}" for a punctuation mark. */
  templates: Record<Lang, readonly string[]>;
  /** Each value with the parts of it that must not be sent. */
  values: Record<Lang, readonly (readonly [string, readonly string[]])[]>;
  cases: readonly Case[];
  /** Whether the shape may stand anywhere in a message; lines and sign-offs have their own place. */
  anywhere?: boolean;
}

/** Every template filled with every value of its language, in every case, mark and place. */
function generate({ templates, values, cases, anywhere = true }: Shape): Row[] {
  const out: Row[] = [];
  for (const lang of ["en", "uk"] as const)
    for (const template of templates[lang])
      for (const [value, secrets] of values[lang])
        for (const caseName of cases)
          for (const mark of template.includes("{p}") ? MARKS : [""])
            for (const around of anywhere ? AROUND[lang] : [(s: string) => s]) {
              const change = CASES[caseName];
              const text = around(change(template.replaceAll("{}", value).replaceAll("{p}", mark)));
              out.push([text, secrets.map(change)]);
            }
  return out;
}

/** Near misses in every case and with every mark, in every place. */
export function nearMisses(texts: readonly string[], cases: readonly Case[] = ["as"], lang: Lang = "en"): string[] {
  return texts.flatMap((template) =>
    cases.flatMap((caseName) =>
      (template.includes("{p}") ? MARKS : [""]).flatMap((mark) =>
        AROUND[lang].map((around) => around(CASES[caseName](template.replaceAll("{p}", mark)))),
      ),
    ),
  );
}

/** Each template filled with each value, as near misses in the given cases (as written, small and title case). */
export const filled = (
  templates: readonly string[],
  values: readonly string[],
  lang: Lang,
  cases: readonly Case[] = ["as", "lower", "title"],
) =>
  templates.flatMap((template) =>
    values.flatMap((value) => nearMisses([template.replaceAll("{}", value)], cases, lang)),
  );

/** The same values in both languages. */
export const both = (values: Shape["values"][Lang]): Shape["values"] => ({ en: values, uk: values });
/** Values none of which may be sent in any part. */
export const whole = (...values: readonly string[]): Shape["values"][Lang] =>
  values.map((value) => [value, [value]] as const);

function survivors(rows: readonly Row[]) {
  return rows
    .map(([text, secrets]) => [text, redactText(text), secrets] as const)
    .filter(([, sent, secrets]) => leaks(sent, secrets).length > 0)
    .map(([text, sent]) => `${text} => ${sent}`);
}

/** The texts that redaction changes, with what it made of them. */
export const changed = (texts: readonly string[]) =>
  texts.map((text) => [text, redactText(text)] as const).filter(([text, sent]) => sent !== text);

/** Tests that every generated row of the shape loses its secrets and every near miss stays. */
export function expectShapes(name: string, shape: Shape, kept: readonly string[]) {
  it(`masks ${name} in every shape`, () => {
    expect(survivors(generate(shape))).toEqual([]);
  });
  it(`keeps the near misses of ${name}`, () => {
    expect(changed(kept)).toEqual([]);
  });
}
