// The chat with the optional assistant. Nothing changes on the PC until the user presses "Do it"
// on a fix card, which goes through the ordinary apply path and ends on the done screen.

import { History, Plus } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, Card, focusQuietly, useFocusIfLost } from "../../components";
import { motionIsOff } from "../../components/CountUp";
import { currentLanguage } from "../../i18n";
import { sendChat, type ChatTurn, type Followup, type ProposedFix } from "../../lib/assistant";
import { applyFixes, runScan } from "../../lib/backend";
import type { ScanReport } from "../../lib/types";
import { playSound } from "../../shell/sound";
import { newConversationId, useChats, type ChatEntry, type Conversation } from "../../stores/chats";
import { reportOf, useChecks } from "../../stores/checks";
import { useNavigation } from "../../stores/navigation";
import { usePrefs } from "../../stores/prefs";
import "./assistant.css";
import { AskBox, Bubble } from "./parts";
import { PastChats } from "./PastChats";
import { ReplyGroup } from "./ReplyGroup";

/** The turns sent as history: typed or picked user texts and reply texts; canned and notice entries stay home. */
export function historyOf(entries: readonly ChatEntry[]): ChatTurn[] {
  return entries.flatMap((entry): ChatTurn[] => {
    if (entry.from === "user" && !entry.local) return [{ role: "user", text: entry.text }];
    if (entry.from === "assistant") return [{ role: "assistant", text: entry.reply.text }];
    return [];
  });
}

/**
 * Where the log scrolls after a change: to its end, except after an answer, where it stops at the
 * question the answer belongs to when the whole answer does not fit, so the question and the start
 * of the answer are what the user sees.
 */
export function logScrollTarget(log: HTMLElement, answered: boolean): number {
  const end = log.scrollHeight - log.clientHeight;
  if (!answered) return end;
  const questions = log.querySelectorAll(".bubble-user");
  const question = questions[questions.length - 1];
  if (!question) return end;
  const top = log.scrollTop + question.getBoundingClientRect().top - log.getBoundingClientRect().top;
  return Math.max(0, Math.min(end, top - 8));
}

/** The current report; without one, a full check runs first, quietly. A failed check gives none. */
async function currentReport(): Promise<ScanReport | null> {
  const known = useChecks.getState().report;
  if (known) return known;
  try {
    const report = reportOf(await runScan(() => undefined));
    useChecks.getState().keepReport(report);
    return report;
  } catch {
    return null;
  }
}

