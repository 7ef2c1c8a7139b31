// The chat with the optional assistant. Nothing changes on the PC until the user presses "Do it"
// on a fix card, which goes through the ordinary apply path and ends on the done screen.

import { History, Plus } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, Card, focusQuietly, useFocusIfLost } from "../../components";
import type { ProposedFix } from "../../lib/assistant";
import { backend } from "../../lib/backend";
import { playSound } from "../../shell/sound";
import { useChats, type Conversation } from "../../stores/chats";
import { useNavigation } from "../../stores/navigation";
import { usePrefs } from "../../stores/prefs";
import "./assistant.css";
import { AskBox } from "./AskBox";
import { ChatLog } from "./ChatLog";
import { PastChats } from "./PastChats";
import { useConversation } from "./useConversation";

export function AssistantScreen() {
  const { t } = useTranslation();
  const assistantOn = usePrefs((s) => s.assistant);
  const setPrefs = usePrefs((s) => s.set);
  const draft = useNavigation((s) => s.draft);
  const go = useNavigation((s) => s.go);
  const showDone = useNavigation((s) => s.showDone);
  const chats = useChats((s) => s.chats);

  const { id, entries, thinking, send, retry, add, start, open } = useConversation();
  const [applying, setApplying] = useState(false);
  const [pastOpen, setPastOpen] = useState(false);
  const tookDraft = useRef(false);
  const screen = useRef<HTMLDivElement>(null);

  const ask = (text: string, base = entries, followup?: "not_helped") => {
    setPastOpen(false);
    void send(text, base, followup);
  };

  // A draft from the home screen is sent once per visit, as soon as the assistant may send.
  useEffect(() => {
    if (tookDraft.current || !assistantOn || thinking || draft === "") return;
    tookDraft.current = true;
    useNavigation.getState().clearDraft();
    setPastOpen(false);
    void send(draft, []);
  }, [draft, assistantOn, thinking, send]);

  const apply = async (fix: ProposedFix) => {
    setApplying(true);
    try {
      showDone(await backend().apply_fixes({ fixes: [fix.request] }));
    } catch {
      // Said in the conversation, under the card, which can be pressed again.
      playSound("error");
      add({ from: "local", text: t("results.fix_error") });
    } finally {
      setApplying(false);
    }
  };

  const newConversation = () => {
    start();
    setPastOpen(false);
  };

  const openConversation = (chat: Conversation) => {
    open(chat);
    setPastOpen(false);
  };

  const others = chats.filter((chat) => chat.id !== id);
  // Deleting the last other conversation also removes the button that closes the list, so the
  // list closes by itself and the open conversation shows again.
  const showPast = pastOpen && others.length > 0;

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
        <ChatLog
          key={id}
          entries={entries}
          thinking={thinking}
          applying={applying}
          onApply={(fix) => void apply(fix)}
          onSend={(text) => ask(text)}
          onHelped={() =>
            add(
              { from: "user", text: t("assistant.helped"), local: true },
              { from: "local", text: t("assistant.glad") },
            )
          }
          onNotHelped={() => ask(t("assistant.not_helped"), entries, "not_helped")}
          onRetry={(question) => void retry(question)}
          onCheckConnection={() => go("network")}
        />
      )}

      {assistantOn ? (
        <AskBox
          label={t("assistant.input_label")}
          placeholder={t("assistant.placeholder")}
          sendLabel={t("assistant.send")}
          disabled={thinking}
          onSend={(text) => ask(text)}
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
