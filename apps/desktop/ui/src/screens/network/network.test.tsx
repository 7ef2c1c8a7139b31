import { act, fireEvent, render, screen, within } from "@testing-library/react";
import i18n from "../../i18n";
import type { ApplyReport, FixRequest, NetworkProblem, NetworkReport } from "../../lib/types";
import { initialChecks, useChecks } from "../../stores/checks";
import { initialNavigation, useNavigation } from "../../stores/navigation";
import { installFakeHost, type FakeHost } from "../../test/fakeHost";
import { deferred, failedShapes, inBothLanguages, networkReport, outcome } from "../../test/reports";
import { NetworkScreen } from "./NetworkScreen";
import { planFor } from "./problems";

describe("planFor", () => {
  // problem, helper answers -> fix, settings page, steps shown
  it.each<[NetworkProblem, boolean, string | null, string | null, number]>([
    ["no_adapter", false, null, "network_settings", 2],
    ["no_adapter", true, null, "network_settings", 2],
    ["adapter_off", true, null, "network_settings", 2],
    ["adapter_disabled", false, null, "network_settings", 2],
    ["adapter_disabled", true, "turn_on_adapter", null, 2],
    ["not_connected", true, null, "network_settings", 2],
    ["no_address", false, null, null, 3],
    ["no_address", true, "renew_ip", null, 3],
    ["router_unreachable", true, null, null, 3],
    ["dns_broken", false, "flush_dns", null, 2],
    ["dns_broken", true, "flush_dns", null, 2],
    ["proxy", false, "clear_proxy", null, 2],
    ["no_internet", true, null, null, 3],
  ])("%s with helper %s: fix %s, page %s, %d steps", (problem, admin_helper, fix, page, steps) => {
    expect(planFor(networkReport({ problem, admin_helper }), null)).toEqual({
      problem,
      escalation: false,
      fix,
      stepsBase: problem,
      steps,
      page,
    });
  });

  it("escalates to public DNS only right after a flush that worked, and only with the helper", () => {
    const flushed = { recipe: "flush_dns" as const, outcome: outcome({ recipe_id: "flush_dns", entry_id: 3 }) };
    const report = networkReport({ problem: "dns_broken", admin_helper: true });
    expect(planFor(report, flushed)).toMatchObject({ fix: "use_public_dns", stepsBase: "dns_public", steps: 1 });
    expect(planFor(report, { ...flushed, outcome: { ...flushed.outcome, ok: false } }).fix).toBe("flush_dns");
    expect(planFor(report, { ...flushed, outcome: null }).fix).toBe("flush_dns");
    expect(planFor({ ...report, admin_helper: false }, flushed).fix).toBe("flush_dns");
    expect(planFor(report, { recipe: "use_public_dns", outcome: outcome({ entry_id: 4 }) }).fix).toBe("flush_dns");
  });
});

