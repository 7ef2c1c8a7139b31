import {
  NETWORK_STEPS,
  type FixOutcome,
  type NetworkProblem,
  type NetworkReport,
  type NetworkStep,
  type SystemPage,
} from "../../lib/types";

/** The steps of the check in the order the screen lists them, which is also the order they run. */
export const networkSteps: readonly NetworkStep[] = NETWORK_STEPS;

export type NetworkRecipe = "flush_dns" | "clear_proxy" | "turn_on_adapter" | "renew_ip" | "use_public_dns";

/** Fixes offered whether or not the helper service answers. */
export const problemFixes: Partial<Record<NetworkProblem, NetworkRecipe>> = {
  dns_broken: "flush_dns",
  proxy: "clear_proxy",
};

/** Fixes that need the helper service, offered only when it answers. */
export const adminProblemFixes: Partial<Record<NetworkProblem, NetworkRecipe>> = {
  adapter_disabled: "turn_on_adapter",
  no_address: "renew_ip",
};

/** The settings page offered when no fix is. */
export const problemPages: Partial<Record<NetworkProblem, SystemPage>> = {
  no_adapter: "network_settings",
  adapter_off: "network_settings",
  adapter_disabled: "network_settings",
  not_connected: "network_settings",
};

export const problemStepCounts: Record<NetworkProblem, number> = {
  no_adapter: 2,
  adapter_off: 2,
  adapter_disabled: 2,
  not_connected: 2,
  no_address: 3,
  router_unreachable: 3,
  dns_broken: 2,
  proxy: 2,
  no_internet: 3,
};

export const adminRecipes: readonly NetworkRecipe[] = ["turn_on_adapter", "renew_ip", "use_public_dns"];

/** The last fix applied on this visit: its outcome, or none when the application refused the call. */
export interface LastFix {
  recipe: NetworkRecipe;
  outcome: FixOutcome | null;
}

/** The fix did what it was asked to. */
export const fixWorked = (fix: LastFix | null) => fix?.outcome?.ok === true;

export interface Plan {
  problem: NetworkProblem | null;
  /** Clearing the DNS cache worked but names still fail: offer public DNS next. */
  escalation: boolean;
  fix: NetworkRecipe | null;
  /** Which problem's numbered steps to show, and how many. */
  stepsBase: string | null;
  steps: number;
  page: SystemPage | null;
}

export function planFor(report: NetworkReport, lastFix: LastFix | null): Plan {
  const problem = report.problem;
  const escalation =
    problem === "dns_broken" && lastFix?.recipe === "flush_dns" && fixWorked(lastFix) && report.admin_helper;
  let fix: NetworkRecipe | null = null;
  if (escalation) fix = "use_public_dns";
  else if (problem) fix = problemFixes[problem] ?? (report.admin_helper ? (adminProblemFixes[problem] ?? null) : null);
  return {
    problem,
    escalation,
    fix,
    stepsBase: escalation ? "dns_public" : problem,
    steps: escalation ? 1 : problem ? problemStepCounts[problem] : 0,
    page: problem && !fix ? (problemPages[problem] ?? null) : null,
  };
}

/**
 * Public DNS that did not help is taken back, so the user's own settings return; true when
 * that is due for this report.
 */
export function publicDnsToRestore(report: NetworkReport, lastFix: LastFix | null): boolean {
  return report.problem !== null && lastFix?.recipe === "use_public_dns" && fixWorked(lastFix);
}

/**
 * What the notice after a fix that worked says, given the new report, or after a call the
 * application refused; a fix that did not work is told by its outcome. `restored` tells whether
 * public DNS that did not help was taken back (null while that is still under way).
 */
export function fixNotice(report: NetworkReport, lastFix: LastFix | null, plan: Plan, restored: boolean | null) {
  if (!lastFix) return null;
  if (!lastFix.outcome) return "network.fix.failed";
  if (!lastFix.outcome.ok) return null;
  if (report.problem === null) return `network.fix.${lastFix.recipe}_helped`;
  if (plan.escalation) return "network.fix.flush_dns_try_public";
  if (publicDnsToRestore(report, lastFix)) {
    if (restored === null) return null;
    return restored ? "network.fix.use_public_dns_not_helped" : "network.fix.use_public_dns_kept";
  }
  return `network.fix.${lastFix.recipe}_not_helped`;
}
