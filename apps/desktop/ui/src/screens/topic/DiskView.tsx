import { CircleAlert, HardDrive } from "lucide-react";
import { useId, useState } from "react";
import { useTranslation } from "react-i18next";
import {
  Button,
  Card,
  Confirm,
  FailureNotice,
  InfoCard,
  OpenPageButton,
  SectionHead,
  useConfirmation,
} from "../../components";
import { currentLanguage } from "../../i18n";
import { formatSize } from "../../i18n/format";
import { backend } from "../../lib/backend";
import type { AreaSize, CleanArea, TopicReport } from "../../lib/types";
import { playSound } from "../../shell/sound";
import { useNavigation } from "../../stores/navigation";
import { findingOf, findingsOfTopic, findingTitles, type ViewProps } from "./findings";

/** Areas worth offering: those with bytes, and only when together they hold at least `minimum`. */
export function shownAreas(cleanable: readonly [CleanArea, AreaSize][], minimum: number): [CleanArea, AreaSize][] {
  const withBytes = cleanable.filter(([, size]) => size.bytes > 0);
  const total = withBytes.reduce((sum, [, size]) => sum + size.bytes, 0);
  return total >= minimum ? withBytes : [];
}

/** Share of the bar a value takes, in percent, held between 0 and 100. */
export function segmentPercent(value: number, total: number): number {
  if (total <= 0) return 0;
  return Math.min(100, Math.max(0, (value / total) * 100));
}

export function DiskBar({ total, free, freeable }: { total: number; free: number; freeable: number }) {
  const { t } = useTranslation();
  const size = (bytes: number) => formatSize(bytes, currentLanguage());
  const used = total - free - freeable;
  // With nothing selected the bar and its legend say so, rather than a size that would be freed.
  const label =
    freeable > 0
      ? t("topic.disk.bar_label", { used: size(total - free), free: size(free), freeable: size(freeable) })
      : t("topic.disk.bar_label_none", { used: size(total - free), free: size(free) });
  const segments =
    total > 0
      ? ([
          ["used", used],
          ["freeable", freeable],
          ["free", free],
        ] as const)
      : [];
  return (
    <div className="disk-bar-wrap">
      <div className="disk-bar" role="img" aria-label={label}>
        {segments.map(([kind, value]) => (
          <span
            key={kind}
            className={`disk-seg disk-seg-${kind}`}
            style={{ width: `${segmentPercent(value, total)}%` }}
          />
        ))}
      </div>
      <ul className="disk-legend" aria-hidden="true">
        <li>
          <span className="disk-key disk-seg-used" />
          {t("topic.disk.legend.used")}
        </li>
        <li>
          <span className="disk-key disk-seg-freeable" />
          {freeable > 0
            ? t("topic.disk.legend.freeable", { size: size(freeable) })
            : t("topic.disk.legend.freeable_none")}
        </li>
        <li>
          <span className="disk-key disk-seg-free" />
          {t("topic.disk.legend.free", { size: size(free) })}
        </li>
      </ul>
    </div>
  );
}

