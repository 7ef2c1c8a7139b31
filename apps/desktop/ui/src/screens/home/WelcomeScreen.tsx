import { CircleCheck } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button, Card, ChoiceGroup } from "../../components";
import { usePrefs } from "../../stores/prefs";
import "../common.css";
import "./home.css";

type OnOff = "on" | "off";
const onOff = (value: boolean): OnOff => (value ? "on" : "off");

const PROMISES = ["ask", "files", "undo", "private"] as const;

/** First run: who we are, what we promise, the two choices that matter before anything runs. */
export function WelcomeScreen() {
  const { t } = useTranslation();
  const assistant = usePrefs((s) => s.assistant);
  const autostart = usePrefs((s) => s.autostart);
  const setPrefs = usePrefs((s) => s.set);

  return (
    <div className="screen welcome">
      <div className="welcome-head">
        <h1>{t("welcome.title")}</h1>
        <p className="lead">{t("welcome.lead")}</p>
      </div>
      <Card className="stack-card">
        <h2>{t("welcome.promises_title")}</h2>
        <ul className="promise-list">
          {PROMISES.map((id) => (
            <li key={id}>
              <CircleCheck size={22} className="tone-ok" aria-hidden="true" />
              <span>{t(`welcome.promise.${id}`)}</span>
            </li>
          ))}
        </ul>
      </Card>
      <Card className="welcome-choices">
        <ChoiceGroup<OnOff>
          legend={t("welcome.assistant_legend")}
          description={t("welcome.assistant_body")}
          options={[
            { value: "on", label: t("welcome.assistant_on") },
            { value: "off", label: t("welcome.assistant_off") },
          ]}
          value={onOff(assistant)}
          onChange={(value) => setPrefs({ assistant: value === "on" })}
        />
        <ChoiceGroup<OnOff>
          legend={t("settings.autostart")}
          description={t("settings.autostart_body")}
          options={[
            { value: "on", label: t("settings.on") },
            { value: "off", label: t("settings.off") },
          ]}
          value={onOff(autostart)}
          onChange={(value) => setPrefs({ autostart: value === "on" })}
        />
        <p className="hint">{t("welcome.later")}</p>
      </Card>
      <Button size="lg" onClick={() => setPrefs({ onboarded: true })}>
        {t("welcome.start")}
      </Button>
    </div>
  );
}
