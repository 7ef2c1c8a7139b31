// One answer of the assistant: its text, fix cards, steps for the user, settings pages and programs.

import { ExternalLink, Settings2 } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button, OpenPageButton } from "../../components";
import { softwareName, type AssistantReply, type ProposedFix } from "../../lib/assistant";
import { backend, unawaited } from "../../lib/backend";
import { formatSize, splitChangeKey } from "../../i18n/format";
import { currentLanguage } from "../../i18n";
import { ActionCard } from "./ActionCard";
import { Bubble } from "./Bubble";

type T = ReturnType<typeof useTranslation>["t"];

export function changeTexts(t: T, changes: readonly string[]): string[] {
  return changes.map((change) => {
    const { key, name } = splitChangeKey(change);
    return t(key, { name });
  });
}

/** The card's title: the server's explanation, or the recipe's own words. */
export function fixTitle(t: T, fix: ProposedFix): string {
  if (fix.explanation !== "") return fix.explanation;
  // Named as something to do: nothing has been done yet. A clean-up with the check's measured
  // amount reads as "Free 1.4 GB".
  const bytes = fix.request.params.bytes;
  if (fix.request.recipe_id === "free_disk_space" && typeof bytes === "number")
    return t("topic.disk.free_button", { size: formatSize(bytes, currentLanguage()) });
  return t(`recipe.${fix.request.recipe_id}.offer`);
}

function QuickReply({ label, onPress }: { label: string; onPress: () => void }) {
  return (
    <button type="button" className="quick-reply" onClick={onPress}>
      {label}
    </button>
  );
}

export interface ReplyGroupProps {
  reply: AssistantReply;
  /** Quick replies and the helped buttons show only under the last entry, while not thinking. */
  showFollowups: boolean;
  applying: boolean;
  onApply: (fix: ProposedFix) => void;
  onQuickReply: (text: string) => void;
  onHelped: () => void;
  onNotHelped: () => void;
}

export function ReplyGroup({
  reply,
  showFollowups,
  applying,
  onApply,
  onQuickReply,
  onHelped,
  onNotHelped,
}: ReplyGroupProps) {
  const { t } = useTranslation();
  const askHelped =
    !reply.needsMoreInfo && (reply.fixes.length > 0 || reply.steps.length > 0 || reply.pages.length > 0);
  return (
    <div className="reply-group">
      <Bubble from="assistant">{reply.text}</Bubble>

      {reply.fixes.map((fix, i) => (
        <ActionCard
          key={i}
          title={fixTitle(t, fix)}
          changes={changeTexts(t, fix.changes)}
          note={fix.reversible ? undefined : t("assistant.irreversible")}
          doLabel={t("assistant.do")}
          whatLabel={t("assistant.what")}
          busy={applying}
          onDo={() => onApply(fix)}
        />
      ))}

      {reply.steps.length > 0 && (
        <section className="reply-card">
          <h3>{t("assistant.steps_title")}</h3>
          <ol className="reply-steps">
            {reply.steps.map((step, i) => (
              <li key={i}>
                <strong>{step.title}</strong>
                {step.body !== "" && <span>{step.body}</span>}
              </li>
            ))}
          </ol>
        </section>
      )}

      {reply.pages.length > 0 && (
        <section className="reply-card">
          <h3>{t("assistant.pages_title")}</h3>
          <div className="reply-pages">
            {reply.pages.map((page) => (
              <OpenPageButton key={page} page={page}>
                <Settings2 size={18} aria-hidden="true" />
                {t(`results.open.${page}`)}
              </OpenPageButton>
            ))}
          </div>
        </section>
      )}

      {reply.software.length > 0 && (
        <section className="reply-card">
          <h3>{t("assistant.software.title")}</h3>
          <ul className="software-list">
            {reply.software.map((site) => {
              const name = softwareName(site);
              return (
                <li key={site} className="software-row">
                  <div>
                    <div className="software-name">{name}</div>
                    <div className="software-description">{t(`assistant.software.${site}`)}</div>
                  </div>
                  <Button
                    variant="secondary"
                    aria-label={t("assistant.software.open", { name })}
                    onClick={() => unawaited(backend().open_website({ site }))}
                  >
                    <ExternalLink size={18} aria-hidden="true" />
                    {t("assistant.software.site")}
                  </Button>
                </li>
              );
            })}
          </ul>
          <p className="reply-note">{t("assistant.software.note")}</p>
        </section>
      )}

      {showFollowups && (reply.quickReplies.length > 0 || askHelped) && (
        <div className="quick-replies">
          {reply.quickReplies.map((text, i) => (
            <QuickReply key={i} label={text} onPress={() => onQuickReply(text)} />
          ))}
          {askHelped && (
            <>
              <QuickReply label={t("assistant.helped")} onPress={onHelped} />
              <QuickReply label={t("assistant.not_helped")} onPress={onNotHelped} />
            </>
          )}
        </div>
      )}
    </div>
  );
}
