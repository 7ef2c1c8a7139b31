// Every choice is written to the preferences at once; whatever reads a preference follows it.

import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, Card, ChoiceGroup, Confirm, focusQuietly, useConfirmation } from "../../components";
import { chosenLanguage } from "../../shell/applyPrefs";
import { useChats } from "../../stores/chats";
import { usePrefs, type Prefs, type Theme } from "../../stores/prefs";
import { FeedbackForm } from "./FeedbackForm";
import "./settings.css";

type OnOff = "on" | "off";
type Switchable = "sound" | "autostart" | "autoCheck" | "motion";

const onOff = (value: boolean): OnOff => (value ? "on" : "off");

function PrivacyCard() {
  const { t } = useTranslation();
  const count = useChats((s) => s.chats.length);
  const clear = useChats((s) => s.clear);
  const [cleared, setCleared] = useState(false);
  const { asking: confirming, opener, open: openConfirm, close: closeConfirm } = useConfirmation();
  const done = useRef<HTMLParagraphElement>(null);
  // Once deleted, the row with its button is gone: the status that says so takes the focus.
  useEffect(() => {
    if (cleared) focusQuietly(done.current);
  }, [cleared]);
  return (
    <Card className="privacy">
      <h2>{t("settings.privacy")}</h2>
      <p className="muted">{t("settings.privacy_body")}</p>
      {cleared ? (
        <p className="settings-status" role="status" ref={done}>
          {t("settings.chats_cleared")}
        </p>
      ) : (
        count > 0 &&
        (confirming ? (
          <Confirm question={t("settings.chats_clear_confirm")} onCancel={() => closeConfirm()}>
            <Button
              onClick={() => {
                closeConfirm(false);
                clear();
                setCleared(true);
              }}
            >
              {t("assistant.delete_yes")}
            </Button>
            <Button variant="secondary" onClick={() => closeConfirm()}>
              {t("results.restart.cancel")}
            </Button>
          </Confirm>
        ) : (
          <div className="chats-row">
            <span>{t("settings.chats_kept", { count })}</span>
            <Button ref={opener} variant="secondary" onClick={() => openConfirm(true)}>
              {t("settings.chats_clear")}
            </Button>
          </div>
        ))
      )}
    </Card>
  );
}

export function SettingsScreen() {
  const { t } = useTranslation();
  const prefs = usePrefs();
  const set = usePrefs((s) => s.set);

  const onOffChoices = [
    { value: "on" as const, label: t("settings.on") },
    { value: "off" as const, label: t("settings.off") },
  ];
  const toggle = (field: Switchable, legend: string, description?: string) => (
    <ChoiceGroup<OnOff>
      legend={legend}
      description={description}
      options={onOffChoices}
      value={onOff(prefs[field])}
      onChange={(value) => set({ [field]: value === "on" } as Partial<Prefs>)}
    />
  );

  return (
    <div className="screen settings-screen">
      <h1>{t("settings.title")}</h1>

      <Card>
        <ChoiceGroup<"system" | "uk" | "en">
          legend={t("settings.language")}
          options={[
            { value: "system", label: t("settings.language_system") },
            { value: "uk", label: t("settings.language_uk") },
            { value: "en", label: t("settings.language_en") },
          ]}
          value={chosenLanguage(prefs) ?? "system"}
          onChange={(value) => set({ language: value === "system" ? null : value })}
        />
      </Card>

      <Card>
        <ChoiceGroup<Theme>
          legend={t("settings.theme")}
          options={[
            { value: "system", label: t("settings.theme_system") },
            { value: "light", label: t("settings.theme_light") },
            { value: "dark", label: t("settings.theme_dark") },
          ]}
          value={prefs.theme}
          onChange={(theme) => set({ theme })}
        />
      </Card>

      <Card className="settings-groups">
        {toggle("sound", t("settings.sound"))}
        {toggle("autostart", t("settings.autostart"), t("settings.autostart_body"))}
        {toggle("autoCheck", t("settings.auto_check"), t("settings.auto_check_body"))}
        {toggle("motion", t("settings.motion"))}
      </Card>

      <Card>
        <ChoiceGroup<OnOff>
          legend={t("settings.assistant")}
          options={[
            { value: "on", label: t("settings.assistant_on") },
            { value: "off", label: t("settings.assistant_off") },
          ]}
          value={onOff(prefs.assistant)}
          onChange={(value) => set({ assistant: value === "on" })}
        />
      </Card>

      <FeedbackForm />
      <PrivacyCard />
    </div>
  );
}
