// What one fix's outcome tells, decided once for every screen that shows one: Done, the internet
// check and History say the same thing of the same outcome.
import type { FixOutcome } from "../../lib/types";

/**
 * A clean-up that ran but deleted nothing although space was offered: the files were in use or
 * protected, so it changed nothing and is not counted as fixed.
 */
export const freedNothing = (o: FixOutcome) => o.ok && o.recipe_id === "free_disk_space" && !o.freed_bytes;

/**
 * The shape of an outcome: fixed; a clean-up that could delete nothing; tried with no answer to a
 * change it asked for; failed with changes left that it could not put back; failed because the
 * journal could not be written; kept from running by an earlier change still on the PC; or failed
 * with nothing changed.
 */
export type OutcomeShape = "fixed" | "freed_nothing" | "unknown" | "left" | "journal_failed" | "blocked" | "unchanged";

export function outcomeShape(o: FixOutcome): OutcomeShape {
  if (o.ok) return o.entry_id === null ? "unchanged" : freedNothing(o) ? "freed_nothing" : "fixed";
  if (o.blocked_by !== null) return "blocked";
  // The journal could not be written: what it changed was put back, or is put back at the next
  // start. Not to be told as a missing answer from the PC.
  if (o.journal_failed && !o.result_unknown) return "journal_failed";
  if (o.entry_id === null) return "unchanged";
  if (o.result_unknown) return "unknown";
  return o.undoable ? "left" : "unchanged";
}

/**
 * Where an outcome stands now, after the Undos done since: fixed, put back by its Undo, of unknown
 * result, with changes of its own still on the PC, kept from running by an earlier change that is
 * still there, or nothing changed by it at all.
 */
export type Standing = "fixed" | "undone" | "unknown" | "left" | "blocked" | "unchanged";

export function standing(o: FixOutcome, undone: ReadonlySet<number>): Standing {
  const shape = outcomeShape(o);
  if (shape === "blocked") return o.blocked_by !== null && undone.has(o.blocked_by) ? "unchanged" : "blocked";
  if (o.entry_id !== null && undone.has(o.entry_id)) return "undone";
  if (shape === "fixed") return "fixed";
  if (shape === "unknown") return "unknown";
  if (shape === "left" || (shape === "journal_failed" && o.entry_id !== null)) return "left";
  return "unchanged";
}

/** The journal entry an outcome's Undo acts on: its own, or the earlier fix's that kept it from running. */
export const undoEntry = (o: FixOutcome): number | null => o.entry_id ?? o.blocked_by;

export type UndoLabel = "done.undo" | "done.undo_earlier";

/** What a fix that did not do what it was asked says: its heading, its words, and the Undo it offers. */
export interface FailedTexts {
  title: string;
  body: string;
  /** The label of its Undo, when it offers one; the Undo acts on `undoEntry`. */
  undo: UndoLabel | null;
}

/**
 * The texts of an outcome that is not fixed, as they read now: `undone` tells that its Undo was
 * done. Null for a fix that did what it was asked, and for a clean-up that deleted nothing, whose
 * texts name what they looked at.
 */
export function failedTexts(o: FixOutcome, undone: boolean): FailedTexts | null {
  const base = `recipe.${o.recipe_id}`;
  switch (outcomeShape(o)) {
    case "fixed":
    case "freed_nothing":
      return null;
    case "blocked": {
      // With the journal unwritable no Undo could be recorded either: room comes first.
      const offered = o.blocked_undoable && !o.journal_failed;
      return {
        title: `${base}.failed`,
        body: undone ? "done.blocked_cleared" : blockedBodyKey(o),
        undo: offered && !undone ? "done.undo_earlier" : null,
      };
    }
    case "journal_failed":
      return {
        title: `${base}.failed`,
        body: o.entry_id === null ? "done.journal_failed" : "done.journal_failed_left",
        undo: null,
      };
    case "unknown":
      return {
        title: `${base}.attempt`,
        body: undone ? "done.undone" : failedBodyKey(true, o.undoable),
        undo: o.undoable && !undone ? "done.undo" : null,
      };
    case "left":
      return {
        title: `${base}.failed`,
        body: undone ? "done.undone" : failedBodyKey(false, true),
        undo: undone ? null : "done.undo",
      };
    case "unchanged":
      return { title: `${base}.failed`, body: "done.nothing_changed", undo: null };
  }
}

/** What a failed fix left: unknown (with or without an Undo), changes to undo, or nothing. */
export function failedBodyKey(
  unknown: boolean,
  undoable: boolean,
): "done.result_unknown" | "done.result_unknown_undo" | "done.left_changed" | "done.nothing_changed" {
  if (unknown) return undoable ? "done.result_unknown_undo" : "done.result_unknown";
  return undoable ? "done.left_changed" : "done.nothing_changed";
}

/**
 * Why a fix did not run: an earlier change of the same kind is still on the PC, or may be, when
 * no answer came to putting it back; or the journal could not be written.
 */
function blockedBodyKey(o: FixOutcome) {
  if (o.journal_failed) return "done.blocked_journal";
  if (o.result_unknown) return o.blocked_undoable ? "done.blocked_unknown_undo" : "done.blocked_unknown";
  return o.blocked_undoable ? "done.blocked_undo" : "done.blocked";
}
