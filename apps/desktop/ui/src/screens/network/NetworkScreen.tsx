import { ArrowLeft, CircleCheck } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import {
  Button,
  Card,
  FailureNotice,
  OpenPageButton,
  StepList,
  useFocusHeading,
  useFocusHeadingIfLost,
} from "../../components";
import { backend } from "../../lib/backend";
import type { FixOutcome, NetworkProblem, NetworkReport } from "../../lib/types";
import { useNavigation } from "../../stores/navigation";
import { standing } from "../done/outcome";
import { OutcomeRow, useUndos } from "../done/OutcomeRow";
import { checkAfterFix, startCheck, type CheckRun, type StepStates } from "./checkRun";
import { adminRecipes, fixNotice, networkSteps, planFor, type LastFix, type NetworkRecipe } from "./problems";
import "../common.css";
import "./network.css";

interface CheckProps {
  /** The check to show: one a fix started, or none to start one here. */
  run: CheckRun | null;
  lastFix: LastFix | null;
  /** Whether public DNS that did not help was taken back, when that is due. */
  restoring: Promise<boolean | null> | null;
  onFixed: (fix: LastFix) => void;
  onAgain: () => void;
}

/** One run of the internet check; a fix or "check again" replaces it with a fresh one. */
function NetworkCheck({ run, lastFix, restoring, onFixed, onAgain }: CheckProps) {
  const { t } = useTranslation();
  const go = useNavigation((s) => s.go);
  const [states, setStates] = useState<StepStates>({});
  const [report, setReport] = useState<NetworkReport | null>(null);
  const [failed, setFailed] = useState(false);
  const [applying, setApplying] = useState(false);
  const [restored, setRestored] = useState<boolean | null>(null);
  const pending = useRef<CheckRun | null>(null);
  const screen = useRef<HTMLDivElement>(null);
  // A fix or "check again" removes the button that was pressed: the new check's heading takes the
  // focus, and so does the result's heading when it replaces the progress.
  useFocusHeadingIfLost(screen);
  useFocusHeading(screen, report !== null);

  // Only follows the check; what a fix sets off afterwards is started by the fix itself.
  useEffect(() => {
    let shown = true;
    pending.current ??= run ?? startCheck();
    const current = pending.current;
    const stop = current.follow((next) => shown && setStates(next));
    current.report.then(
      (result) => shown && setReport(result),
      () => shown && setFailed(true),
    );
    void restoring?.then((ok) => shown && setRestored(ok));
    return () => {
      shown = false;
      stop();
    };
  }, [run, restoring]);

  const plan = report ? planFor(report, lastFix) : null;
  const notice = report && plan ? fixNotice(report, lastFix, plan, restored) : null;
  // A fix that did not work is told as the Done screen tells it, with the same Undo.
  const { undone, rowProps } = useUndos();
  const failedFix = lastFix?.outcome?.ok === false ? lastFix.outcome : null;
  // Kept from running by an earlier change that is still there: the same button would only be
  // kept again, so the earlier change's Undo comes first.
  const blocked = failedFix !== null && standing(failedFix, undone) === "blocked";
  const fix = plan?.fix && !(blocked && plan.fix === lastFix?.recipe) ? plan.fix : null;

  const apply = async (recipe: NetworkRecipe, problem: NetworkProblem) => {
    setApplying(true);
    let outcome: FixOutcome | null = null;
    try {
      const result = await backend().apply_fixes({
        fixes: [{ finding_id: `network_${problem}`, recipe_id: recipe, params: {} }],
      });
      // No outcome at all is a fix that did nothing.
      outcome = result.outcomes[0] ?? null;
    } catch {
      // Refused: told as a fix that changed nothing.
    }
    onFixed({ recipe, outcome });
  };

  return (
    <div className="screen network-screen" ref={screen}>
      <Button variant="ghost" className="back" onClick={() => go("home")}>
        <ArrowLeft size={18} aria-hidden="true" />
        {t("results.back")}
      </Button>
      {report?.demo && <p className="notice notice-info">{t("results.demo")}</p>}
      {notice && (
        <p className={notice === "network.fix.failed" ? "notice notice-warn" : "notice notice-info"} role="status">
          {t(notice)}
        </p>
      )}
      {(report || failed) && failedFix && (
        <div className="network-outcome" role="status">
          <OutcomeRow outcome={failedFix} {...rowProps(failedFix)} />
        </div>
      )}
      {report ? (
        <h1>{t("network.title_done")}</h1>
      ) : (
        <div className="network-head">
          {/* A check that stopped no longer says it is checking. */}
          <h1>{t(failed ? "network.stopped" : "network.title")}</h1>
          <p className="lead">{t("network.lead")}</p>
        </div>
      )}
      {report && plan && (
        <Card className="network-card">
          {plan.problem ? (
            <>
              <h2>{t(`network.problem.${plan.problem}.title`)}</h2>
              <p className="lead">{t(`network.problem.${plan.problem}.body`)}</p>
              <h3>{t(fix && adminRecipes.includes(fix) ? "network.button_first" : "network.what_to_do")}</h3>
              <ol className="network-steps">
                {Array.from({ length: plan.steps }, (_, i) => (
                  <li key={i}>{t(`network.problem.${plan.stepsBase}.step${i + 1}`)}</li>
                ))}
              </ol>
            </>
          ) : (
            <div className="network-ok">
              <CircleCheck size={36} className="tone-ok" aria-hidden="true" />
              <div>
                <h2>{t("network.ok.title")}</h2>
                <p className="lead">{t("network.ok.body")}</p>
              </div>
            </div>
          )}
          {report.vpn_active && <p className="hint">{t("network.vpn")}</p>}
          <div className="actions">
            {fix && plan.problem ? (
              <>
                <Button disabled={applying} onClick={() => plan.problem && void apply(fix, plan.problem)}>
                  {applying ? t("results.fixing") : t(`network.fix.${fix}`)}
                </Button>
                <Button variant="secondary" onClick={onAgain}>
                  {t("network.again")}
                </Button>
              </>
            ) : (
              <Button onClick={onAgain}>{t("network.again")}</Button>
            )}
            {plan.page && <OpenPageButton page={plan.page} />}
          </div>
        </Card>
      )}
      <div aria-live="polite">
        <StepList
          steps={networkSteps.map((step) => {
            const state = states[step];
            // A failed check stops the spinners: steps it did not reach are marked as not checked.
            if (!state && failed)
              return {
                id: step,
                label: t(`network.step.${step}`),
                state: "skipped",
                stateLabel: t("results.not_checked"),
              };
            return {
              id: step,
              label: t(`network.step.${step}`),
              state: state ?? "busy",
              stateLabel: t(`network.state.${state ?? "busy"}`),
            };
          })}
        />
      </div>
      {failed && (
        <FailureNotice>
          <span>{t("results.error")}</span>
          <Button onClick={onAgain}>{t("results.try_again")}</Button>
          <Button variant="secondary" onClick={() => go("home")}>
            {t("results.back")}
          </Button>
        </FailureNotice>
      )}
    </div>
  );
}

interface Visit {
  /** Counts the checks, so each one starts with fresh state. */
  checks: number;
  run: CheckRun | null;
  lastFix: LastFix | null;
  restoring: Promise<boolean | null> | null;
}

/** Finds where the connection breaks, offers the fix that fits and checks again after it. */
export function NetworkScreen() {
  const [visit, setVisit] = useState<Visit>({ checks: 0, run: null, lastFix: null, restoring: null });
  return (
    <NetworkCheck
      key={visit.checks}
      run={visit.run}
      lastFix={visit.lastFix}
      restoring={visit.restoring}
      onFixed={(fix) => {
        const { run, restored } = checkAfterFix(fix);
        setVisit((v) => ({ checks: v.checks + 1, run, lastFix: fix, restoring: restored }));
      }}
      onAgain={() => setVisit((v) => ({ checks: v.checks + 1, run: null, lastFix: null, restoring: null }))}
    />
  );
}
