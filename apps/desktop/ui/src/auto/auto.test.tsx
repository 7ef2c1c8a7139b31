import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { vi } from "vitest";
import i18n from "../i18n";
import type { FindingId, TopicReport } from "../lib/types";
import { AppRoot } from "../shell/AppRoot";
import { playSound } from "../shell/sound";
import { initialChecks, useChecks } from "../stores/checks";
import { initialNavigation, useNavigation } from "../stores/navigation";
import { defaultPrefs, usePrefs } from "../stores/prefs";
import { installFakeHost, type FakeHost } from "../test/fakeHost";
import { deferred, finding, topicReport } from "../test/reports";
import { DAILY_MS, findingSignature, FIRST_RUN_MS, notifyFindings, runAutoCheck, type AutoMemory } from "./autoCheck";
import { FINE_TOAST_MS } from "./AutoCheckToast";

vi.mock("../shell/sound", () => ({ playSound: vi.fn() }));
// The page's first paint, settled by each test (at once unless it says otherwise).
const paint = vi.hoisted(() => ({ done: Promise.resolve() }));
vi.mock("../shell/firstPaint", () => ({ noteFirstRender: () => undefined, afterFirstPaint: () => paint.done }));

// Any id will do for a signature, also one the application does not send.
const found = (...ids: string[]) =>
  topicReport({
    findings: ids.map((id) => finding(id as FindingId, id === "disk_low" ? { drive: "C", free_gb: 9 } : {})),
  });

let host: FakeHost;
let queue: (TopicReport | Promise<TopicReport>)[];
let focused: boolean;

