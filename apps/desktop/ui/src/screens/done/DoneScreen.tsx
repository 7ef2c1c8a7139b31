import { useEffect, useRef, useState, type ReactNode, type Ref } from "react";
import { useTranslation } from "react-i18next";
import { Button, ChangeRow, CountUp, SuccessMark } from "../../components";
import { backend } from "../../lib/backend";
import type { FixOutcome } from "../../lib/types";
import { playSound } from "../../shell/sound";
import { useChecks } from "../../stores/checks";
import { useNavigation } from "../../stores/navigation";
import { changeTexts, failedBodyKey } from "./changes";
import { useRowFocus } from "./rowFocus";
import "../common.css";
import "./done.css";

type UndoState = "idle" | "busy" | "done" | "error";

/** A clean-up that worked but found nothing left to delete: it changed nothing. */
const freedNothing = (o: FixOutcome) => o.ok && o.recipe_id === "free_disk_space" && !o.freed_bytes;

export function doneTitleKey(
  outcomes: readonly FixOutcome[],
): "done.title_all" | "done.title_none" | "done.title_some" | "done.title_nothing_to_free" {
  const ok = outcomes.filter((o) => o.ok).length;
  if (ok === 0) return "done.title_none";
  if (ok < outcomes.length) return "done.title_some";
  // "Everything is fixed" would claim a change that did not happen.
  return outcomes.every(freedNothing) ? "done.title_nothing_to_free" : "done.title_all";
}

function OutcomeRow({
  outcome,
  state,
  onUndo,
  rowRef,
}: {
  outcome: FixOutcome;
  state: UndoState;
  onUndo: (id: number) => void;
  rowRef?: Ref<HTMLDivElement>;
}) {
  const { t, i18n } = useTranslation();
  const base = `recipe.${outcome.recipe_id}`;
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
    const id = outcome.entry_id;
    return (
      <ChangeRow
        ref={rowRef}
        tone={state === "done" ? "undone" : "failed"}
        title={t(`${base}.failed`)}
        body={state === "done" ? t("done.undone") : t(failedBodyKey(outcome.result_unknown, outcome.undoable))}
        note={state === "error" ? t("done.undo_error") : undefined}
        action={
          state !== "done" &&
          outcome.undoable && (
            <Button variant="secondary" disabled={state === "busy"} onClick={() => onUndo(id)}>
              {state === "busy" ? t("done.undoing") : t("done.undo")}
            </Button>
          )
        }
      />
    );
  }
  if (!outcome.ok || outcome.entry_id === null) {
    return <ChangeRow tone="failed" title={t(`${base}.failed`)} body={t("done.nothing_changed")} />;
  }
  const id = outcome.entry_id;
  const count = outcome.changed.length;
  const freed = outcome.freed_bytes;
  let title: ReactNode = t(`${base}.done`, { count, freed: 0 });
  if (freed !== null && freed > 0)
    title = <CountUp value={freed} render={(n) => t(`${base}.done`, { count, freed: n })} />;
  // A clean-up that freed nothing says so instead of claiming the smallest size.
  else if (i18n.exists(`${base}.done_nothing`)) title = t(`${base}.done_nothing`);
  let note: string | undefined = t(`${base}.note`);
  if (state === "done") note = undefined;
  else if (state === "error") note = t("done.undo_error");
  return (
    <ChangeRow
      ref={rowRef}
      tone={state === "done" ? "undone" : "ok"}
      title={title}
      body={state === "done" ? t("done.undone") : changeTexts(t, outcome.changed)}
      note={note}
      action={
        state !== "done" &&
        outcome.undoable && (
          <Button variant="secondary" disabled={state === "busy"} onClick={() => onUndo(id)}>
            {state === "busy" ? t("done.undoing") : t("done.undo")}
          </Button>
        )
      }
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

  const okCount = outcomes.filter((o) => o.ok).length;
  const total = outcomes.length;

  // The cue belongs to opening the screen, not to every render.
  const played = useRef(false);
  useEffect(() => {
    if (played.current) return;
    played.current = true;
    playSound(okCount > 0 ? "success" : "error");
  }, [okCount]);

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
        {okCount > 0 && <SuccessMark />}
        <h1>{t(doneTitleKey(outcomes), { ok: okCount, total })}</h1>
      </header>
      <section className="done-changes">
        <h2>{t("done.changed")}</h2>
        <div className="change-list stagger">
          {outcomes.map((outcome, index) => (
            <OutcomeRow
              key={`${outcome.entry_id ?? "failed"}-${index}`}
              outcome={outcome}
              state={(outcome.entry_id !== null && undo.get(outcome.entry_id)) || "idle"}
              onUndo={(id) => void undoEntry(id)}
              rowRef={outcome.entry_id === null ? undefined : rowRef(outcome.entry_id)}
            />
          ))}
        </div>
        {okCount > 0 && <p className="hint">{t(restorePoint ? "done.restore_point" : "done.no_restore_point")}</p>}
      </section>
      <footer className="done-footer">
        <p className="hint">{outcomes.some((o) => o.undoable) ? t("done.history_hint") : ""}</p>
        <Button onClick={() => go("home")}>{t("done.finish")}</Button>
      </footer>
    </div>
  );
}
