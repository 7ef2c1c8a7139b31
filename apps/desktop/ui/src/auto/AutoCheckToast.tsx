import { CircleCheck, Sparkles } from "lucide-react";
import { useEffect } from "react";
import { useTranslation } from "react-i18next";
import { Toast } from "../components";
import { useCountedFindings } from "../screens/topic/findings";
import { useChecks } from "../stores/checks";
import { toldTitles } from "./autoCheck";
import { useNavigation } from "../stores/navigation";
import "../screens/common.css";

export const FINE_TOAST_MS = 8000;

const close = () => useChecks.getState().closeAuto();

/** What the automatic check found, in a strip under every screen. */
export function AutoCheckToast() {
  const { t } = useTranslation();
  const result = useChecks((s) => s.autoResult);
  // Programs confirmed as the user's, also while the toast is up, are nothing worth a look.
  const findings = useCountedFindings(result);
  const count = findings.length;

  // An all-fine result closes itself; a newer result restarts the count.
  useEffect(() => {
    if (!result || count > 0) return;
    const timer = setTimeout(() => {
      if (useChecks.getState().autoResult === result) close();
    }, FINE_TOAST_MS);
    return () => clearTimeout(timer);
  }, [result, count]);

  if (!result) return null;
  if (count === 0) {
    return (
      <Toast
        tone="ok"
        icon={<CircleCheck size={20} />}
        title={t("auto.fine")}
        closeLabel={t("auto.close")}
        onClose={close}
      >
        {t("auto.fine_body")}
      </Toast>
    );
  }
  const open = () => {
    useNavigation.getState().openAutoResult(result);
  };
  return (
    <Toast
      tone="warn"
      icon={<Sparkles size={20} />}
      title={t("auto.title", { count })}
      actionLabel={t("auto.open")}
      onAction={open}
      closeLabel={t("auto.close")}
      onClose={close}
      details={
        <ul className="toast-list">
          {toldTitles(t, findings).map((title, index) => (
            <li key={index}>{title}</li>
          ))}
        </ul>
      }
    />
  );
}
