// Stand-ins for screens that are not built yet: each shows its title so navigation can be followed.
import { useTranslation } from "react-i18next";
import { Button } from "../components";
import { useNavigation } from "../stores/navigation";
import { usePrefs } from "../stores/prefs";

function Placeholder({ titleKey }: { titleKey: string }) {
  const { t } = useTranslation();
  return (
    <div className="screen">
      <h1>{t(titleKey)}</h1>
    </div>
  );
}

export function HomeScreen() {
  return <Placeholder titleKey="home.title" />;
}

export function TopicScreen() {
  const topic = useNavigation((s) => s.topic) ?? "all";
  return <Placeholder titleKey={`topic.${topic}.checking`} />;
}

export function DoneScreen() {
  return <Placeholder titleKey="done.title_all" />;
}

export function NetworkScreen() {
  return <Placeholder titleKey="network.title" />;
}

export function AssistantScreen() {
  return <Placeholder titleKey="assistant.title" />;
}

export function HistoryScreen() {
  return <Placeholder titleKey="history.title" />;
}

export function SettingsScreen() {
  return <Placeholder titleKey="settings.title" />;
}

export function WelcomeScreen() {
  const { t } = useTranslation();
  const setPrefs = usePrefs((s) => s.set);
  return (
    <div className="screen welcome">
      <h1>{t("welcome.title")}</h1>
      <p className="lead">{t("welcome.lead")}</p>
      <Button size="lg" onClick={() => setPrefs({ onboarded: true })}>
        {t("welcome.start")}
      </Button>
    </div>
  );
}
