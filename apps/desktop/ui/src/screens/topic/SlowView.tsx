import { HardDrive, Power, RefreshCw } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import {
  Button,
  Card,
  Chip,
  Confirm,
  FailureNotice,
  InfoCard,
  OpenPageButton,
  SectionHead,
  Switch,
  useConfirmation,
} from "../../components";
import { currentLanguage } from "../../i18n";
import { backend, unawaited } from "../../lib/backend";
import type { StartupItem, TopicReport } from "../../lib/types";
import { playSound } from "../../shell/sound";
import { useNavigation } from "../../stores/navigation";
import { findingOf, findingsOfTopic, findingTitle, findingTitles, type ViewProps } from "./findings";

/** What a startup program is, in the page language when the catalog knows it. */
export function startupText(item: StartupItem, language: "en" | "uk"): string | null {
  return item.description?.[language] || item.description?.en || item.publisher || null;
}

/** Programs proposed for switching off at first: changeable ones that are rarely needed at start. */
export function initialSelection(items: readonly StartupItem[]): Set<string> {
  return new Set(
    items.filter((item) => item.enabled && item.can_change && item.class === "candidate").map((item) => item.id),
  );
}

function RestartConfirm({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  return (
    <Confirm question={t("results.restart.confirm")} onCancel={onClose}>
      <Button
        onClick={() => {
          unawaited(backend().restart_computer());
          onClose();
        }}
      >
        {t("results.restart.yes")}
      </Button>
      <Button variant="secondary" onClick={onClose}>
        {t("results.restart.cancel")}
      </Button>
    </Confirm>
  );
}

export function SlowView({ report, again }: ViewProps<TopicReport>) {
  const { t } = useTranslation();
  const showDone = useNavigation((s) => s.showDone);
  const check = useNavigation((s) => s.check);
  const banner = again !== undefined;
  const enabled = report.startup.filter((item) => item.enabled);
  const off = report.startup.filter((item) => !item.enabled);
  const [selection, setSelection] = useState<ReadonlySet<string>>(() => initialSelection(report.startup));
  const [running, setRunning] = useState(false);
  const [failed, setFailed] = useState(false);
  const { asking: confirmingRestart, opener: restartButton, open: askRestart, close: closeRestart } = useConfirmation();

  const restartNeeded = findingOf(report, "restart_needed");
  const updatesOld = findingOf(report, "updates_old");
  const diskLow = findingOf(report, "disk_low");
  const chosen = enabled.filter((item) => selection.has(item.id));
  const manualOnly = enabled.some((item) => !item.can_change && item.class !== "essential");
  // With no switch in the list there is nothing to switch off to choose from.
  const switchable = enabled.some((item) => item.can_change);
  const showStartup = banner || findingOf(report, "startup_many") !== undefined;
  const showRestart = report.uptime_days !== null && (banner || restartNeeded !== undefined);

  const choose = (id: string, switchOff: boolean) =>
    setSelection((current) => {
      const next = new Set(current);
      if (switchOff) next.add(id);
      else next.delete(id);
      return next;
    });

  const apply = async () => {
    setRunning(true);
    setFailed(false);
    try {
      const result = await backend().apply_fixes({
        fixes: [
          {
            finding_id: "startup_topic",
            recipe_id: "disable_startup_items",
            params: { items: chosen.map((i) => i.id) },
          },
        ],
      });
      showDone(result);
    } catch {
      playSound("error");
      setFailed(true);
      setRunning(false);
    }
  };

  let applyText = t("topic.slow.startup.apply", { count: chosen.length });
  if (running) applyText = t("results.fixing");
  else if (chosen.length === 0)
    applyText = t(switchable ? "topic.slow.startup.none" : "topic.slow.startup.none_to_change");

  return (
    <div className="view slow-view">
      {banner ? (
        <SectionHead
          hue="slow"
          banner
          title={t("topic.slow.title")}
          lead={t("topic.slow.lead", { count: enabled.length })}
        />
      ) : (
        <SectionHead
          hue="slow"
          title={t("topic.slow.section")}
          lead={findingTitles(t, findingsOfTopic(report, "slow"))}
        />
      )}
      {showStartup && (
        <Card className="startup-card stack-card">
          <h2>{t("topic.slow.startup.title")}</h2>
          <p className="hint">{t("topic.slow.startup.hint")}</p>
          <ul className="startup-list stagger">
            {enabled.map((item) => (
              <li key={item.id} className="startup-row">
                <div className="startup-text">
                  <span className="startup-name">{item.name}</span>
                  <span className="hint">{startupText(item, currentLanguage()) ?? t("topic.slow.no_publisher")}</span>
                </div>
                <Chip tone={item.class === "essential" ? "ok" : "info"}>{t(`topic.slow.class.${item.class}`)}</Chip>
                <span className="startup-control">
                  {item.can_change ? (
                    <Switch
                      on={!selection.has(item.id)}
                      label={t("topic.slow.startup.switch", { name: item.name })}
                      onChange={(on) => choose(item.id, !on)}
                    />
                  ) : (
                    t(item.class === "essential" ? "topic.slow.startup.keep" : "topic.slow.startup.manual")
                  )}
                </span>
              </li>
            ))}
          </ul>
          {off.length > 0 && (
            <p className="hint">{t("topic.slow.startup.already_off", { names: off.map((i) => i.name).join(", ") })}</p>
          )}
          <div className="actions">
            <Button size="lg" disabled={running || chosen.length === 0} onClick={() => void apply()}>
              {applyText}
            </Button>
            {manualOnly && <OpenPageButton page="startup_apps" />}
          </div>
          {failed && <FailureNotice>{t("results.fix_error")}</FailureNotice>}
        </Card>
      )}
      {showRestart && (
        <InfoCard
          icon={<Power size={28} />}
          title={
            restartNeeded
              ? t("topic.slow.restart.title", { count: report.uptime_days ?? 0 })
              : t("topic.slow.restart.fine", { count: report.uptime_days ?? 0 })
          }
          body={restartNeeded ? t("finding.restart_needed.body") : t("results.ok.tip")}
          actions={
            restartNeeded &&
            (confirmingRestart ? (
              <RestartConfirm onClose={() => closeRestart()} />
            ) : (
              <Button ref={restartButton} variant="secondary" onClick={() => askRestart(true)}>
                {t("results.restart.button")}
              </Button>
            ))
          }
        />
      )}
      {updatesOld && (
        <InfoCard
          icon={<RefreshCw size={28} />}
          title={findingTitle(t, updatesOld)}
          body={t("finding.updates_old.action")}
          actions={<OpenPageButton page="windows_update" />}
        />
      )}
      {banner && diskLow && (
        <InfoCard
          icon={<HardDrive size={28} />}
          title={findingTitle(t, diskLow)}
          body={t("topic.slow.disk_body")}
          actions={
            <Button variant="secondary" onClick={() => check("disk")}>
              {t("topic.slow.disk_button")}
            </Button>
          }
        />
      )}
      {banner && (
        <Button variant="ghost" className="again" onClick={again}>
          {t("topic.again")}
        </Button>
      )}
    </div>
  );
}
