import { useEffect, useRef, useState, type ReactNode, type Ref } from "react";
import { useTranslation } from "react-i18next";
import { Button, ChangeRow, CountUp, SuccessMark } from "../../components";
import { backend } from "../../lib/backend";
import type { FixOutcome } from "../../lib/types";
import { playSound, type SoundCue } from "../../shell/sound";
import { useChecks } from "../../stores/checks";
import { useNavigation } from "../../stores/navigation";
import { blockedBodyKey, changeTexts, failedBodyKey } from "./changes";
import { useRowFocus } from "./rowFocus";
import "../common.css";
import "./done.css";

type UndoState = "idle" | "busy" | "done" | "error";

/**
 * A clean-up that ran but deleted nothing although space was offered: the files were in use or
 * protected, so it changed nothing and is not counted as fixed.
 */
const freedNothing = (o: FixOutcome) => o.ok && o.recipe_id === "free_disk_space" && !o.freed_bytes;

/** A fix that did what it was asked to. */
const fixed = (o: FixOutcome) => o.ok && !freedNothing(o);

/**
 * Where a row stands now: fixed, put back by its Undo, tried with no answer, failed with changes
 * left on the PC, or nothing changed at all.
 */
type Standing = "fixed" | "undone" | "unknown" | "left" | "unchanged";

function standing(o: FixOutcome, undone: ReadonlySet<number>): Standing {
  if (o.entry_id !== null && undone.has(o.entry_id)) return "undone";
  if (fixed(o)) return "fixed";
  if (!o.ok && o.entry_id !== null && o.result_unknown) return "unknown";
  if (!o.ok && o.entry_id !== null && (o.undoable || o.journal_failed)) return "left";
  return "unchanged";
}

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
  if (now.includes("undone") && !now.includes("left")) return head("done.title_undone");
  return head(outcomes.every(freedNothing) ? "done.title_nothing_to_free" : "done.title_none");
}

/** The journal entry a row's Undo acts on: its own, or the earlier fix's that kept it from running. */
const rowEntry = (o: FixOutcome): number | null => o.entry_id ?? o.blocked_by;

/** What opening the screen sounds like: neither success nor failure when the result is unknown. */
function openingCue(key: DoneTitleKey): SoundCue {
  if (key === "done.title_all" || key === "done.title_some") return "success";
  return key === "done.title_unknown" ? "complete" : "error";
}

type UndoLabel = "done.undo" | "done.undo_earlier";

function UndoButton({
  state,
  onUndo,
  label = "done.undo",
}: {
  state: UndoState;
  onUndo: () => void;
  label?: UndoLabel;
}) {
  const { t } = useTranslation();
  return (
    <Button variant="secondary" disabled={state === "busy"} onClick={onUndo}>
      {state === "busy" ? t("done.undoing") : t(label)}
    </Button>
  );
}

