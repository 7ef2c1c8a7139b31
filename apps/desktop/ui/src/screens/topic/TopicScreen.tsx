import { ArrowLeft } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type ComponentType } from "react";
import { useTranslation } from "react-i18next";
import {
  Button,
  FailureNotice,
  ProgressBar,
  SectionHead,
  StepList,
  useFocusHeading,
  useFocusHeadingIfLost,
} from "../../components";
import { backend } from "../../lib/backend";
import { topicAreas } from "../../lib/topics";
import type { ProbeArea, Topic, TopicReport } from "../../lib/types";
import { playSound } from "../../shell/sound";
import { useChecks } from "../../stores/checks";
import { useNavigation } from "../../stores/navigation";
import { AdwareView } from "./AdwareView";
import { AllView } from "./AllView";
import { DiskView } from "./DiskView";
import type { ViewProps } from "./findings";
import { SlowView } from "./SlowView";
import "../common.css";
import "./topic.css";

const views: Record<Topic, ComponentType<ViewProps<TopicReport>>> = {
  disk: DiskView,
  slow: SlowView,
  adware: AdwareView,
  all: AllView,
};

interface Run {
  id: number;
  topic: Topic;
  /** A finished result to show instead of checking (only ever for topic all). */
  preset: TopicReport | null;
}

const newRun = (id: number, topic: Topic, preset: TopicReport | null): Run => ({
  id,
  topic,
  preset: topic === "all" ? preset : null,
});

function TopicRun({ topic, preset, again }: { topic: Topic; preset: TopicReport | null; again: () => void }) {
  const { t } = useTranslation();
  const go = useNavigation((s) => s.go);
  const [done, setDone] = useState<readonly ProbeArea[]>([]);
  const [report, setReport] = useState<TopicReport | null>(preset);
  const [failed, setFailed] = useState(false);
  // The check is started once per run, even when an effect is set up twice.
  const pending = useRef<Promise<TopicReport> | null>(null);
  const screen = useRef<HTMLDivElement>(null);
  useFocusHeadingIfLost(screen);
  // The result replaces the progress view: its heading takes the focus and is announced.
  useFocusHeading(screen, report !== null && preset === null);

  useEffect(() => {
    if (preset) return;
    let shown = true;
    // Another check running at the same time sends its areas under the same event; only this
    // topic's own areas count, so the bar never passes its total.
    pending.current ??= backend().topic_check({ topic }, (area) =>
      setDone((areas) => (areas.includes(area) || !topicAreas[topic].includes(area) ? areas : [...areas, area])),
    );
    pending.current.then(
      (result) => {
        if (!shown) return;
        playSound("complete");
        if (topic === "all") {
          useChecks.getState().checked(result);
        }
        setReport(result);
      },
      () => {
        if (shown) setFailed(true);
      },
    );
    return () => {
      shown = false;
    };
  }, [topic, preset]);

  if (report) {
    const View = views[topic];
    return (
      <div className="screen topic-screen" ref={screen}>
        <Button variant="ghost" className="back" onClick={() => go("home")}>
          <ArrowLeft size={18} aria-hidden="true" />
          {t("results.back")}
        </Button>
        {report.demo && <p className="notice notice-info">{t("results.demo")}</p>}
        <View report={report} again={again} />
      </div>
    );
  }

  const areas = topicAreas[topic];
  // A check that stopped no longer says it is checking.
  const checking = t(failed ? `topic.${topic}.stopped` : `topic.${topic}.checking`);
  return (
    <div className="screen topic-screen" ref={screen}>
      <SectionHead hue={topic} banner title={checking} lead={t("scan.lead")} />
      <ProgressBar hue={topic} done={done.length} total={areas.length} label={checking} />
      <div aria-live="polite">
        <StepList
          steps={areas.map((area) => {
            const ok = done.includes(area);
            // A failed check stops the spinners: what it did not reach is marked as not checked.
            if (ok) return { id: area, label: t(`scan.step.${area}`), state: "ok", stateLabel: t("scan.done") };
            return failed
              ? { id: area, label: t(`scan.step.${area}`), state: "skipped", stateLabel: t("results.not_checked") }
              : { id: area, label: t(`scan.step.${area}`), state: "busy", stateLabel: t("scan.checking") };
          })}
        />
      </div>
      {failed && (
        <FailureNotice>
          <span>{t("results.error")}</span>
          <Button onClick={again}>{t("results.try_again")}</Button>
          <Button variant="secondary" onClick={() => go("home")}>
            {t("results.back")}
          </Button>
        </FailureNotice>
      )}
    </div>
  );
}

/** Runs one check of the chosen topic and shows its view; a new topic, a preset or "check again" starts a new run. */
export function TopicScreen() {
  const topic = useNavigation((s) => s.topic) ?? "all";
  const preset = useChecks((s) => s.preset);
  const [run, setRun] = useState(() => newRun(0, topic, preset));

  // A preset handed over while the full check is already shown replaces the run as well.
  if (run.topic !== topic || (topic === "all" && preset !== null && preset !== run.preset)) {
    setRun(newRun(run.id + 1, topic, preset));
  }

  useEffect(() => {
    if (useChecks.getState().preset !== null) useChecks.getState().clearPreset();
  }, [run.id]);

  const again = useCallback(() => setRun((current) => newRun(current.id + 1, current.topic, null)), []);
  return <TopicRun key={run.id} topic={run.topic} preset={run.preset} again={again} />;
}
