import { Globe, ShieldAlert, ShieldCheck } from "lucide-react";
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, Card, Chip, InfoCard, OpenPageButton, SectionHead, useFocusIfLost } from "../../components";
import { backend } from "../../lib/backend";
import type { BrowserView, ExtensionView, TopicReport } from "../../lib/types";
import { findingOf, findingsOfTopic, findingTitle, findingTitles, type ViewProps } from "./findings";

export const browserNames: Record<BrowserView["browser"], string> = { chrome: "Chrome", edge: "Edge" };

/** An extension worth a second look: not from the store, or put there by another program. */
export function isSuspiciousExtension(ext: ExtensionView): boolean {
  return !ext.from_store || ext.by_other_program;
}

export type ExtensionChip = "not_store" | "other_program" | "all_sites" | "fine";

export function extensionChips(ext: ExtensionView): ExtensionChip[] {
  const chips: ExtensionChip[] = [];
  if (!ext.from_store) chips.push("not_store");
  if (ext.by_other_program) chips.push("other_program");
  if (ext.all_sites) chips.push("all_sites");
  return chips.length > 0 ? chips : ["fine"];
}

const chipTones: Record<ExtensionChip, "ok" | "info" | "warn"> = {
  fine: "ok",
  all_sites: "info",
  not_store: "warn",
  other_program: "warn",
};

/** Browsers a view shows: all in its own result; in the full check only those a finding points at. */
export function browsersShown(report: TopicReport, banner: boolean): BrowserView[] {
  if (banner) return report.browsers;
  const extensions = findingOf(report, "browser_extensions") !== undefined;
  const search = findingOf(report, "search_changed") !== undefined;
  return report.browsers.filter(
    (entry) => (extensions && entry.extensions.some(isSuspiciousExtension)) || (search && entry.search_host !== null),
  );
}

type DefenderState = "idle" | "busy" | "clean" | "threats" | "error";

export function DefenderCard() {
  const { t } = useTranslation();
  const [state, setState] = useState<DefenderState>("idle");
  // The scan button is disabled, then gone: the status that tells the result takes the focus.
  const card = useRef<HTMLElement>(null);
  useFocusIfLost(card, state, '[role="status"]');

  const scan = async () => {
    setState("busy");
    try {
      setState((await backend().defender_scan()) ? "threats" : "clean");
    } catch {
      setState("error");
    }
  };

  return (
    <Card className="defender-card stack-card" ref={card}>
      <h2>{t("defender.title")}</h2>
      <p className="hint" role="status">
        {t(`defender.${state}`)}
      </p>
      {(state === "idle" || state === "busy") && (
        <Button variant="secondary" disabled={state === "busy"} onClick={() => void scan()}>
          {state === "busy" ? t("defender.running") : t("defender.start")}
        </Button>
      )}
      {(state === "threats" || state === "error") && <OpenPageButton page="windows_security" />}
    </Card>
  );
}

function BrowserCard({ entry, banner }: { entry: BrowserView; banner: boolean }) {
  const { t } = useTranslation();
  const name = browserNames[entry.browser];
  const listed = banner ? entry.extensions : entry.extensions.filter(isSuspiciousExtension);
  return (
    <Card className="browser-card stack-card">
      <h2>{t("topic.adware.browser.title", { browser: name })}</h2>
      {entry.extensions.length === 0 ? (
        <p className="hint">{t("topic.adware.browser.none")}</p>
      ) : (
        <ul className="ext-list">
          {listed.map((ext) => (
            <li key={ext.id} className="ext-row">
              <div className="ext-text">
                <span className="ext-name">{ext.name}</span>
                {!ext.enabled && <span className="hint">{t("topic.adware.ext.disabled")}</span>}
              </div>
              <span className="chips">
                {extensionChips(ext).map((chip) => (
                  <Chip key={chip} tone={chipTones[chip]}>
                    {t(`topic.adware.ext.${chip}`)}
                  </Chip>
                ))}
              </span>
            </li>
          ))}
        </ul>
      )}
      {entry.search_host !== null && (
        <p className="search-line">
          <Globe size={20} aria-hidden="true" />
          <span>
            {/* The title has no stop of its own, as toasts and leads show it alone; here a sentence
                follows, and after a host name full of dots it needs a clear one. */}
            <strong>{t("finding.search_changed.title", { host: entry.search_host })}</strong>
            {". "}
            {t("finding.search_changed.body")}
          </span>
        </p>
      )}
      {(entry.extensions.length > 0 || entry.search_host !== null) && (
        <div className="actions">
          {entry.extensions.length > 0 && <OpenPageButton page={`${entry.browser}_extensions`} />}
          {entry.search_host !== null && <OpenPageButton page={`${entry.browser}_search`} />}
        </div>
      )}
    </Card>
  );
}

