import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { vi } from "vitest";
import i18n from "../../i18n";
import { sampleTopicReport } from "../../lib/sample";
import type { TopicReport } from "../../lib/types";
import { playSound } from "../../shell/sound";
import { initialChecks, useChecks } from "../../stores/checks";
import { initialNavigation, useNavigation } from "../../stores/navigation";
import { defaultPrefs, usePrefs } from "../../stores/prefs";
import { installFakeHost, type FakeHost } from "../../test/fakeHost";
import { deferred, finding, topicReport } from "../../test/reports";
import { TopicScreen } from "./TopicScreen";

vi.mock("../../shell/sound", () => ({ playSound: vi.fn() }));

let host: FakeHost;
let pending: ReturnType<typeof deferred<TopicReport>>;

beforeEach(async () => {
  await i18n.changeLanguage("en");
  vi.mocked(playSound).mockClear();
  usePrefs.setState({ ...defaultPrefs(), onboarded: true });
  useNavigation.setState({ ...initialNavigation(), screen: "topic", topic: "slow" });
  useChecks.setState(initialChecks());
  host = installFakeHost();
  pending = deferred<TopicReport>();
  host.on("topic_check", () => pending.promise);
});
afterEach(() => host.remove());

const topicChecks = () => host.calls.filter((c) => c.cmd === "topic_check").map((c) => c.args?.topic);
const started = () => vi.waitFor(() => expect(topicChecks().length).toBeGreaterThan(0));

async function finish(report: TopicReport) {
  await act(async () => pending.resolve(report));
}

describe("TopicScreen checking", () => {
  it("turns each area's step done as its event arrives, then shows the view with the complete sound", async () => {
    render(<TopicScreen />);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Looking at what slows your PC");
    await started();
    expect(topicChecks()).toEqual(["slow"]);
    const steps = () => screen.getAllByRole("listitem").map((li) => li.textContent);
    expect(steps()).toEqual([
      "Checking apps that start with WindowsChecking…",
      "Checking when the computer was last restartedChecking…",
      "Checking Windows updatesChecking…",
      "Checking the diskChecking…",
    ]);

    act(() => host.emit("topic-step", "updates"));
    act(() => host.emit("topic-step", "updates"));
    // Another check's area, such as the automatic full check's, is not this topic's progress.
    act(() => host.emit("topic-step", "browsers"));
    expect(steps()[2]).toBe("Checking Windows updatesDone");
    expect(screen.getByRole("progressbar", { name: "Looking at what slows your PC" })).toHaveAttribute(
      "aria-valuenow",
      "1",
    );

    await finish(sampleTopicReport("slow"));
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Why your PC is slow");
    // The result replaced the progress: its heading has the focus, to be announced.
    expect(screen.getByRole("heading", { level: 1 })).toHaveFocus();
    expect(screen.getByText("Sample data, not your computer. The real check runs on Windows.")).toBeInTheDocument();
    expect(playSound).toHaveBeenCalledWith("complete");
    // Only the full check becomes the page's report.
    expect(useChecks.getState()).toMatchObject({ report: null, lastCheck: null });
  });

  it("makes a full check the current report and last check", async () => {
    useNavigation.setState({ topic: "all" });
    render(<TopicScreen />);
    await started();
    const before = Date.now();
    await finish(topicReport({ findings: [finding("updates_old", { days: 61 })], fine: ["disk"], demo: true }));
    expect(useChecks.getState().report).toEqual({
      findings: [finding("updates_old", { days: 61 })],
      fine: ["disk"],
      defender_scan: false,
      demo: true,
      new_apps: [],
    });
    expect(useChecks.getState().lastCheck?.found).toBe(useChecks.getState().report);
    expect(useChecks.getState().lastCheck?.at).toBeGreaterThanOrEqual(before);
  });

  it("on failure stops the spinners, keeps the steps it reached, and offers Try again next to Back", async () => {
    render(<TopicScreen />);
    await started();
    act(() => host.emit("topic-step", "startup"));
    await act(async () => pending.reject("boom"));
    const alert = screen.getByRole("alert");
    expect(alert).toHaveTextContent("The check didn't finish. Please try again.");
    expect(screen.getAllByRole("listitem").map((li) => [li.className, li.textContent])).toEqual([
      ["step step-ok", "Checking apps that start with WindowsDone"],
      ["step step-skipped", "Checking when the computer was last restartedNot checked"],
      ["step step-skipped", "Checking Windows updatesNot checked"],
      ["step step-skipped", "Checking the diskNot checked"],
    ]);
    expect(document.querySelectorAll(".spin")).toHaveLength(0);
    expect(playSound).not.toHaveBeenCalled();

    pending = deferred<TopicReport>();
    fireEvent.click(within(alert).getByRole("button", { name: "Try again" }));
    await vi.waitFor(() => expect(topicChecks()).toEqual(["slow", "slow"]));
    expect(screen.queryByRole("alert")).toBeNull();
    // The pressed button went away with the failed run: the new run's heading has the focus.
    expect(screen.getByRole("heading", { level: 1, name: "Looking at what slows your PC" })).toHaveFocus();
    await act(async () => pending.reject("boom again"));
    fireEvent.click(within(screen.getByRole("alert")).getByRole("button", { name: "Back" }));
    expect(useNavigation.getState().screen).toBe("home");
  });

  it("ignores a result that arrives after the user left", async () => {
    useNavigation.setState({ topic: "all" });
    const { unmount } = render(<TopicScreen />);
    await started();
    unmount();
    await finish(topicReport({ findings: [finding("updates_old")] }));
    expect(playSound).not.toHaveBeenCalled();
    expect(useChecks.getState().report).toBeNull();
  });

  it("starts a new run on Check again and when another topic is chosen", async () => {
    render(<TopicScreen />);
    await started();
    await finish(sampleTopicReport("slow"));
    pending = deferred<TopicReport>();
    fireEvent.click(screen.getByRole("button", { name: "Check again" }));
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Looking at what slows your PC");

    await finish(sampleTopicReport("slow"));
    pending = deferred<TopicReport>();
    fireEvent.click(screen.getByRole("button", { name: "See what can go" }));
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Checking your disk");
    await vi.waitFor(() => expect(topicChecks()).toEqual(["slow", "slow", "disk"]));
  });
});