describe("NetworkScreen", () => {
  let host: FakeHost;
  let reports: NetworkReport[];
  let applied: ApplyReport["outcomes"][0][];

  beforeEach(async () => {
    await i18n.changeLanguage("en");
    useNavigation.setState({ ...initialNavigation(), screen: "network" });
    useChecks.setState(initialChecks());
    host = installFakeHost();
    reports = [];
    applied = [];
    host.on("network_check", () => {
      const report = reports.shift();
      if (!report) return new Promise(() => undefined);
      for (const [step, state] of report.steps) host.emit("network-step", { step, state });
      return report;
    });
    let entry = 0;
    host.on("apply_fixes", (args) => {
      const [fix] = (args?.fixes ?? []) as FixRequest[];
      const result = {
        ...fix!,
        entry_id: ++entry,
        ok: true,
        changed: [],
        undoable: true,
        freed_bytes: null,
        result_unknown: false,
        journal_failed: false,
        blocked_by: null,
        blocked_undoable: false,
      };
      applied.push(result);
      return { outcomes: [result], restore_point: false };
    });
  });
  afterEach(() => host.remove());

  const reportWith = (problem: NetworkProblem | null, patch: Partial<NetworkReport> = {}) =>
    networkReport({ problem, steps: [["adapter", "ok"]], ...patch });
  const card = () => screen.getByRole("heading", { level: 2 }).closest("section") as HTMLElement;
  const notice = () => screen.queryByRole("status")?.textContent ?? null;
  const steps = () =>
    within(card())
      .queryAllByRole("listitem")
      .map((li) => li.textContent);
  const buttons = () =>
    within(card())
      .getAllByRole("button")
      .map((b) => b.textContent);
  const sentFixes = () => host.calls.filter((c) => c.cmd === "apply_fixes").map((c) => c.args?.fixes);

  async function open(...queue: NetworkReport[]) {
    reports = queue;
    render(<NetworkScreen />);
    await screen.findByRole("heading", { level: 1, name: i18n.t("network.title_done") });
  }
  async function press(name: string) {
    await act(async () => fireEvent.click(screen.getByRole("button", { name })));
    await screen.findByRole("heading", { level: 1, name: i18n.t("network.title_done") });
  }

  it("offers public DNS after a flush that worked but did not help, with the helper", async () => {
    const dns = reportWith("dns_broken", { admin_helper: true });
    await open(dns, dns, dns);
    expect(buttons()).toEqual(["Clear the DNS cache", "Check again"]);
    await press("Clear the DNS cache");
    expect(notice()).toBe(
      "I cleared the DNS cache, but it didn't help. Next, I can switch to public DNS (Cloudflare and Google).",
    );
    expect(within(card()).getByRole("heading", { level: 3 })).toHaveTextContent("Try the button below first.");
    expect(steps()).toEqual(["If it still doesn't work, restart the router: off for 30 seconds, then on."]);
    expect(buttons()).toEqual(["Use public DNS", "Check again"]);
    await press("Use public DNS");
    expect(sentFixes()).toEqual([
      [{ finding_id: "network_dns_broken", recipe_id: "flush_dns", params: {} }],
      [{ finding_id: "network_dns_broken", recipe_id: "use_public_dns", params: {} }],
    ]);
  });

  it("offers the flush again without the helper, with the problem's own steps", async () => {
    const dns = reportWith("dns_broken");
    await open(dns, dns);
    await press("Clear the DNS cache");
    expect(notice()).toBe("I cleared the DNS cache, but it didn't help. Try the steps below.");
    expect(within(card()).getByRole("heading", { level: 3 })).toHaveTextContent("What to do:");
    expect(steps()).toHaveLength(2);
    expect(buttons()).toEqual(["Clear the DNS cache", "Check again"]);
  });

  it("says a proxy fix helped when the next check is clean", async () => {
    await open(reportWith("proxy"), reportWith(null));
    expect(buttons()).toEqual(["Turn off the proxy", "Check again"]);
    await press("Turn off the proxy");
    expect(notice()).toBe("I turned off the proxy, and the internet works again. You can undo this in History.");
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("Your internet works");
    expect(buttons()).toEqual(["Check again"]);
  });

  it("says a fix did not help when the next check finds another problem", async () => {
    await open(reportWith("dns_broken"), reportWith("router_unreachable"));
    await press("Clear the DNS cache");
    expect(notice()).toBe("I cleared the DNS cache, but it didn't help. Try the steps below.");
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("Your router doesn't answer");
  });

  it.each([
    ["refused", () => Promise.reject("journal unavailable")],
    ["empty", () => ({ outcomes: [], restore_point: false })],
  ])("treats a fix call that is %s as one that changed nothing", async (_name, answer) => {
    host.on("apply_fixes", answer);
    await open(reportWith("proxy"), reportWith(null));
    await press("Turn off the proxy");
    expect(notice()).toBe("That didn't work. Nothing was changed. Try the steps below.");
  });

  const shaped = (name: string) => failedShapes("clear_proxy").find(([shape]) => shape === name)![1];

  // A fix that did not work is told as the Done screen tells it, with its Undo; "Nothing was
  // changed" only when nothing was, and never the same fix again while an earlier change keeps it
  // from running.
  it.each(inBothLanguages(failedShapes("clear_proxy")))(
    "%s: a fix that did not work, %s, says so",
    async (lng, _name, told, title, body, undo) => {
      await i18n.changeLanguage(lng);
      host.on("apply_fixes", () => ({ outcomes: [told], restore_point: false }));
      await open(reportWith("proxy"), reportWith("proxy"));
      await press(i18n.t("network.fix.clear_proxy"));
      const notice = screen.getByRole("status");
      expect(within(notice).getByText(i18n.t(`recipe.clear_proxy.${title}`))).toBeInTheDocument();
      expect(notice).toHaveTextContent(i18n.t(body));
      if (body !== "done.nothing_changed") expect(notice).not.toHaveTextContent(i18n.t("done.nothing_changed"));
      expect(
        within(notice)
          .queryAllByRole("button")
          .map((b) => b.textContent),
      ).toEqual(undo ? [i18n.t(undo)] : []);
      const again = i18n.t("network.again");
      expect(buttons()).toEqual(told.blocked_by ? [again] : [i18n.t("network.fix.clear_proxy"), again]);
    },
  );

  // Seen in use: a reply lost on the way, and the check after it finds the internet working.
  it("tells a fix of unknown result above a working internet, never as nothing changed", async () => {
    host.on("apply_fixes", () => ({ outcomes: [shaped("unknown")], restore_point: false }));
    await open(reportWith("proxy"), reportWith(null));
    await press("Turn off the proxy");
    expect(screen.getByRole("status")).toHaveTextContent(
      "Tried to turn off the proxyNo answer came back in time, so it isn't known whether this was changed.",
    );
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("Your internet works");
    expect(document.body).not.toHaveTextContent("Nothing was changed");
  });

  it("undoes the earlier change that kept a fix from running, then offers the fix again", async () => {
    host.on("apply_fixes", () => ({ outcomes: [shaped("blocked")], restore_point: false }));
    host.on("undo_fix", () => null);
    await open(reportWith("proxy"), reportWith("proxy"));
    await press("Turn off the proxy");
    expect(buttons()).toEqual(["Check again"]);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Undo earlier change" })));
    expect(host.calls.filter((c) => c.cmd === "undo_fix").map((c) => c.args)).toEqual([{ id: 3 }]);
    expect(screen.getByRole("status")).toHaveTextContent(
      "The earlier change is undone. You can try this fix again now.",
    );
    expect(buttons()).toEqual(["Turn off the proxy", "Check again"]);
  });

  // What the fix did is known whatever the check after it finds, and the check failing too.
  it("tells a fix kept from running when the check after it fails", async () => {
    host.on("apply_fixes", () => ({ outcomes: [shaped("blocked")], restore_point: false }));
    await open(reportWith("proxy"));
    host.on("network_check", () => Promise.reject("boom"));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Turn off the proxy" })));
    await screen.findByRole("heading", { level: 1, name: i18n.t("network.stopped") });
    expect(screen.getByRole("button", { name: "Undo earlier change" })).toBeInTheDocument();
    expect(document.body).not.toHaveTextContent("Nothing was changed");
  });

  it("undoes a fix whose result is unknown where it is told", async () => {
    host.on("apply_fixes", () => ({ outcomes: [shaped("unknown")], restore_point: false }));
    host.on("undo_fix", () => null);
    await open(reportWith("proxy"), reportWith(null));
    await press("Turn off the proxy");
    await act(async () => fireEvent.click(within(screen.getByRole("status")).getByRole("button", { name: "Undo" })));
    expect(host.calls.filter((c) => c.cmd === "undo_fix").map((c) => c.args)).toEqual([{ id: 5 }]);
    expect(screen.getByRole("status")).toHaveTextContent("Undone. Everything is back as it was.");
    expect(within(screen.getByRole("status")).queryByRole("button")).toBeNull();
  });

  it.each([
    [false, ["Check again", "Open network settings"]],
    [true, ["Turn it on", "Check again"]],
  ])("a disabled adapter with helper %s offers %j", async (admin_helper, expected) => {
    await open(reportWith("adapter_disabled", { admin_helper }));
    expect(buttons()).toEqual(expected);
  });

  it("opens the settings page it offers", async () => {
    await open(reportWith("not_connected"));
    fireEvent.click(screen.getByRole("button", { name: "Open network settings" }));
    expect(host.calls.filter((c) => c.cmd === "open_system_page").map((c) => c.args)).toEqual([
      { page: "network_settings" },
    ]);
  });

  it("shows three steps and only Check again when no address came and the helper is away", async () => {
    await open(reportWith("no_address"));
    expect(steps()).toHaveLength(3);
    expect(buttons()).toEqual(["Check again"]);
  });

  it("adds the VPN note to a working connection", async () => {
    await open(reportWith(null, { vpn_active: true }));
    expect(card()).toHaveTextContent("A VPN is turned on.");
  });

  it("forgets the last fix on Check again", async () => {
    const dns = reportWith("dns_broken", { admin_helper: true });
    await open(dns, dns, dns);
    await press("Clear the DNS cache");
    await act(async () => fireEvent.click(within(card()).getByRole("button", { name: "Check again" })));
    await screen.findByRole("button", { name: "Clear the DNS cache" });
    expect(notice()).toBeNull();
  });

  it("puts the user's DNS back when public DNS did not help", async () => {
    const dns = reportWith("dns_broken", { admin_helper: true });
    const undo = deferred<null>();
    host.on("undo_fix", () => undo.promise);
    await open(dns, dns, dns, dns);
    await press("Clear the DNS cache");
    await press("Use public DNS");
    expect(notice()).toBeNull();
    await act(async () => undo.resolve(null));
    expect(notice()).toBe(
      "I tried public DNS, but it didn't help, so I put your settings back. Try restarting the router.",
    );
    expect(host.calls.filter((c) => c.cmd === "undo_fix").map((c) => c.args)).toEqual([{ id: applied[1]?.entry_id }]);
    expect(buttons()).toEqual(["Clear the DNS cache", "Check again"]);
  });

  it("says so when the public DNS could not be taken back", async () => {
    const dns = reportWith("dns_broken", { admin_helper: true });
    host.on("undo_fix", () => Promise.reject("needs administrator rights"));
    await open(dns, dns, dns);
    await press("Clear the DNS cache");
    await press("Use public DNS");
    expect(await screen.findByRole("status")).toHaveTextContent(
      "I tried public DNS, but it didn't help, and I couldn't put your settings back.",
    );
  });

  it("leaves public DNS that helped in place", async () => {
    const dns = reportWith("dns_broken", { admin_helper: true });
    await open(dns, dns, reportWith(null));
    await press("Clear the DNS cache");
    await press("Use public DNS");
    expect(notice()).toBe("I switched to public DNS, and websites load again. You can undo this in History.");
    expect(host.commands()).not.toContain("undo_fix");
  });

  it("shows each step as it is reported; a failed check stops the rest and offers to try again", async () => {
    const check = deferred<NetworkReport>();
    host.on("network_check", () => {
      host.emit("network-step", { step: "adapter", state: "ok" });
      host.emit("network-step", { step: "connection", state: "failed" });
      return check.promise;
    });
    await act(async () => {
      render(<NetworkScreen />);
    });
    const list = () =>
      [...document.querySelectorAll(".step")].map((li) => [li.className.replace("step step-", ""), li.textContent]);
    await vi.waitFor(() => expect(list()[1]?.[0]).toBe("failed"));
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Checking your internet");
    expect(list()[2]).toEqual(["busy", "Router gave the computer an addressChecking…"]);
    await act(async () => check.reject("boom"));
    const alert = screen.getByRole("alert");
    expect(alert).toHaveTextContent("The check didn't finish. Please try again.");
    expect(alert).toHaveFocus();
    // The heading no longer says it is checking.
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("I couldn't finish checking your internet");
    expect(list()).toEqual([
      ["ok", "Wi-Fi or network card is onOK"],
      ["failed", "Connected to a networkProblem"],
      ["skipped", "Router gave the computer an addressNot checked"],
      ["skipped", "Router answersNot checked"],
      ["skipped", "Website names load (DNS)Not checked"],
      ["skipped", "Internet is reachableNot checked"],
    ]);
    expect(document.querySelectorAll(".spin")).toHaveLength(0);

    host.on("network_check", () => networkReport({ problem: null }));
    fireEvent.click(within(alert).getByRole("button", { name: "Try again" }));
    await screen.findByRole("heading", { level: 1, name: "Internet check" });
    expect(host.commands().filter((c) => c === "network_check")).toHaveLength(2);
    expect(screen.queryByRole("alert")).toBeNull();
    // The button that was pressed went away with the failed check: the result's heading takes the
    // focus once the screen's effects have run.
    await vi.waitFor(() => expect(screen.getByRole("heading", { level: 1 })).toHaveFocus());
  });

  it("goes back home from a failed check", async () => {
    host.on("network_check", () => Promise.reject("boom"));
    render(<NetworkScreen />);
    const alert = await screen.findByRole("alert");
    fireEvent.click(within(alert).getByRole("button", { name: "Back" }));
    expect(useNavigation.getState().screen).toBe("home");
  });

  it("outside the application window shows the sample: router unreachable, three steps, no fix", async () => {
    await host.remove();
    render(<NetworkScreen />);
    await screen.findByRole("heading", { level: 1, name: i18n.t("network.title_done") });
    expect(screen.getByText(/Sample data, not your computer/)).toBeInTheDocument();
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("Your router doesn't answer");
    expect(steps()).toHaveLength(3);
    expect(buttons()).toEqual(["Check again"]);
    expect(document.querySelectorAll(".step-failed")).toHaveLength(3);
  });
});