beforeEach(async () => {
  vi.resetModules();
  paint.done = Promise.resolve();
  await i18n.changeLanguage("en");
  vi.mocked(playSound).mockClear();
  usePrefs.setState({ ...defaultPrefs(), onboarded: true });
  useNavigation.setState(initialNavigation());
  useChecks.setState(initialChecks());
  host = installFakeHost();
  queue = [];
  host.on("topic_check", () => queue.shift() ?? new Promise(() => undefined));
  host.on("plugin:notification|is_permission_granted", () => true);
  focused = true;
  vi.spyOn(document, "hasFocus").mockImplementation(() => focused);
});
afterEach(async () => {
  await host.remove();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const checks = () => host.commands().filter((c) => c === "topic_check").length;
const notifications = () => host.calls.filter((c) => c.cmd === "plugin:notification|notify").map((c) => c.args);

describe("findingSignature", () => {
  it.each([
    [[], ""],
    [["updates_old"], "updates_old"],
    [["startup_many", "disk_low", "updates_old"], "disk_low,startup_many,updates_old"],
  ])("of %j is %j", (ids, signature) => {
    expect(findingSignature(found(...ids))).toBe(signature);
  });
});

describe("runAutoCheck", () => {
  it("shows a toast on the first run and whenever a non-empty set of findings changes", async () => {
    const memory: AutoMemory = { seen: null };
    const days: [string[], boolean][] = [
      [[], true], // first run: always a toast, the all-fine one too
      [["disk_low", "updates_old"], true],
      [["updates_old", "disk_low"], false], // same set, another order
      [["disk_low", "updates_old", "new_one"], true],
      [[], false], // all gone: the empty set is never news
      [["disk_low", "updates_old", "new_one"], true], // back again: news
    ];
    for (const [index, [ids, toast]] of days.entries()) {
      useChecks.setState({ autoResult: null });
      const report = found(...ids);
      queue.push(report);
      const before = Date.now();
      await runAutoCheck(index === 0, memory);
      const nav = useChecks.getState();
      expect(nav.autoResult, `day ${index}`).toBe(toast ? report : null);
      // The report and last check are replaced every day, toast or not.
      expect(nav.report?.findings).toEqual(report.findings);
      expect(nav.lastCheck?.found.findings).toEqual(report.findings);
      expect(nav.lastCheck?.at).toBeGreaterThanOrEqual(before);
    }
    expect(vi.mocked(playSound).mock.calls).toEqual([["complete"], ["complete"], ["complete"]]);
    expect(host.calls.find((c) => c.cmd === "topic_check")?.args).toEqual({ topic: "all" });
  });

  it.each([
    ["the topic screen is open", { screen: "topic" as const }],
    ["a preset waits to be shown", { preset: found("updates_old") }],
  ])("skips the run while %s", async (_name, state) => {
    if ("screen" in state) useNavigation.setState(state);
    else useChecks.setState(state);
    queue.push(found("updates_old"));
    await runAutoCheck(true, { seen: null });
    expect(checks()).toBe(0);
    expect(useChecks.getState().lastCheck).toBeNull();
  });

  it("never runs twice at once, and a refused run writes nothing and leaves the way free", async () => {
    const first = deferred<TopicReport>();
    queue.push(first.promise);
    const running = runAutoCheck(true, { seen: null });
    await vi.waitFor(() => expect(checks()).toBe(1));
    await runAutoCheck(true, { seen: null });
    expect(checks()).toBe(1);
    first.reject("journal unavailable");
    await running;
    expect(useChecks.getState()).toMatchObject({ report: null, lastCheck: null, autoResult: null });

    queue.push(found());
    await runAutoCheck(true, { seen: null });
    expect(checks()).toBe(2);
  });
});

// New programs the user confirmed as theirs are no finding: not in the toast, the notification,
// the home screen's status or the comparison with the day before.
describe("the automatic check and confirmed programs", () => {
  const apps = ["Search Deals Pro", "PDF Converter Free", "WinRAR", "Telegram Desktop"];
  const withNewApps = (names: string[], ...ids: string[]) => {
    const report = found(...ids);
    return topicReport({
      findings: [
        ...report.findings,
        finding("new_apps", { count: names.length, names: names.slice(0, 3).join(", "), days: 14 }),
      ],
      new_apps: names.map((name) => ({ name, publisher: null, days_ago: 2 })),
    });
  };

  it.each([
    ["every program confirmed", apps, "Checked your computer: all is well", null, "Checked at .*: all is well"],
    [
      "every program confirmed, beside another finding",
      apps,
      "The check found 1 thing worth a look",
      "Your disk C is almost full",
      "Checked at .*: 1 thing worth a look",
    ],
    [
      "some programs confirmed",
      apps.slice(0, 2),
      "The check found 2 things worth a look",
      "2 programs were installed recently",
      "Checked at .*: 2 things worth a look",
    ],
    [
      "none confirmed",
      [],
      "The check found 2 things worth a look",
      "4 programs were installed recently",
      "Checked at .*: 2 things worth a look",
    ],
  ])("with %s", async (name, known, toastTitle, notified, status) => {
    focused = false;
    usePrefs.setState({ knownApps: known });
    const alone = name === "every program confirmed";
    queue.push(alone ? withNewApps(apps) : withNewApps(apps, "disk_low"));
    render(<AppRoot />);
    await act(() => runAutoCheck(true, { seen: null }));
    expect(screen.getByRole("status")).toHaveTextContent(toastTitle);
    expect(screen.getByText(new RegExp(status))).toBeInTheDocument();
    if (notified === null) {
      expect(notifications()).toEqual([]);
      expect(playSound).not.toHaveBeenCalled();
    } else {
      const [sent] = notifications() as { options: { title: string; body: string } }[];
      expect(sent?.options.title).toBe(toastTitle);
      expect(sent?.options.body).toContain(notified);
    }
  });

  it("names only the programs not yet confirmed", async () => {
    usePrefs.setState({ knownApps: ["Search Deals Pro", "WinRAR"] });
    queue.push(withNewApps(apps));
    render(<AppRoot />);
    await act(() => runAutoCheck(true, { seen: null }));
    fireEvent.click(within(screen.getByRole("status")).getByRole("button", { name: /found 1 thing/ }));
    expect(within(screen.getByRole("status")).getByRole("listitem")).toHaveTextContent(
      "2 programs were installed recently",
    );
    expect(useChecks.getState().autoResult?.findings.find((f) => f.id === "new_apps")?.args).toMatchObject({
      count: 4,
    });
  });

  it("never raises a toast because programs were confirmed, only for a program that is new", async () => {
    const memory: AutoMemory = { seen: null };
    queue.push(withNewApps(apps.slice(0, 1), "disk_low"));
    await runAutoCheck(true, memory);
    expect(useChecks.getState().autoResult?.findings).toHaveLength(2);

    // Confirmed on the card: the next day's same programs are no news, though the set shrank.
    usePrefs.setState({ knownApps: apps.slice(0, 1) });
    useChecks.setState({ autoResult: null });
    queue.push(withNewApps(apps.slice(0, 1), "disk_low"));
    await runAutoCheck(false, memory);
    expect(useChecks.getState().autoResult).toBeNull();

    // A program installed since is.
    queue.push(withNewApps(apps.slice(0, 2), "disk_low"));
    await runAutoCheck(false, memory);
    expect(useChecks.getState().autoResult?.new_apps).toHaveLength(2);
    expect(vi.mocked(playSound).mock.calls).toEqual([["complete"], ["complete"]]);
  });
});

describe("notifyFindings through the automatic check", () => {
  const report = found("disk_low", "startup_many", "restart_needed", "updates_old");

  it("notifies with the count and the first three titles while the window is not in front", async () => {
    focused = false;
    queue.push(report);
    await runAutoCheck(true, { seen: null });
    expect(notifications()).toEqual([
      {
        options: {
          title: "The check found 4 things worth a look",
          body: "Your disk C is almost full\nToo many apps open when your PC starts\nYour computer needs a restart\nand 1 more",
        },
      },
    ]);
  });

  it("stays quiet while the window is in front", async () => {
    queue.push(report);
    await runAutoCheck(true, { seen: null });
    expect(notifications()).toEqual([]);
    expect(useChecks.getState().autoResult).toBe(report);
  });

  it("stays quiet outside the application window", async () => {
    focused = false;
    delete window.__TOVRIN_SHELL__;
    await notifyFindings(report.findings);
    expect(host.calls).toEqual([]);
  });

  it("notifies a minimized window even though it kept the focus", async () => {
    vi.spyOn(document, "hidden", "get").mockReturnValue(true);
    queue.push(report);
    await runAutoCheck(true, { seen: null });
    expect(notifications()).toHaveLength(1);
  });

  it("sends nothing when permission is refused, and asks again next time", async () => {
    focused = false;
    host.on("plugin:notification|is_permission_granted", () => false);
    host.on("plugin:notification|request_permission", () => "denied");
    const memory = { seen: null };
    queue.push(report, found("disk_low"));
    await runAutoCheck(true, memory);
    await runAutoCheck(false, memory);
    expect(notifications()).toEqual([]);
    expect(host.commands().filter((c) => c === "plugin:notification|request_permission")).toHaveLength(2);
    expect(useChecks.getState().autoResult?.findings).toHaveLength(1);
  });
});

describe("automatic check in the page", () => {
  beforeEach(() => vi.useFakeTimers());
  const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

  it("runs 4 s after the Welcome is done and then daily, and stops when turned off", async () => {
    usePrefs.setState({ onboarded: false });
    render(<AppRoot />);
    await advance(DAILY_MS);
    expect(checks()).toBe(0);

    queue.push(found(), found());
    fireEvent.click(screen.getByRole("button", { name: "Get started" }));
    await advance(FIRST_RUN_MS - 1);
    expect(checks()).toBe(0);
    await advance(1);
    expect(checks()).toBe(1);
    await advance(DAILY_MS - FIRST_RUN_MS);
    expect(checks()).toBe(2);

    act(() => usePrefs.setState({ autoCheck: false }));
    await advance(2 * DAILY_MS);
    expect(checks()).toBe(2);

    // Turned on again: a fresh first run, whose toast shows whatever it finds.
    queue.push(found("updates_old"));
    act(() => usePrefs.setState({ autoCheck: true }));
    await advance(FIRST_RUN_MS);
    expect(checks()).toBe(3);
    expect(screen.getByRole("status")).toHaveTextContent("The check found 1 thing worth a look");
  });

  it("waits for a first paint later than 4 s, and does not run when turned off meanwhile", async () => {
    const slow = deferred<void>();
    paint.done = slow.promise;
    render(<AppRoot />);
    queue.push(found());
    await advance(2 * FIRST_RUN_MS);
    expect(checks()).toBe(0);
    slow.resolve();
    await advance(0);
    expect(checks()).toBe(1);
    expect(screen.getByRole("status")).toHaveTextContent("Checked your computer: all is well");

    const slower = deferred<void>();
    paint.done = slower.promise;
    act(() => usePrefs.setState({ autoCheck: false }));
    act(() => usePrefs.setState({ autoCheck: true }));
    await advance(FIRST_RUN_MS);
    act(() => usePrefs.setState({ autoCheck: false }));
    slower.resolve();
    await advance(DAILY_MS);
    expect(checks()).toBe(1);
  });

  it("skips a daily tick that comes while the topic screen is open", async () => {
    render(<AppRoot />);
    queue.push(found());
    await advance(FIRST_RUN_MS);
    act(() => useNavigation.getState().check("disk"));
    await advance(DAILY_MS);
    expect(host.calls.filter((c) => c.cmd === "topic_check").map((c) => c.args?.topic)).toEqual(["all", "disk"]);
  });

  it("shows the all-fine toast for 8 s; a newer all-fine result starts the count again", async () => {
    render(<AppRoot />);
    queue.push(found());
    await advance(FIRST_RUN_MS);
    expect(screen.getByRole("status")).toHaveTextContent("Checked your computer: all is well");
    expect(screen.getByText(/Checked at .*: all is well/)).toBeInTheDocument();
    expect(playSound).not.toHaveBeenCalled();

    await advance(FINE_TOAST_MS - 1000);
    act(() => useChecks.setState({ autoResult: found() }));
    await advance(FINE_TOAST_MS - 1);
    expect(screen.getByRole("status")).toBeInTheDocument();
    await advance(1);
    expect(screen.queryByRole("status")).toBeNull();
    expect(useChecks.getState().autoResult).toBeNull();
  });

  it("keeps three findings one click away, stays until closed, and opens the result without checking again", async () => {
    render(<AppRoot />);
    queue.push(found("disk_low", "startup_many", "restart_needed", "updates_old"));
    await advance(FIRST_RUN_MS);
    const toast = screen.getByRole("status");
    // A line of its own: the titles wait under the toast's title until it is pressed.
    const title = within(toast).getByRole("button", { name: "The check found 4 things worth a look" });
    expect(title).toHaveAttribute("aria-expanded", "false");
    expect(within(toast).queryByRole("list")).toBeNull();
    fireEvent.click(title);
    expect(title).toHaveAttribute("aria-expanded", "true");
    expect(
      within(toast)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual([
      "Your disk C is almost full",
      "Too many apps open when your PC starts",
      "Your computer needs a restart",
      "and 1 more",
    ]);
    fireEvent.click(title);
    expect(within(toast).queryByRole("list")).toBeNull();
    await advance(FINE_TOAST_MS * 2);
    expect(screen.getByRole("status")).toBe(toast);

    fireEvent.click(screen.getByRole("button", { name: "Take a look" }));
    expect(screen.queryByRole("status")).toBeNull();
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("I found 4 things worth fixing");
    expect(useChecks.getState().preset).toBeNull();
    expect(checks()).toBe(1);
  });

  it("closes the toast with its close button", async () => {
    render(<AppRoot />);
    queue.push(found("updates_old"));
    await advance(FIRST_RUN_MS);
    const close = within(screen.getByRole("status")).getByRole("button", { name: "Close" });
    close.focus();
    fireEvent.click(close);
    expect(screen.queryByRole("status")).toBeNull();
    expect(useChecks.getState().autoResult).toBeNull();
    // The keyboard user closed it: the focus goes to the screen's heading, not to the page body.
    await advance(0);
    expect(screen.getByRole("heading", { level: 1 })).toHaveFocus();
  });
});