function RecentAppsCard({ report }: { report: TopicReport }) {
  const { t } = useTranslation();
  const apps = report.recent_apps;
  return (
    <Card className="recent-card stack-card">
      <h2>{t("topic.adware.recent.title")}</h2>
      {apps.length === 0 ? (
        <p className="hint">{t("topic.adware.recent.none")}</p>
      ) : (
        <>
          <p className="hint">{t("topic.adware.recent.hint")}</p>
          <ul className="recent-list">
            {apps.map((app, index) => (
              <li key={`${app.name}-${index}`} className="recent-row">
                <span className="recent-name">{app.name}</span>
                <span className="hint">{app.publisher ?? t("topic.slow.no_publisher")}</span>
                {app.days_ago !== null && (
                  <span className="hint">{t("topic.adware.recent.days_ago", { count: app.days_ago })}</span>
                )}
              </li>
            ))}
          </ul>
          <div className="actions">
            <OpenPageButton page="installed_apps" />
          </div>
        </>
      )}
    </Card>
  );
}

function ProtectionCard({ report, banner }: { report: TopicReport; banner: boolean }) {
  const { t } = useTranslation();
  const security = report.security;
  if (!security) return null;
  const off = !security.realtime_protection && security.other_antivirus.length === 0;
  const outdated = findingOf(report, "antivirus_outdated");
  const openSecurity = <OpenPageButton page="windows_security" variant="primary" />;
  if (off) {
    return (
      <InfoCard
        icon={<ShieldAlert size={28} />}
        title={t("finding.antivirus_off.title")}
        body={t("finding.antivirus_off.body")}
        actions={openSecurity}
      />
    );
  }
  if (outdated) {
    return (
      <InfoCard
        icon={<ShieldAlert size={28} />}
        title={findingTitle(t, outdated)}
        body={t("finding.antivirus_outdated.action")}
        actions={openSecurity}
      />
    );
  }
  if (!banner) return null;
  const others = security.other_antivirus;
  return (
    <InfoCard
      icon={<ShieldCheck size={28} />}
      title={
        others.length > 0 ? t("topic.adware.protected_by", { name: others.join(", ") }) : t("topic.adware.protected")
      }
      body={t(others.length > 0 ? "topic.adware.protected_by_body" : "topic.adware.protected_body")}
    />
  );
}

export function AdwareView({ report, again }: ViewProps<TopicReport>) {
  const { t } = useTranslation();
  const banner = again !== undefined;
  return (
    <div className="view adware-view">
      {banner ? (
        <SectionHead hue="adware" banner title={t("topic.adware.title")} lead={t("topic.adware.lead")} />
      ) : (
        <SectionHead
          hue="adware"
          title={t("topic.adware.section")}
          lead={findingTitles(t, findingsOfTopic(report, "adware"))}
        />
      )}
      <ProtectionCard report={report} banner={banner} />
      {banner && report.defender_scan && <DefenderCard />}
      {browsersShown(report, banner).map((entry, index) => (
        // One entry per browser profile, so a browser can come more than once.
        <BrowserCard key={`${entry.browser}-${index}`} entry={entry} banner={banner} />
      ))}
      {banner && <RecentAppsCard report={report} />}
      {banner && (
        <Button variant="ghost" className="again" onClick={again}>
          {t("topic.again")}
        </Button>
      )}
    </div>
  );
}
