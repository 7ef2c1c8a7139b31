// The automatic full check: 4 s after it is enabled (and not before the first screen is painted),
// then once a day. It only reads the PC.
import { useEffect } from "react";
import i18n from "../i18n";
import { inAppShell } from "../lib/bridge";
import { backend } from "../lib/backend";
import { loadNotificationClient } from "../lib/plugins";
import type { TFunction } from "i18next";
import type { Finding, TopicReport } from "../lib/types";
import { countedNow, findingTitle, type Found } from "../screens/topic/findings";
import { afterFirstPaint } from "../shell/firstPaint";
import { playSound } from "../shell/sound";
import { useChecks } from "../stores/checks";
import { useNavigation } from "../stores/navigation";

export const FIRST_RUN_MS = 4000;
export const DAILY_MS = 86_400_000;

/**
 * What one enabling remembers: what its last completed run found, compared afresh each time
 * with the programs confirmed by then, so that confirming programs never counts as a change.
 */
export interface AutoMemory {
  seen: Found | null;
}

/** The sorted finding ids of a report, joined; empty when nothing was found. */
export function findingSignature(report: { findings: readonly Finding[] }): string {
  return report.findings
    .map((finding) => finding.id)
    .sort()
    .join(",");
}

/**
 * The titles of the first three findings and, when there are more, how many more: the toast's
 * list and the notification's lines.
 */
export function toldTitles(t: TFunction, findings: readonly Finding[]): string[] {
  const titles = findings.slice(0, 3).map((finding) => findingTitle(t, finding));
  const rest = findings.length - titles.length;
  return rest > 0 ? [...titles, t("auto.more", { rest })] : titles;
}

/**
 * Tells about findings, as the page counts them, through a Windows notification, but only while
 * the window is not in front. Every failure is swallowed: the toast already says the same.
 */
export async function notifyFindings(findings: readonly Finding[]): Promise<void> {
  try {
    if (!inAppShell()) return;
    if (document.hasFocus() && !document.hidden) return;
    const client = await loadNotificationClient();
    let granted = await client.isPermissionGranted();
    if (!granted) granted = (await client.requestPermission()) === "granted";
    if (!granted) return;
    const body = toldTitles(i18n.t, findings).join("\n");
    await client.sendNotification({ title: i18n.t("auto.title", { count: findings.length }), body });
  } catch {
    // Nothing to show: notifications are a courtesy.
  }
}

// Page-wide, so two runs never overlap whatever enabled them.
let underWay = false;

export async function runAutoCheck(first: boolean, memory: AutoMemory): Promise<void> {
  if (underWay || useNavigation.getState().screen === "topic" || useChecks.getState().preset !== null) return;
  underWay = true;
  let result: TopicReport;
  try {
    result = await backend().topic_check({ topic: "all" }, () => undefined);
  } catch {
    return;
  } finally {
    underWay = false;
  }

  const findings = countedNow(result);
  const signature = findingSignature({ findings });
  const before = memory.seen ? findingSignature({ findings: countedNow(memory.seen) }) : "";
  const changed = signature !== "" && signature !== before;
  memory.seen = result;
  useChecks.getState().checked(result);
  if (!first && !changed) return;
  useChecks.getState().autoFound(result);
  if (findings.length > 0) {
    playSound("complete");
    await notifyFindings(findings);
  }
}

/** Runs the automatic check while `enabled`; each enabling starts afresh with a first run. */
export function useAutoCheck(enabled: boolean): void {
  useEffect(() => {
    if (!enabled) return;
    const memory: AutoMemory = { seen: null };
    let live = true;
    // A start slower than 4 s still paints its first screen before the check competes with it.
    const first = setTimeout(() => {
      void afterFirstPaint().then(() => {
        if (live) void runAutoCheck(true, memory);
      });
    }, FIRST_RUN_MS);
    const daily = setInterval(() => void runAutoCheck(false, memory), DAILY_MS);
    return () => {
      live = false;
      clearTimeout(first);
      clearInterval(daily);
    };
  }, [enabled]);
}
