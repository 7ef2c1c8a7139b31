import type { TFunction } from "i18next";
import { pluralArgs } from "../../i18n/format";
import type { Finding } from "../../lib/types";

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