function OutcomeRow({
  outcome,
  state,
  onUndo,
  rowRef,
}: {
  outcome: FixOutcome;
  state: UndoState;
  /** Undoes the row's entry; none when the row has no entry. */
  onUndo?: () => void;
  rowRef?: Ref<HTMLDivElement>;
}) {
  const { t } = useTranslation();
  const base = `recipe.${outcome.recipe_id}`;
  // A failed Undo is said where it happened, and read out at once.
  const alert = state === "error" ? t("done.undo_error") : undefined;
  const undone = state === "done";
  // The Undo, where the row offers one, until it has been done.
  const undoButton = (offered: boolean, label?: UndoLabel) =>
    offered && !undone && onUndo && <UndoButton state={state} onUndo={onUndo} label={label} />;
  if (!outcome.ok && outcome.blocked_by !== null) {
    // It did not run: an earlier fix left a change to the same setting that couldn't be put back
    // first. That change's Undo is offered here when it can be undone; its state is the row's.
    // With the journal unwritable no Undo could be recorded either: room comes first.
    return (
      <ChangeRow
        ref={rowRef}
        tone="failed"
        title={t(`${base}.failed`)}
        body={t(undone ? "done.blocked_cleared" : blockedBodyKey(outcome.journal_failed, outcome.blocked_undoable))}
        alert={alert}
        action={undoButton(outcome.blocked_undoable && !outcome.journal_failed, "done.undo_earlier")}
      />
    );
  }
  if (!outcome.ok && outcome.journal_failed && !outcome.result_unknown) {
    // The journal could not be written: what it changed was put back, or is put back at the
    // next start. Not to be told as a missing answer from the PC.
    return (
      <ChangeRow
        tone="failed"
        title={t(`${base}.failed`)}
        body={t(outcome.entry_id === null ? "done.journal_failed" : "done.journal_failed_left")}
      />
    );
  }
  if (!outcome.ok && (outcome.undoable || outcome.result_unknown) && outcome.entry_id !== null) {
    // It failed and could not put back all it changed, or got no answer to a change it asked
    // for: what it may have left can be undone here.
    return (
      <ChangeRow
        ref={rowRef}
        tone={undone ? "undone" : "failed"}
        title={t(outcome.result_unknown ? `${base}.attempt` : `${base}.failed`)}
        body={undone ? t("done.undone") : t(failedBodyKey(outcome.result_unknown, outcome.undoable))}
        alert={alert}
        action={undoButton(outcome.undoable)}
      />
    );
  }
  if (!outcome.ok || outcome.entry_id === null) {
    return <ChangeRow tone="failed" title={t(`${base}.failed`)} body={t("done.nothing_changed")} />;
  }
  if (freedNothing(outcome)) {
    return (
      <ChangeRow
        ref={rowRef}
        tone="failed"
        title={t(`${base}.done_nothing`)}
        body={changeTexts(t, outcome.changed)}
        note={t(`${base}.note_nothing`)}
      />
    );
  }
  const count = outcome.changed.length;
  const freed = outcome.freed_bytes;
  const title: ReactNode =
    freed !== null && freed > 0 ? (
      <CountUp value={freed} render={(n) => t(`${base}.done`, { count, freed: n })} />
    ) : (
      t(`${base}.done`, { count, freed: 0 })
    );
  return (
    <ChangeRow
      ref={rowRef}
      tone={undone ? "undone" : "ok"}
      title={title}
      body={undone ? t("done.undone") : changeTexts(t, outcome.changed)}
      note={undone ? undefined : t(`${base}.note`)}
      alert={alert}
      action={undoButton(outcome.undoable)}
    />
  );
}

/** What the last fixes did, with an Undo for each that can be undone. */
export function DoneScreen() {
  const { t } = useTranslation();
  const outcomes = useChecks((s) => s.outcomes);
  const restorePoint = useChecks((s) => s.restorePoint);
  const demo = useChecks((s) => s.report?.demo === true);
  const go = useNavigation((s) => s.go);
  const [undo, setUndo] = useState<ReadonlyMap<number, UndoState>>(new Map());
  // The Undo button goes away or is disabled under the keyboard: the focus stays on its row.
  const { rowRef, refocus } = useRowFocus<number>();

  // The headline and its mark follow the rows as they stand now, Undos included; the hint about
  // the restore point and the rows' heading tell what the fixes did when they ran.
  const undone = new Set([...undo].flatMap(([id, state]) => (state === "done" ? [id] : [])));
  const title = doneTitle(outcomes, undone);
  const atOpening = outcomes.map((o) => standing(o, new Set()));
  const changedAny = atOpening.some((s) => s !== "unchanged");
  const total = outcomes.length;

  // The cue belongs to opening the screen, not to every render; an Undo plays its own.
  const played = useRef(false);
  useEffect(() => {
    if (played.current) return;
    played.current = true;
    playSound(openingCue(doneTitle(outcomes).key));
  }, [outcomes]);

  const setState = (id: number, state: UndoState) => setUndo((current) => new Map(current).set(id, state));

  const undoEntry = async (id: number) => {
    setState(id, "busy");
    try {
      await backend().undo_fix({ id });
      playSound("undo");
      setState(id, "done");
    } catch {
      playSound("error");
      setState(id, "error");
    }
    refocus(id);
  };

  return (
    <div className="screen done-screen">
      {demo && <p className="notice notice-info">{t("results.demo")}</p>}
      <header className="done-head">
        {title.fixed > 0 && <SuccessMark />}
        <h1>{t(title.key, { ok: title.fixed, total })}</h1>
      </header>
      <section className="done-changes">
        <h2>{t(changedAny ? "done.changed" : "done.tried")}</h2>
        <div className="change-list stagger">
          {outcomes.map((outcome, index) => {
            const entry = rowEntry(outcome);
            return (
              <OutcomeRow
                key={`${outcome.entry_id ?? "failed"}-${index}`}
                outcome={outcome}
                state={(entry !== null && undo.get(entry)) || "idle"}
                onUndo={entry === null ? undefined : () => void undoEntry(entry)}
                rowRef={entry === null ? undefined : rowRef(entry)}
              />
            );
          })}
        </div>
        {atOpening.includes("fixed") && (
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
