import type { TFunction } from "i18next";
import { pluralArgs } from "../../i18n/format";
import type { AppView, Finding } from "../../lib/types";
import { usePrefs } from "../../stores/prefs";

/** Which findings make each section of a result; the page shows no other finding ids. */
export const topicFindingIds = {
  disk: ["disk_low", "junk_files", "disk_failing"],
  slow: ["startup_many", "restart_needed", "updates_old"],
  adware: ["antivirus_off", "antivirus_outdated", "browser_extensions", "search_changed"],
} as const satisfies Record<string, readonly string[]>;

export type Section = keyof typeof topicFindingIds;

/** The report's findings of one section, in report order. */
export function findingsOfTopic(report: { findings: readonly Finding[] }, section: Section): Finding[] {
  const ids: readonly string[] = topicFindingIds[section];
  return report.findings.filter((finding) => ids.includes(finding.id));
}

/** How many new programs are named at a time: by the finding about them, and on their card. */
export const NEW_APPS_NAMED = 3;

/**
 * What a check found, as the page counts it: its findings, and the new programs that the
 * new-programs finding stands for, where the check lists them (a full check does).
 */
export interface Found {
  findings: readonly Finding[];
  new_apps?: readonly AppView[];
}

/**
 * The findings the page counts and lists: the new-programs finding stands only for the programs
 * the user has not confirmed as theirs, and is no finding once they all are. Without the check's
 * list of programs, the names the finding gives are all that is known of them.
 */
export function countedFindings(found: Found, knownApps: readonly string[]): Finding[] {
  return found.findings.flatMap((finding) => {
    if (finding.id !== "new_apps") return [finding];
    const names =
      found.new_apps?.map((app) => app.name) ??
      String(finding.args.names ?? "")
        .split(", ")
        .filter(Boolean);
    const total = Math.max(Number(finding.args.count ?? 0), names.length);
    const unknown = names.filter((name) => !knownApps.includes(name));
    const count = total - (names.length - unknown.length);
    if (count <= 0) return [];
    return [{ ...finding, args: { ...finding.args, count, names: unknown.slice(0, NEW_APPS_NAMED).join(", ") } }];
  });
}

/** `countedFindings` with the confirmations as they are at this moment. */
export const countedNow = (found: Found) => countedFindings(found, usePrefs.getState().knownApps);

/** `countedFindings` with the confirmations as they are now, following every new one. */
export function useCountedFindings(found: Found | null): Finding[] {
  const knownApps = usePrefs((s) => s.knownApps);
  return found ? countedFindings(found, knownApps) : [];
}

export function findingTitle(t: TFunction, finding: Finding): string {
  return t(finding.title_key, pluralArgs(finding.title_key, finding.args));
}

export function findingTitles(t: TFunction, findings: readonly Finding[]): string {
  return findings.map((finding) => findingTitle(t, finding)).join(" · ");
}

export function findingOf(report: { findings: readonly Finding[] }, id: string): Finding | undefined {
  return report.findings.find((finding) => finding.id === id);
}

/** Props every view takes: banner mode when it can start a new check, section mode inside the full check. */
export interface ViewProps<R> {
  report: R;
  again?: () => void;
}