export function DiskView({ report, again }: ViewProps<TopicReport>) {
  const { t } = useTranslation();
  const showDone = useNavigation((s) => s.showDone);
  const banner = again !== undefined;
  const [areas] = useState(() => shownAreas(report.cleanable, report.clean_minimum));
  const [ticked, setTicked] = useState<ReadonlySet<CleanArea>>(() => new Set(areas.map(([area]) => area)));
  const { asking: confirming, opener, open: openConfirm, close: closeConfirm } = useConfirmation();
  const [running, setRunning] = useState(false);
  const [failed, setFailed] = useState(false);
  const ids = useId();

  const size = (bytes: number) => formatSize(bytes, currentLanguage());
  const selected = areas.filter(([area]) => ticked.has(area));
  const selectedBytes = selected.reduce((sum, [, s]) => sum + s.bytes, 0);
  const drive = report.system_drive;
  const driveLetter = drive?.letter.replace(/:$/, "");

  const toggle = (area: CleanArea, on: boolean) =>
    setTicked((current) => {
      const next = new Set(current);
      if (on) next.add(area);
      else next.delete(area);
      return next;
    });

  const apply = async () => {
    // The free button comes back disabled while the fix runs; a failure's notice takes the focus.
    closeConfirm(false);
    setRunning(true);
    setFailed(false);
    try {
      const result = await backend().apply_fixes({
        fixes: [
          {
            finding_id: "disk_topic",
            recipe_id: "free_disk_space",
            params: { areas: selected.map(([area]) => area), bytes: Math.round(selectedBytes) },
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

  const freeButtonText = () => {
    if (running) return t("results.fixing");
    // Nothing ticked: no size, not even the smallest one.
    if (selectedBytes === 0) return t("topic.disk.free_none");
    return t("topic.disk.free_button", { size: size(selectedBytes) });
  };

  let lead: string | undefined;
  if (!banner) lead = findingTitles(t, findingsOfTopic(report, "disk"));
  else if (drive) lead = t("topic.disk.free_of", { free: size(drive.free_bytes), total: size(drive.total_bytes) });

  return (
    <div className="view disk-view">
      <SectionHead
        hue="disk"
        banner={banner}
        title={drive ? t("topic.disk.title", { drive: driveLetter }) : t("topic.disk.title_unknown")}
        lead={lead}
      />
      {findingOf(report, "disk_failing") && (
        <div className="notice notice-warn" role="alert">
          <CircleAlert size={22} aria-hidden="true" />
          <span>{t("finding.disk_failing.body")}</span>
        </div>
      )}
      {drive && <DiskBar total={drive.total_bytes} free={drive.free_bytes} freeable={selectedBytes} />}
      <Card className="clean-card stack-card">
        <h2>{t("topic.disk.can_go")}</h2>
        {areas.length === 0 ? (
          <p className="hint">{t("topic.disk.nothing")}</p>
        ) : (
          <ul className="clean-areas">
            {areas.map(([area, areaSize]) => (
              <li key={area}>
                <label className="clean-area">
                  <input
                    type="checkbox"
                    checked={ticked.has(area)}
                    disabled={running}
                    onChange={(event) => toggle(area, event.target.checked)}
                    aria-labelledby={`${ids}-${area}-name`}
                    aria-describedby={`${ids}-${area}`}
                  />
                  <span className="clean-area-text">
                    <span className="clean-area-name" id={`${ids}-${area}-name`}>
                      {t(`action.disk_clean.area.${area}`)}
                    </span>
                    <span className="hint" id={`${ids}-${area}`}>
                      {t(`topic.disk.area.${area}`)}
                    </span>
                  </span>
                  <span className="clean-area-size">{size(areaSize.bytes)}</span>
                </label>
              </li>
            ))}
          </ul>
        )}
        <p className="hint">{t("topic.disk.safe")}</p>
        {confirming ? (
          <Confirm question={t("results.cleanup.confirm")} onCancel={() => closeConfirm()}>
            <Button onClick={() => void apply()}>{t("results.cleanup.yes")}</Button>
            <Button variant="secondary" onClick={() => closeConfirm()}>
              {t("results.restart.cancel")}
            </Button>
          </Confirm>
        ) : (
          areas.length > 0 && (
            <Button ref={opener} size="lg" disabled={running || selectedBytes === 0} onClick={() => openConfirm(true)}>
              {freeButtonText()}
            </Button>
          )
        )}
        {failed && <FailureNotice>{t("results.fix_error")}</FailureNotice>}
      </Card>
      <InfoCard
        icon={<HardDrive size={28} />}
        title={t("topic.disk.more.title")}
        body={t("topic.disk.more.body")}
        actions={
          <>
            <OpenPageButton page="storage_settings" />
            {banner && (
              <Button variant="ghost" onClick={again}>
                {t("topic.again")}
              </Button>
            )}
          </>
        }
      />
    </div>
  );
}
