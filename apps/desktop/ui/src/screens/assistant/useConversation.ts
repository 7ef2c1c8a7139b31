// The open conversation: its entries, whether an answer is awaited, and every way it changes.
// Each change is saved where it is made, so what is stored is always what the user sees.

import { useCallback, useEffect, useRef, useState } from "react";
import { currentLanguage } from "../../i18n";
import { sendChat, type ChatTurn, type Followup } from "../../lib/assistant";
import { backend } from "../../lib/backend";
import type { ScanReport } from "../../lib/types";
import { playSound } from "../../shell/sound";
import { newConversationId, useChats, type ChatEntry, type Conversation } from "../../stores/chats";
import { reportOf, useChecks } from "../../stores/checks";
import { countedNow } from "../topic/findings";

/** The turns sent as history: typed or picked user texts and reply texts; canned and notice entries stay home. */
export function historyOf(entries: readonly ChatEntry[]): ChatTurn[] {
  return entries.flatMap((entry): ChatTurn[] => {
    if (entry.from === "user" && !entry.local) return [{ role: "user", text: entry.text }];
    if (entry.from === "assistant") return [{ role: "assistant", text: entry.reply.text }];
    return [];
  });
}

/** The current report; without one, a full check runs first, quietly. A failed check gives none. */
async function currentReport(): Promise<ScanReport | null> {
  const known = useChecks.getState().report;
  if (known) return known;
  try {
    const report = reportOf(await backend().scan(() => undefined));
    useChecks.getState().keepReport(report);
    return report;
  } catch {
    return null;
  }
}

export interface ConversationState {
  id: string;
  entries: ChatEntry[];
  /** A question waits for its answer. */
  thinking: boolean;
  /** Asks the server: `text` after the `base` entries, which replace the shown ones. */
  send: (text: string, base: readonly ChatEntry[], followup?: Followup) => Promise<void>;
  /** Asks again the question that got a notice instead of an answer, in its own place. */
  retry: (question: string) => Promise<void>;
  /**
   * Adds entries that are not sent, such as the canned "It helped" exchange, to this render's
   * conversation while it is still the one shown.
   */
  add: (...more: ChatEntry[]) => void;
  /** A new, empty conversation. */
  start: () => void;
  /** A saved conversation, which moves to the top of the saved ones. */
  open: (chat: Conversation) => void;
}

export function useConversation(): ConversationState {
  const save = useChats((s) => s.save);
  const [id, setId] = useState(newConversationId);
  const [entries, setEntries] = useState<ChatEntry[]>([]);
  const [thinking, setThinking] = useState(false);

  // The open conversation and whether it is still shown: an answer that comes after the user left
  // is dropped, and the saved conversation ends with the question.
  const showing = useRef({ id, shown: false });
  useEffect(() => {
    const conversation = { id, shown: true };
    showing.current = conversation;
    return () => {
      conversation.shown = false;
    };
  }, [id]);

  // The conversation as last shown, for what is added after an await (a refused fix): an answer
  // that came meanwhile stays, and a conversation the user opened or started meanwhile gets nothing.
  const latest = useRef({ id, entries: [] as ChatEntry[] });
  const show = useCallback(
    (chatId: string, next: ChatEntry[]) => {
      latest.current = { id: chatId, entries: next };
      setEntries(next);
      if (next.length > 0) save(chatId, next);
    },
    [save],
  );

  const send = useCallback(
    async (text: string, base: readonly ChatEntry[], followup?: Followup) => {
      const conversation = showing.current;
      const asked: ChatEntry[] = [...base, { from: "user", text }];
      show(conversation.id, asked);
      setThinking(true);
      const checked = await currentReport();
      // The summary counts what the page counts: programs the user confirmed are no finding.
      const report = checked && { ...checked, findings: countedNow(checked) };
      const result = await sendChat({
        locale: currentLanguage(),
        message: text,
        history: historyOf(base),
        report,
        followup,
      });
      if (!conversation.shown) return;
      setThinking(false);
      if (result.kind === "reply") {
        playSound("message");
        show(conversation.id, [...asked, { from: "assistant", reply: result.reply }]);
      } else {
        playSound("error");
        show(conversation.id, [...asked, { from: "notice", kind: result.kind, retry: text }]);
      }
    },
    [show],
  );

  return {
    id,
    entries,
    thinking,
    send,
    // The failed question and its notice give way to the question sent again.
    retry: (question) => send(question, entries.slice(0, -2)),
    add: (...more) => {
      if (latest.current.id === id) show(id, [...latest.current.entries, ...more]);
    },
    start: () => {
      const next = newConversationId();
      latest.current = { id: next, entries: [] };
      setEntries([]);
      setId(next);
    },
    open: (chat) => {
      setId(chat.id);
      show(chat.id, chat.msgs);
    },
  };
}
