import { useState, type ReactNode, type Ref } from "react";
import { useTranslation } from "react-i18next";
import { Button, ChangeRow, CountUp } from "../../components";
import { backend } from "../../lib/backend";
import type { FixOutcome } from "../../lib/types";
import { playSound } from "../../shell/sound";
import { changeTexts } from "./changes";
import { failedTexts, freedNothing, undoEntry, type UndoLabel } from "./outcome";
import { useRowFocus } from "./rowFocus";

export type UndoState = "idle" | "busy" | "done" | "error";

/**
 * The Undos of the outcomes a screen shows, one state per journal entry: each plays its cue and
 * keeps the keyboard user's place on its row.
 */
export function useUndos() {
  const [states, setStates] = useState<ReadonlyMap<number, UndoState>>(new Map());
  // The Undo button goes away or is disabled under the keyboard: the focus stays on its row.
  const { rowRef, refocus } = useRowFocus<number>();
  const setState = (id: number, state: UndoState) => setStates((current) => new Map(current).set(id, state));

  const undo = async (id: number) => {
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

  return {
    /** The entries undone here. */
    undone: new Set([...states].flatMap(([id, state]) => (state === "done" ? [id] : []))),
    /** The props that tie a row of `outcome` to its Undo. */
    rowProps: (outcome: FixOutcome) => {
      const entry = undoEntry(outcome);
      if (entry === null) return { state: "idle" as const };
      return { state: states.get(entry) ?? "idle", onUndo: () => void undo(entry), rowRef: rowRef(entry) };
    },
  };
}

function UndoButton({ state, onUndo, label }: { state: UndoState; onUndo: () => void; label: UndoLabel }) {
  const { t } = useTranslation();
  return (
    <Button variant="secondary" disabled={state === "busy"} onClick={onUndo}>
      {state === "busy" ? t("done.undoing") : t(label)}
    </Button>
  );
}

/** One fix's outcome as every screen tells it, with its Undo where it offers one. */
export function OutcomeRow({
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
  const failed = failedTexts(outcome, undone);
  if (failed) {
    return (
      <ChangeRow
        ref={rowRef}
        tone={failed.body === "done.undone" ? "undone" : "failed"}
        title={t(failed.title)}
        body={t(failed.body)}
        alert={alert}
        action={failed.undo && onUndo && <UndoButton state={state} onUndo={onUndo} label={failed.undo} />}
      />
    );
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
      action={outcome.undoable && !undone && onUndo && <UndoButton state={state} onUndo={onUndo} label="done.undo" />}
    />
  );
}