export function AssistantScreen() {
  const { t } = useTranslation();
  const assistantOn = usePrefs((s) => s.assistant);
  const setPrefs = usePrefs((s) => s.set);
  const draft = useNavigation((s) => s.draft);
  const go = useNavigation((s) => s.go);
  const showDone = useNavigation((s) => s.showDone);
  const chats = useChats((s) => s.chats);
  const save = useChats((s) => s.save);

  const [id, setId] = useState(newConversationId);
  const [entries, setEntries] = useState<ChatEntry[]>([]);
  const [thinking, setThinking] = useState(false);
  const [applying, setApplying] = useState(false);
  const [pastOpen, setPastOpen] = useState(false);
  const mounted = useRef(false);
  const tookDraft = useRef(false);
  const log = useRef<HTMLDivElement>(null);
  const screen = useRef<HTMLDivElement>(null);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const sendMessage = useCallback(async (text: string, base: readonly ChatEntry[], followup?: Followup) => {
    const asked: ChatEntry[] = [...base, { from: "user", text }];
    setEntries(asked);
    setThinking(true);
    setPastOpen(false);
    const report = await currentReport();
    const result = await sendChat({
      locale: currentLanguage(),
      message: text,
      history: historyOf(base),
      report,
      followup,
    });
    // A reply that arrives after the user left is dropped; the saved conversation ends with the question.
    if (!mounted.current) return;
    setThinking(false);
    if (result.kind === "reply") {
      playSound("message");
      setEntries([...asked, { from: "assistant", reply: result.reply }]);
    } else {
      playSound("error");
      setEntries([...asked, { from: "notice", kind: result.kind, retry: text }]);
    }
  }, []);

  // A draft from the home screen is sent once per visit, as soon as the assistant may send.
  useEffect(() => {
    if (tookDraft.current || !assistantOn || thinking || draft === "") return;
    tookDraft.current = true;
    useNavigation.getState().clearDraft();
    void sendMessage(draft, []);
  }, [draft, assistantOn, thinking, sendMessage]);

  useEffect(() => {
    if (entries.length > 0) save(id, entries);
  }, [entries, id, save]);

  const lastFrom = entries[entries.length - 1]?.from;
  useEffect(() => {
    const element = log.current;
    if (!element || typeof element.scrollTo !== "function") return;
    const answered = !thinking && (lastFrom === "assistant" || lastFrom === "notice");
    element.scrollTo({ top: logScrollTarget(element, answered), behavior: motionIsOff() ? "auto" : "smooth" });
  }, [entries.length, thinking, lastFrom]);

  const apply = async (fix: ProposedFix) => {
    setApplying(true);
    try {
      showDone(await applyFixes([fix.request]));
    } catch {
      // The conversation stays as it was; the card can be pressed again.
    } finally {
      if (mounted.current) setApplying(false);
    }
  };

  const newConversation = () => {
    setEntries([]);
    setId(newConversationId());
    setPastOpen(false);
  };

  const openConversation = (chat: Conversation) => {
    setId(chat.id);
    setEntries(chat.msgs);
    setPastOpen(false);
  };

  const others = chats.filter((chat) => chat.id !== id);
  // Deleting the last other conversation also removes the button that closes the list, so the
  // list closes by itself and the open conversation shows again.
  const showPast = pastOpen && others.length > 0;
  const last = entries.length - 1;

  // A pressed button that goes away (a quick reply, "It helped", "Try again", "New conversation")
  // leaves the focus in the ask box, or on the conversation while the assistant is off.
  useFocusIfLost(screen, `${entries.length} ${thinking} ${showPast} ${assistantOn}`, "input", '[role="log"]');

  // The list closed by itself under the focus (its last conversation was deleted): the heading takes it.
  const closedEmpty = pastOpen && others.length === 0;
  useEffect(() => {
    if (closedEmpty) focusQuietly(screen.current?.querySelector("h1"));
  }, [closedEmpty]);

  return (
    <div className="screen assistant-screen" ref={screen}>
      <header className="assistant-head">
        <h1>{t("assistant.title")}</h1>
        <p className="lead">{t("assistant.intro")}</p>
        {(entries.length > 0 || others.length > 0) && (
          <div className="chat-tools">
            {entries.length > 0 && (
              <Button variant="secondary" disabled={thinking} onClick={newConversation}>
                <Plus size={18} aria-hidden="true" />
                {t("assistant.new_chat")}
              </Button>
            )}
            {others.length > 0 && (
              <Button
                variant="secondary"
                disabled={thinking}
                aria-expanded={showPast}
                onClick={() => setPastOpen(!showPast)}
              >
                <History size={18} aria-hidden="true" />
                {t("assistant.past", { count: others.length })}
              </Button>
            )}
          </div>
        )}
      </header>

      {showPast ? (
        <div className="chat-scroll">
          <PastChats conversations={others} onOpen={openConversation} />
        </div>
      ) : (
        <div className="chat-scroll chat-log" role="log" aria-label={t("assistant.log_label")} ref={log}>
          {entries.map((entry, i) => {
            const isLast = i === last && !thinking;
            switch (entry.from) {
              case "user":
                return (
                  <Bubble key={i} from="user">
                    {entry.text}
                  </Bubble>
                );
              case "local":
                return (
                  <Bubble key={i} from="assistant">
                    {entry.text}
                  </Bubble>
                );
              case "assistant":
                return (
                  <ReplyGroup
                    key={i}
                    reply={entry.reply}
                    showFollowups={isLast}
                    applying={applying}
                    onApply={(fix) => void apply(fix)}
                    onQuickReply={(text) => void sendMessage(text, entries)}
                    onHelped={() =>
                      setEntries([
                        ...entries,
                        { from: "user", text: t("assistant.helped"), local: true },
                        { from: "local", text: t("assistant.glad") },
                      ])
                    }
                    onNotHelped={() => void sendMessage(t("assistant.not_helped"), entries, "not_helped")}
                  />
                );
              case "notice":
                return (
                  <div key={i} className="reply-group">
                    <Bubble from="assistant">{t(`assistant.${entry.kind}`)}</Bubble>
                    {entry.kind === "offline" && (
                      <Button variant="secondary" onClick={() => go("network")}>
                        {t("assistant.offline_button")}
                      </Button>
                    )}
                    {(entry.kind === "timeout" || entry.kind === "error") && isLast && (
                      // The failed question is sent again in its own place, not repeated.
                      <Button variant="secondary" onClick={() => void sendMessage(entry.retry, entries.slice(0, -2))}>
                        {t("assistant.retry")}
                      </Button>
                    )}
                  </div>
                );
            }
          })}
          {thinking && (
            <Bubble from="assistant">
              <span className="thinking">{t("assistant.thinking")}</span>
            </Bubble>
          )}
        </div>
      )}

      {assistantOn ? (
        <AskBox
          label={t("assistant.input_label")}
          placeholder={t("assistant.placeholder")}
          sendLabel={t("assistant.send")}
          disabled={thinking}
          onSend={(text) => void sendMessage(text, entries)}
        />
      ) : (
        <Card className="assistant-off">
          <p>{t("assistant.off.body")}</p>
          <Button onClick={() => setPrefs({ assistant: true })}>{t("assistant.off.turn_on")}</Button>
        </Card>
      )}
    </div>
  );
}
