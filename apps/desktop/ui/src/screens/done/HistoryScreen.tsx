import { RotateCcwClock } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type Ref } from "react";
import { useTranslation } from "react-i18next";
import type { TFunction } from "i18next";
import { Button, ChangeRow, Chip, useFocusHeadingIfLost } from "../../components";
import { currentLanguage } from "../../i18n";
import { backend } from "../../lib/backend";
import type { HistoryItem } from "../../lib/types";
import { useNavigation } from "../../stores/navigation";
import "../common.css";
import "./done.css";
import { failedBodyKey } from "./outcome";
import { useRowFocus } from "./rowFocus";

export function historyDate(createdAt: number, language: string): string {
  return new Intl.DateTimeFormat(language, { dateStyle: "medium", timeStyle: "short" }).format(
    new Date(createdAt * 1000),
  );
}

/** A clean-up that deleted nothing: the files were in use or protected. */
const freedNothing = (item: HistoryItem) => item.title_key === "recipe.free_disk_space" && !item.freed_bytes;

/**
 * The heading of an entry: what it did, or, when it did not get done, that it failed, or was
 * tried with no answer or never finished (an attempt, however long ago).
 */
function historyTitle(t: TFunction, item: HistoryItem): string {
  const base = item.title_key;
  if (item.status === "applying" || (item.status === "failed" && (item.result_unknown || item.left_undone))) {
    return t(`${base}.attempt`);
  }
  if (item.status === "failed") return t(`${base}.failed`);
  if (freedNothing(item)) return t(`${base}.history_nothing`);
  return t(`${base}.history`, { freed: item.freed_bytes ?? 0 });
}

function HistoryRow({
  item,
  undoing,
  failedLast,
  onUndo,
  rowRef,
}: {
  item: HistoryItem;
  undoing: number | null;
  failedLast: boolean;
  onUndo: (id: number) => void;
  rowRef: Ref<HTMLDivElement>;
}) {
  const { t, i18n } = useTranslation();
  const date = historyDate(item.created_at, currentLanguage());
  const title = historyTitle(t, item);
  // A failed Undo is said where it happened, and read out at once.
  const alert = failedLast ? t("done.undo_error") : undefined;
  const undoButton = (
    <Button variant="secondary" disabled={undoing !== null} onClick={() => onUndo(item.id)}>
      {undoing === item.id ? t("done.undoing") : t("done.undo")}
    </Button>
  );

  // A failed fix whose leftovers the user undid stays failed (it never was applied); it reads as
  // undone, as the Done screen says.
  if (item.status === "undone" || item.left_undone) {
    return (
      <ChangeRow
        ref={rowRef}
        tone="undone"
        title={title}
        body={date}
        chip={<Chip tone="info">{t("history.undone")}</Chip>}
      />
    );
  }
  if (item.status === "applying") {
    // Still running elsewhere, or cut short: the next start puts back what it changed, when that
    // can be put back at all.
    return (
      <ChangeRow
        ref={rowRef}
        tone="failed"
        title={title}
        body={`${date} · ${t(item.reversible ? "history.applying_body" : "history.applying_body_no_undo")}`}
        chip={<Chip tone="warn">{t("history.applying")}</Chip>}
      />
    );
  }
  if (item.status !== "applied") {
    // A failed fix that could not put back all it changed, or whose result is unknown, offers to
    // undo what it may have left.
    const leftovers = item.status === "failed" && item.can_undo;
    return (
      <ChangeRow
        ref={rowRef}
        tone="failed"
        title={title}
        body={`${date} · ${t(failedBodyKey(item.result_unknown, leftovers))}`}
        alert={leftovers ? alert : undefined}
        chip={<Chip tone="warn">{t(item.result_unknown ? "history.unknown" : "history.failed")}</Chip>}
        action={leftovers && undoButton}
      />
    );
  }
  if (freedNothing(item)) {
    // It changed nothing, so it is neither a success nor something whose files are gone.
    return (
      <ChangeRow ref={rowRef} tone="failed" title={title} body={date} note={t(`${item.title_key}.note_nothing`)} />
    );
  }
  let note: string | undefined;
  if (item.can_undo) note = undefined;
  else if (item.reversible) note = t("history.expired");
  else if (i18n.exists(`${item.title_key}.no_undo`)) note = t(`${item.title_key}.no_undo`);
  else note = t("history.irreversible");
  return (
    <ChangeRow
      ref={rowRef}
      tone="ok"
      title={title}
      body={date}
      note={note}
      alert={alert}
      action={item.can_undo && undoButton}
    />
  );
}

/** The journal of applied fixes, newest first, each with an Undo while it can still be undone. */
export function HistoryScreen() {
  const { t } = useTranslation();
  const [items, setItems] = useState<HistoryItem[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [undoing, setUndoing] = useState<number | null>(null);
  const [failedUndo, setFailedUndo] = useState<number | null>(null);
  const [attempt, setAttempt] = useState(0);
  const go = useNavigation((s) => s.go);
  // The Undo button is disabled, then gone or back, under the keyboard: the focus stays on its row.
  const { rowRef, refocus } = useRowFocus<number>();

  const screen = useRef<HTMLDivElement>(null);
  // "Try again" goes away once the history is there: the heading then takes the focus.
  useFocusHeadingIfLost(screen, loadFailed);

  const reload = useCallback(async () => {
    try {
      setItems(await backend().history());
      setLoadFailed(false);
    } catch {
      setLoadFailed(true);
    }
  }, []);

  useEffect(() => {
    let shown = true;
    backend()
      .history()
      .then(
        (list) => {
          if (!shown) return;
          setItems(list);
          setLoadFailed(false);
        },
        () => shown && setLoadFailed(true),
      );
    return () => {
      shown = false;
    };
  }, [attempt]);

  const undo = async (id: number) => {
    setUndoing(id);
    setFailedUndo(null);
    try {
      await backend().undo_fix({ id });
    } catch {
      setFailedUndo(id);
    }
    await reload();
    setUndoing(null);
    refocus(id);
  };

  return (
    <div className="screen history-screen" ref={screen}>
      <h1>{t("history.title")}</h1>
      {loadFailed && (
        <div className="notice notice-warn" role="alert">
          <span>{t("history.error")}</span>
          <Button onClick={() => setAttempt((n) => n + 1)}>{t("results.try_again")}</Button>
          <Button variant="secondary" onClick={() => go("home")}>
            {t("results.back")}
          </Button>
        </div>
      )}
      {items?.length === 0 && (
        <div className="empty-state">
          <RotateCcwClock size={48} className="tone-ok" aria-hidden="true" />
          <p>{t("history.empty")}</p>
        </div>
      )}
      {items && items.length > 0 && (
        <div className="change-list stagger">
          {items.map((item) => (
            <HistoryRow
              key={item.id}
              item={item}
              undoing={undoing}
              failedLast={failedUndo === item.id}
              onUndo={(id) => void undo(id)}
              rowRef={rowRef(item.id)}
            />
          ))}
        </div>
      )}
    </div>
  );
}
