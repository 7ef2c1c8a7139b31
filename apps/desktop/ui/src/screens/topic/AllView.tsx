import { CircleCheck, PackagePlus } from "lucide-react";
import { useRef, useState, type ComponentType } from "react";
import { useTranslation } from "react-i18next";
import { Button, InfoCard, OpenPageButton, SectionHead, useFocusIfLost } from "../../components";
import type { AppView, TopicReport } from "../../lib/types";
import { usePrefs } from "../../stores/prefs";
import { AdwareView } from "./AdwareView";
import { DiskView } from "./DiskView";
import { findingsOfTopic, NEW_APPS_NAMED, useCountedFindings, type Section, type ViewProps } from "./findings";
import { SlowView } from "./SlowView";

/**
 * Newly installed programs the user has not yet said are theirs; stays quiet about the rest. The
 * card names three at a time and says how many more there are; "Yes, they're mine" takes only
 * the programs it named, and the card goes on with the next ones.
 */
export function NewAppsCard({ apps }: { apps: readonly AppView[] }) {
  const { t } = useTranslation();
  const knownApps = usePrefs((s) => s.knownApps);
  const setPrefs = usePrefs((s) => s.set);
  const [confirmed, setConfirmed] = useState(false);
  const unknown = apps.filter((app) => !knownApps.includes(app.name)).map((app) => app.name);
  // The card and its button give way to the line that says it is noted: the line takes the focus.
  const noted = useRef<HTMLParagraphElement>(null);
  useFocusIfLost(noted, confirmed);

  if (confirmed) {
    return (
      <p className="status-line" role="status" ref={noted}>
        <CircleCheck size={22} className="tone-ok" aria-hidden="true" />
        <span>{t("topic.all.new_apps.noted")}</span>
      </p>
    );
  }
  if (unknown.length === 0) return null;

  const count = unknown.length;
  const named = unknown.slice(0, NEW_APPS_NAMED);
  const rest = count - named.length;
  const names = rest > 0 ? t("topic.all.new_apps.names_more", { names: named.join(", "), rest }) : named.join(", ");
  const confirm = () => {
    setPrefs({ knownApps: [...knownApps, ...new Set(named)] });
    if (rest === 0) setConfirmed(true);
  };

  return (
    <InfoCard
      className="new-apps-card"
      icon={<PackagePlus size={28} />}
      title={t("topic.all.new_apps.title", { count, names })}
      body={t("topic.all.new_apps.body", { count })}
      actions={
        <>
          <Button onClick={confirm}>{t("topic.all.new_apps.mine", { count: named.length })}</Button>
          <OpenPageButton page="installed_apps">{t("topic.all.new_apps.remove")}</OpenPageButton>
        </>
      }
    />
  );
}

const SECTIONS: readonly { id: Section; View: ComponentType<ViewProps<TopicReport>> }[] = [
  { id: "disk", View: DiskView },
  { id: "slow", View: SlowView },
  { id: "adware", View: AdwareView },
];

/** The full check: a section for each area with findings, new programs, and what was fine. */
export function AllView({ report, again }: ViewProps<TopicReport>) {
  const { t } = useTranslation();
  // Programs the user confirmed as theirs are no finding, here or anywhere the findings are counted.
  const count = useCountedFindings(report).length;
  return (
    <div className="view all-view">
      {count === 0 ? (
        <SectionHead hue="all" banner title={t("results.ok.title")} lead={t("results.ok.body")} />
      ) : (
        <SectionHead hue="all" banner title={t("results.title", { count })} lead={t("topic.all.lead")} />
      )}
      {SECTIONS.filter(({ id }) => findingsOfTopic(report, id).length > 0).map(({ id, View }) => (
        <section key={id} className="all-section" aria-label={t(`topic.all.${id}`)}>
          <View report={report} />
        </section>
      ))}
      <NewAppsCard apps={report.new_apps} />
      {report.fine.length > 0 && (
        <p className="status-line">
          <CircleCheck size={22} className="tone-ok" aria-hidden="true" />
          <span>{t("results.fine", { list: report.fine.map((area) => t(`results.area.${area}`)).join(", ") })}</span>
        </p>
      )}
      <Button variant="ghost" className="again" onClick={again}>
        {t("topic.again")}
      </Button>
    </div>
  );
}
