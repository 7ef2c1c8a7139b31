// The saved conversations other than the open one: open, archive or bring back, and delete.

import { Archive, ArchiveRestore, Trash2 } from "lucide-react";
import { useId, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, IconButton } from "../../components";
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
  const [asking, setAsking] = useState<string | null>(null);
  const headingId = useId();

  const archivedCount = conversations.filter((c) => c.archived === true).length;
  const shown = conversations.filter((c) => (c.archived === true) === showArchived);
  const language = currentLanguage();

  return (
    <section className="past-chats" aria-labelledby={headingId}>
      <h2 id={headingId}>{t(showArchived ? "assistant.archive_title" : "assistant.past_title")}</h2>
      {shown.length === 0 ? (
        <p className="past-empty">{t("assistant.archive_empty")}</p>
      ) : (
        <ul className="past-list">
          {shown.map((chat) =>
            asking === chat.id ? (
              <li key={chat.id} className="past-row past-confirm">
                <span>{t("assistant.delete_confirm")}</span>
                <Button
                  onClick={() => {
                    remove(chat.id);
                    setAsking(null);
                  }}
                >
                  {t("assistant.delete_yes")}
                </Button>
                <Button variant="secondary" onClick={() => setAsking(null)}>
                  {t("results.restart.cancel")}
                </Button>
              </li>
            ) : (
              <li key={chat.id} className="past-row">
                <button type="button" className="past-open" onClick={() => onOpen(chat)}>
                  <span className="past-title">{chat.title}</span>
                  <span className="past-time">{conversationTime(chat.at, language)}</span>
                </button>
                <IconButton
                  label={t(chat.archived ? "assistant.unarchive" : "assistant.archive", { name: chat.title })}
                  onClick={() => archive(chat.id, !chat.archived)}
                >
                  {chat.archived ? <ArchiveRestore size={20} /> : <Archive size={20} />}
                </IconButton>
                <IconButton label={t("assistant.delete", { name: chat.title })} onClick={() => setAsking(chat.id)}>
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
