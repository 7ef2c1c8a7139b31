// The entries of one conversation as the log shows them. The screen keys it by the conversation,
// so nothing a card holds (an open list of changes) can follow the user into another one.

import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../components";
import { motionIsOff } from "../../components/motion";
import type { ProposedFix } from "../../lib/assistant";
import type { ChatEntry } from "../../stores/chats";
import { Bubble } from "./Bubble";
import { ReplyGroup } from "./ReplyGroup";

/**
 * Where the log scrolls after a change: to its end, except after an answer, where it stops at the
 * question the answer belongs to when the whole answer does not fit, so the question and the start
 * of the answer are what the user sees; and never so far that the control holding the focus (a
 * "Do it" whose fix was refused) leaves the view.
 */
export function logScrollTarget(log: HTMLElement, answered: boolean): number {
  const end = log.scrollHeight - log.clientHeight;
  const offset = (element: Element) =>
    log.scrollTop + element.getBoundingClientRect().top - log.getBoundingClientRect().top;
  const focused = document.activeElement;
  const limit = focused && focused !== log && log.contains(focused) ? offset(focused) - 8 : end;
  const questions = log.querySelectorAll(".bubble-user");
  const question = questions[questions.length - 1];
  const target = answered && question ? offset(question) - 8 : end;
  return Math.max(0, Math.min(end, target, limit));
}

export interface ChatLogProps {
  entries: readonly ChatEntry[];
  thinking: boolean;
  applying: boolean;
  onApply: (fix: ProposedFix) => void;
  /** Sends a text after the shown entries. */
  onSend: (text: string) => void;
  onHelped: () => void;
  onNotHelped: () => void;
  /** Sends the question a notice got instead of an answer again, in its own place. */
  onRetry: (question: string) => void;
  onCheckConnection: () => void;
}

export function ChatLog({
  entries,
  thinking,
  applying,
  onApply,
  onSend,
  onHelped,
  onNotHelped,
  onRetry,
  onCheckConnection,
}: ChatLogProps) {
  const { t } = useTranslation();
  const log = useRef<HTMLDivElement>(null);
  const last = entries.length - 1;

  const lastFrom = entries[last]?.from;
  useEffect(() => {
    const element = log.current;
    if (!element || typeof element.scrollTo !== "function") return;
    const answered = !thinking && (lastFrom === "assistant" || lastFrom === "notice");
    element.scrollTo({ top: logScrollTarget(element, answered), behavior: motionIsOff() ? "auto" : "smooth" });
  }, [entries.length, thinking, lastFrom]);

  return (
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
                onApply={onApply}
                onQuickReply={onSend}
                onHelped={onHelped}
                onNotHelped={onNotHelped}
              />
            );
          case "notice":
            return (
              <div key={i} className="reply-group">
                <Bubble from="assistant">{t(`assistant.${entry.kind}`)}</Bubble>
                {entry.kind === "offline" && (
                  <Button variant="secondary" onClick={onCheckConnection}>
                    {t("assistant.offline_button")}
                  </Button>
                )}
                {(entry.kind === "timeout" || entry.kind === "error") && isLast && (
                  <Button variant="secondary" onClick={() => onRetry(entry.retry)}>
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
  );
}
