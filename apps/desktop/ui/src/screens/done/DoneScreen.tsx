import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { Button, SuccessMark } from "../../components";
import type { FixOutcome } from "../../lib/types";
import { playSound, type SoundCue } from "../../shell/sound";
import { useChecks } from "../../stores/checks";
import { useNavigation } from "../../stores/navigation";
import { freedNothing, standing } from "./outcome";
import { OutcomeRow, useUndos } from "./OutcomeRow";
import "../common.css";
import "./done.css";

export type DoneTitleKey =
  | "done.title_all"
  | "done.title_some"
  | "done.title_none"
  | "done.title_nothing_to_free"
  | "done.title_unknown"
  | "done.title_undone";

/** The headline over the rows as they stand now, and how many of them are fixed now. */
export function doneTitle(
  outcomes: readonly FixOutcome[],
  undone: ReadonlySet<number> = new Set(),
): { key: DoneTitleKey; fixed: number } {
  const now = outcomes.map((o) => standing(o, undone));
  const count = now.filter((s) => s === "fixed").length;
  const head = (key: DoneTitleKey) => ({ key, fixed: count });
  if (count === outcomes.length) return head("done.title_all");
  if (count > 0) return head("done.title_some");
  // "Nothing was fixed" would be untrue of a change that may have been made, and would hide why a
  // clean-up changed nothing: the files could not be deleted.
  if (now.includes("unknown")) return head("done.title_unknown");
  // All is back as it was only while no row keeps a change: neither one a failed fix left nor the
  // earlier one that kept a fix from running.
  if (now.includes("undone") && now.every((s) => s === "undone" || s === "unchanged")) {
    return head("done.title_undone");
  }
  return head(outcomes.every(freedNothing) ? "done.title_nothing_to_free" : "done.title_none");
}

/**
 * The heading over the rows as the fixes ran: "What changed" only when some row is known to have
 * changed something and none may have, unknown; otherwise what was tried.
 */
export function doneHeading(outcomes: readonly FixOutcome[]): "done.changed" | "done.tried" {
  const ran = outcomes.map((o) => standing(o, new Set()));
  const changed = ran.some((s) => s === "fixed" || s === "left") && !ran.includes("unknown");
  return changed ? "done.changed" : "done.tried";
}

/** What opening the screen sounds like: neither success nor failure when the result is unknown. */
function openingCue(key: DoneTitleKey): SoundCue {
  if (key === "done.title_all" || key === "done.title_some") return "success";
  return key === "done.title_unknown" ? "complete" : "error";
}

/** What the last fixes did, with an Undo for each that can be undone. */
export function DoneScreen() {
  const { t } = useTranslation();
  const outcomes = useChecks((s) => s.outcomes);
  const restorePoint = useChecks((s) => s.restorePoint);
  const demo = useChecks((s) => s.report?.demo === true);
  const go = useNavigation((s) => s.go);
  const { undone, rowProps } = useUndos();

  // The headline and its mark follow the rows as they stand now, Undos included; the hint about
  // the restore point and the rows' heading tell what the fixes did when they ran.
  const title = doneTitle(outcomes, undone);
  const total = outcomes.length;

  // The cue belongs to opening the screen, not to every render; an Undo plays its own.
  const played = useRef(false);
  useEffect(() => {
    if (played.current) return;
    played.current = true;
    playSound(openingCue(doneTitle(outcomes).key));
  }, [outcomes]);

  return (
    <div className="screen done-screen">
      {demo && <p className="notice notice-info">{t("results.demo")}</p>}
      <header className="done-head">
        {title.fixed > 0 && <SuccessMark />}
        <h1>{t(title.key, { ok: title.fixed, total })}</h1>
      </header>
      <section className="done-changes">
        <h2>{t(doneHeading(outcomes))}</h2>
        <div className="change-list stagger">
          {outcomes.map((outcome, index) => (
            <OutcomeRow key={`${outcome.entry_id ?? "failed"}-${index}`} outcome={outcome} {...rowProps(outcome)} />
          ))}
        </div>
        {outcomes.some((o) => standing(o, new Set()) === "fixed") && (
          <p className="hint">{t(restorePoint ? "done.restore_point" : "done.no_restore_point")}</p>
        )}
      </section>
      <footer className="done-footer">
        <p className="hint">{outcomes.some((o) => o.undoable) ? t("done.history_hint") : ""}</p>
        <Button onClick={() => go("home")}>{t("done.finish")}</Button>
      </footer>
    </div>
  );
}
