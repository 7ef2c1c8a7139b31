// A short note to the team. Paths and addresses are masked in the copy that is sent.

import { useId, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Button, Card } from "../../components";
import { currentLanguage } from "../../i18n";
import { FEEDBACK_LIMIT, sendFeedback, type FeedbackResult } from "../../lib/feedback";

export function FeedbackForm() {
  const { t } = useTranslation();
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const [result, setResult] = useState<FeedbackResult | null>(null);
  const fieldId = useId();
  const hintId = useId();
  const empty = text.trim() === "";

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (empty || sending) return;
    setSending(true);
    const outcome = await sendFeedback(text, currentLanguage());
    setSending(false);
    setResult(outcome);
    // Anything but success keeps the note for another try.
    if (outcome === "sent") setText("");
  };

  return (
    <Card className="feedback">
      <h2>{t("feedback.title")}</h2>
      <form className="feedback-form" onSubmit={(event) => void submit(event)}>
        <label htmlFor={fieldId} className="feedback-label">
          {t("feedback.label")}
        </label>
        <p id={hintId} className="feedback-hint">
          {t("feedback.hint")}
        </p>
        <textarea
          id={fieldId}
          rows={5}
          maxLength={FEEDBACK_LIMIT}
          value={text}
          aria-describedby={hintId}
          onChange={(event) => setText(event.target.value)}
        />
        {/* Always present, so the result is announced when it arrives. */}
        <p className={`feedback-status feedback-${result ?? "none"}`} role="status">
          {result && t(`feedback.result.${result}`)}
        </p>
        <div className="feedback-foot">
          <Button type="submit" disabled={sending || empty}>
            {sending ? t("feedback.sending") : t("feedback.send")}
          </Button>
        </div>
      </form>
    </Card>
  );
}