describe("TopicScreen views", () => {
  it.each([
    ["disk", "Space on disk C"],
    ["slow", "Why your PC is slow"],
    ["adware", "Unwanted programs and ads"],
    ["all", "I found 5 things worth fixing"],
  ] as const)("topic %s shows its own view", async (topic, heading) => {
    useNavigation.setState({ topic });
    render(<TopicScreen />);
    await started();
    await finish(sampleTopicReport(topic));
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent(heading);
  });
});

describe("TopicScreen with a preset result", () => {
  const preset = topicReport({ findings: [finding("updates_old", { days: 61 })] });

  it("shows the preset at once, checks nothing, plays nothing, and clears it; Check again checks for real", async () => {
    useNavigation.setState({ topic: "all" });
    useChecks.setState({ preset });
    render(<TopicScreen />);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("I found 1 thing worth fixing");
    expect(useChecks.getState().preset).toBeNull();
    expect(topicChecks()).toEqual([]);
    expect(playSound).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole("button", { name: "Check again" }));
    await started();
    expect(topicChecks()).toEqual(["all"]);
  });

  it("replaces the full check already shown when a new preset is handed over", async () => {
    useNavigation.setState({ topic: "all" });
    render(<TopicScreen />);
    await started();
    act(() => useChecks.setState({ preset }));
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("I found 1 thing worth fixing");
    expect(useChecks.getState().preset).toBeNull();
    // The run it replaced is no longer shown: its late result changes nothing.
    await finish(topicReport());
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("I found 1 thing worth fixing");
  });

  it("is not taken by another topic, but is cleared all the same", () => {
    useNavigation.setState({ topic: "disk" });
    useChecks.setState({ preset });
    render(<TopicScreen />);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Checking your disk");
    expect(useChecks.getState().preset).toBeNull();
  });
});
