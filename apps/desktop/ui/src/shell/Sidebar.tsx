import { Check, House, MessageCircle, RotateCcwClock, Settings, Volume2, VolumeX, type LucideIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { IconButton } from "../components";
import { useNavigation, type Screen } from "../stores/navigation";
import { usePrefs } from "../stores/prefs";
import "./sidebar.css";

const items: readonly { id: Screen; icon: LucideIcon }[] = [
  { id: "home", icon: House },
  { id: "assistant", icon: MessageCircle },
  { id: "history", icon: RotateCcwClock },
  { id: "settings", icon: Settings },
];

/** The sidebar item a screen belongs to; the done screen belongs to none. */
export function currentNavItem(screen: Screen): Screen | null {
  if (screen === "topic" || screen === "network") return "home";
  if (screen === "done") return null;
  return screen;
}

export function Sidebar() {
  const { t } = useTranslation();
  const screen = useNavigation((s) => s.screen);
  const go = useNavigation((s) => s.go);
  const sound = usePrefs((s) => s.sound);
  const setPrefs = usePrefs((s) => s.set);
  const current = currentNavItem(screen);

  return (
    <aside className="sidebar">
      <div className="brand">
        <span className="brand-mark" aria-hidden="true">
          <Check size={18} strokeWidth={2.5} />
        </span>
        <span className="brand-name">{t("app.name")}</span>
        <IconButton label={sound ? t("nav.mute") : t("nav.unmute")} onClick={() => setPrefs({ sound: !sound })}>
          {sound ? <Volume2 size={20} /> : <VolumeX size={20} />}
        </IconButton>
      </div>
      <nav aria-label={t("nav.label")}>
        <ul className="nav-list">
          {items.map(({ id, icon: Icon }) => (
            <li key={id}>
              <button
                type="button"
                className="nav-item"
                aria-current={current === id ? "page" : undefined}
                onClick={() => go(id)}
              >
                <Icon size={20} aria-hidden="true" />
                <span>{t(`nav.${id}`)}</span>
              </button>
            </li>
          ))}
        </ul>
      </nav>
    </aside>
  );
}
