// The saved conversations other than the open one: open, archive or bring back, and delete.

import { Archive, ArchiveRestore, Trash2 } from "lucide-react";
import { useEffect, useId, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, Confirm, focusQuietly, IconButton, useConfirmation } from "../../components";
import { currentLanguage } from "../../i18n";
import { useChats, type Conversation } from "../../stores/chats";

const timeFormats = new Map<string, Intl.DateTimeFormat>();

/** Day, full month name and two-digit time, in the page language's conventions. */
export function conversationTime(at: number, language: string): string {
  let format = timeFormats.get(language);
  if (!format) {
    format = new Intl.DateTimeFormat(language, { day: "numeric", month: "long", hour: "2-digit", minute: "2-digit" });
    timeFormats.set(language, format);
  }
  return format.format(at);
}

export interface PastChatsProps {
  conversations: readonly Conversation[];
  onOpen: (conversation: Conversation) => void;
}

export function PastChats({ conversations, onOpen }: PastChatsProps) {
  const { t } = useTranslation();
  const archive = useChats((s) => s.archive);
  const remove = useChats((s) => s.remove);
  const [showArchived, setShowArchived] = useState(false);
  // One row asks at a time; Cancel gives the focus back to that row's delete button.
  const { asking, opener, open: ask, close } = useConfirmation<string>();
  // After a deletion or an archiving the focus moves to the row now in its place, or to the heading.
  const goneAt = useRef<number | null>(null);
  const section = useRef<HTMLElement>(null);
  const [lastAsked, setLastAsked] = useState<string | null>(null);
  const headingId = useId();

  const archivedCount = conversations.filter((c) => c.archived === true).length;
  const shown = conversations.filter((c) => (c.archived === true) === showArchived);
  const language = currentLanguage();

  useEffect(() => {
    const index = goneAt.current;
    if (index === null) return;
    goneAt.current = null;
    const rows = section.current?.querySelectorAll<HTMLElement>(".past-open") ?? [];
    const next = rows[Math.min(index, rows.length - 1)];
    if (next) next.focus();
    else focusQuietly(section.current?.querySelector("h2"));
  });

  return (
    <section className="past-chats" aria-labelledby={headingId} ref={section}>
      <h2 id={headingId}>{t(showArchived ? "assistant.archive_title" : "assistant.past_title")}</h2>
      {shown.length === 0 ? (
        <p className="past-empty">{t("assistant.archive_empty")}</p>
      ) : (
        <ul className="past-list">
          {shown.map((chat, index) =>
            asking === chat.id ? (
              <li key={chat.id}>
                <Confirm className="past-confirm" question={t("assistant.delete_confirm")} onCancel={() => close()}>
                  <Button
                    onClick={() => {
                      close(false);
                      goneAt.current = index;
                      remove(chat.id);
                    }}
                  >
                    {t("assistant.delete_yes")}
                  </Button>
                  <Button variant="secondary" onClick={() => close()}>
                    {t("results.restart.cancel")}
                  </Button>
                </Confirm>
              </li>
            ) : (
              <li key={chat.id} className="past-row">
                <button type="button" className="past-open" onClick={() => onOpen(chat)}>
                  <span className="past-title">{chat.title}</span>
                  <span className="past-time">{conversationTime(chat.at, language)}</span>
                </button>
                <IconButton
                  label={t(chat.archived ? "assistant.unarchive" : "assistant.archive", { name: chat.title })}
                  onClick={() => {
                    goneAt.current = index;
                    archive(chat.id, !chat.archived);
                  }}
                >
                  {chat.archived ? <ArchiveRestore size={20} /> : <Archive size={20} />}
                </IconButton>
                <IconButton
                  ref={chat.id === lastAsked ? opener : undefined}
                  label={t("assistant.delete", { name: chat.title })}
                  onClick={() => {
                    setLastAsked(chat.id);
                    ask(chat.id);
                  }}
                >
                  <Trash2 size={20} />
                </IconButton>
              </li>
            ),
          )}
        </ul>
      )}
      {(archivedCount > 0 || showArchived) && (
        <Button variant="ghost" onClick={() => setShowArchived(!showArchived)}>
          {showArchived ? t("assistant.archive_back") : t("assistant.archive_open", { count: archivedCount })}
        </Button>
      )}
      <p className="past-hint">{t("assistant.past_hint")}</p>
    </section>
  );
}
