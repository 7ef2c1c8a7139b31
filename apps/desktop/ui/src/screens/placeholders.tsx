// Stand-ins for screens that are not built yet: each shows its title so navigation can be followed.
import { useTranslation } from "react-i18next";

function Placeholder({ titleKey }: { titleKey: string }) {
  const { t } = useTranslation();
  return (
    <div className="screen">
      <h1>{t(titleKey)}</h1>
    </div>
  );
}

export function AssistantScreen() {
  return <Placeholder titleKey="assistant.title" />;
}

export function SettingsScreen() {
  return <Placeholder titleKey="settings.title" />;
}
