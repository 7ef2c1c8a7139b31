import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { vi } from "vitest";
import i18n from "../../i18n";
import type { ApplyReport, CleanArea, TopicReport } from "../../lib/types";
import { playSound } from "../../shell/sound";
import { initialChecks, useChecks } from "../../stores/checks";
import { initialNavigation, useNavigation } from "../../stores/navigation";
import { defaultPrefs, usePrefs } from "../../stores/prefs";
import { installFakeHost, type FakeHost } from "../../test/fakeHost";
import { deferred, finding, startupItem, topicReport } from "../../test/reports";
import { AdwareView, extensionChips } from "./AdwareView";
import { AllView } from "./AllView";
import { DiskView } from "./DiskView";
import { SlowView } from "./SlowView";

vi.mock("../../shell/sound", () => ({ playSound: vi.fn() }));

let host: FakeHost;
const again = vi.fn();

beforeEach(async () => {
  await i18n.changeLanguage("en");
  vi.mocked(playSound).mockClear();
  usePrefs.setState({ ...defaultPrefs(), onboarded: true });
  useNavigation.setState({ ...initialNavigation(), screen: "topic" });
  useChecks.setState(initialChecks());
  host = installFakeHost();
});
afterEach(() => host.remove());

const sent = (cmd: string) => host.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const applyReport: ApplyReport = {
  outcomes: [
    {
      finding_id: "disk_topic",
      recipe_id: "free_disk_space",
      entry_id: 3,
      ok: true,
      changed: [],
      undoable: false,
      freed_bytes: 1,
      result_unknown: false,
      journal_failed: false,
      blocked_by: null,
      blocked_undoable: false,
    },
  ],
  restore_point: true,
};

describe("DiskView", () => {
  const drive = { letter: "C:", total_bytes: 256e9, free_bytes: 9e9, is_system: true };
  const areas = (...sizes: [CleanArea, number][]): TopicReport["cleanable"] =>
    sizes.map(([area, bytes]) => [area, { bytes, files: 1 }]);
  const rows = () => screen.queryAllByRole("checkbox").map((box) => box.closest("label")?.textContent);

  it.each([
    ["one byte short of the threshold", areas(["user_temp", 60_000_000], ["crash_dumps", 39_999_999]), []],
    [
      "exactly the threshold",
      areas(["user_temp", 60_000_000], ["crash_dumps", 40_000_000]),
      ["Temporary files", "Crash reports"],
    ],
    [
      "an empty area among large ones",
      areas(["user_temp", 900_000_000], ["browser_cache", 0], ["crash_dumps", 50_000_000]),
      ["Temporary files", "Crash reports"],
    ],
    // The application says how much is worth cleaning; the view does not decide it again.
    [
      "less than the report's own minimum",
      areas(["user_temp", 900_000_000], ["crash_dumps", 50_000_000]),
      [],
      1_000_000_000,
    ],
  ])("with %s", (_name, cleanable, shown, clean_minimum = 100_000_000) => {
    render(<DiskView report={topicReport({ topic: "disk", cleanable, clean_minimum })} again={again} />);
    expect(rows().map((text) => text?.split("Files")[0]?.split("Reports")[0])).toEqual(shown);
    for (const box of screen.queryAllByRole("checkbox")) expect(box).toBeChecked();
    if (shown.length === 0) {
      expect(screen.getByText(/Nothing worth cleaning right now/)).toBeInTheDocument();
      expect(screen.queryByRole("button", { name: /^Free/ })).toBeNull();
    }
  });

  it("sizes the button and the bar by the ticked areas, and disables it when none is ticked", () => {
    const report = topicReport({
      topic: "disk",
      system_drive: drive,
      cleanable: areas(["user_temp", 900_000_000], ["browser_cache", 450_000_000], ["crash_dumps", 50_000_000]),
    });
    render(<DiskView report={report} again={again} />);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Space on disk C");
    expect(screen.getByText("9 GB free of 256 GB")).toBeInTheDocument();
    expect(screen.getByRole("img")).toHaveAccessibleName("247 GB used, 9 GB free, 1.4 GB can be freed");
    fireEvent.click(screen.getByRole("checkbox", { name: "Temporary files" }));
    expect(screen.getByRole("button", { name: "Free 500 MB" })).toBeEnabled();
    fireEvent.click(screen.getByRole("checkbox", { name: "Browser cache (Chrome, Edge)" }));
    fireEvent.click(screen.getByRole("checkbox", { name: "Crash reports" }));
    // Nothing ticked: no size anywhere, not even the smallest one.
    expect(screen.getByRole("button", { name: "Free" })).toBeDisabled();
    expect(screen.getByRole("img")).toHaveAccessibleName("247 GB used, 9 GB free, nothing selected to free");
    expect(document.querySelector(".disk-legend")).toHaveTextContent("Can be freed: nothing selected");
    expect(document.querySelector(".disk-view")?.textContent).not.toMatch(/\b[01] MB\b/);
    const freeable = document.querySelector(".disk-seg-freeable") as HTMLElement;
    expect(freeable.style.width).toBe("0%");
  });

  it("draws no segments for a drive of total 0 but still names it", () => {
    render(
      <DiskView report={topicReport({ system_drive: { ...drive, total_bytes: 0, free_bytes: 0 } })} again={again} />,
    );
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Space on disk C");
    expect(document.querySelectorAll(".disk-seg")).toHaveLength(0);
  });

  it("asks before cleaning, then sends the ticked areas and their bytes and opens the Done screen", async () => {
    host.on("apply_fixes", () => applyReport);
    const report = topicReport({
      cleanable: areas(["user_temp", 900_000_000], ["browser_cache", 450_000_000], ["crash_dumps", 50_000_000]),
    });
    render(<DiskView report={report} again={again} />);
    fireEvent.click(screen.getByRole("checkbox", { name: "Browser cache (Chrome, Edge)" }));
    fireEvent.click(screen.getByRole("button", { name: "Free 950 MB" }));
    // The question takes the focus; closing it gives the focus back to the button that opened it.
    const confirm = screen.getByRole("group", { name: /deleted for good/ });
    expect(confirm).toHaveFocus();
    fireEvent.click(within(confirm).getByRole("button", { name: "Cancel" }));
    expect(screen.getByRole("button", { name: "Free 950 MB" })).toHaveFocus();
    fireEvent.click(screen.getByRole("button", { name: "Free 950 MB" }));
    fireEvent.keyDown(screen.getByRole("group"), { key: "Escape" });
    expect(screen.getByRole("button", { name: "Free 950 MB" })).toHaveFocus();
    expect(sent("apply_fixes")).toEqual([]);

    fireEvent.click(screen.getByRole("button", { name: "Free 950 MB" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Yes, delete and fix" })));
    expect(sent("apply_fixes")).toEqual([
      {
        fixes: [
          {
            finding_id: "disk_topic",
            recipe_id: "free_disk_space",
            params: { areas: ["user_temp", "crash_dumps"], bytes: 950_000_000 },
          },
        ],
      },
    ]);
    expect(useNavigation.getState().screen).toBe("done");
    expect(useChecks.getState().outcomes).toEqual(applyReport.outcomes);
  });

  it("shows the failure under the button, plays the error cue and keeps the selection", async () => {
    const call = deferred<ApplyReport>();
    host.on("apply_fixes", () => call.promise);
    render(<DiskView report={topicReport({ cleanable: areas(["user_temp", 2e8], ["crash_dumps", 1e8]) })} />);
    fireEvent.click(screen.getByRole("checkbox", { name: "Crash reports" }));
    fireEvent.click(screen.getByRole("button", { name: "Free 200 MB" }));
    fireEvent.click(screen.getByRole("button", { name: "Yes, delete and fix" }));
    expect(screen.getByRole("button", { name: "Fixing…" })).toBeDisabled();
    await act(async () => call.reject("journal unavailable"));
    expect(screen.getByRole("alert")).toHaveTextContent("Something went wrong. Nothing was changed.");
    expect(playSound).toHaveBeenCalledWith("error");
    // The failure takes the focus that the confirmation had; the button is usable again right above it.
    expect(screen.getByRole("alert")).toHaveFocus();
    expect(screen.getByRole("button", { name: "Free 200 MB" })).toBeEnabled();
    expect(screen.getByRole("checkbox", { name: "Crash reports" })).not.toBeChecked();
    expect(useNavigation.getState().screen).toBe("topic");
  });

  it("warns about a failing disk and, in the full check, leads with the disk findings", () => {
    const report = topicReport({
      system_drive: drive,
      findings: [finding("disk_low", { drive: "C", free_gb: 9 }), finding("disk_failing", { disks: 1 })],
    });
    render(<DiskView report={report} />);
    expect(screen.getByRole("alert")).toHaveTextContent("Windows says the disk may fail soon.");
    expect(screen.getByRole("heading", { level: 2, name: "Space on disk C" })).toBeInTheDocument();
    expect(screen.getByText("Your disk C is almost full · Your disk reports a problem")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Check again" })).toBeNull();
  });
});

describe("SlowView", () => {
  const items = [
    startupItem({ id: "HKCU:Run:Spotify", description: { en: "Music app", uk: "Музична програма" } }),
    startupItem({ id: "HKCU:Run:Odd", class: "unknown", publisher: "Odd Ltd" }),
    startupItem({ id: "HKLM:Run:SecurityHealth", class: "essential", can_change: true, publisher: "Microsoft" }),
    startupItem({ id: "HKLM:Run:Vendor", can_change: false }),
    startupItem({ id: "HKCU:Run:Steam", description: { en: "Game store", uk: "" } }),
    startupItem({ id: "HKCU:Run:Zoom", enabled: false }),
  ];
  const report = (patch: Partial<TopicReport> = {}) => topicReport({ topic: "slow", startup: items, ...patch });
  const switchFor = (name: string) => screen.getByRole("switch", { name: `Start ${name} with Windows` });

  it("preselects only changeable candidates and explains the others", () => {
    render(<SlowView report={report()} again={again} />);
    expect(screen.getByText("5 apps start together with Windows.")).toBeInTheDocument();
    expect(switchFor("Spotify")).not.toBeChecked();
    expect(switchFor("Steam")).not.toBeChecked();
    expect(switchFor("Odd")).toBeChecked();
    expect(switchFor("SecurityHealth")).toBeChecked();
    expect(screen.getByText("Only in Windows settings")).toBeInTheDocument();
    expect(screen.getByText("Already off: Zoom.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Turn off 2 apps at start" })).toBeEnabled();
    expect(screen.getByRole("button", { name: "Open startup settings" })).toBeInTheDocument();
  });

  it.each([
    ["en", ["Music app", "Odd Ltd", "Microsoft", "Unknown publisher", "Game store"]],
    ["uk", ["Музична програма", "Odd Ltd", "Microsoft", "Невідомий видавець", "Game store"]],
  ])("describes each program in %s, falling back to English, the publisher, then unknown", async (lang, texts) => {
    await i18n.changeLanguage(lang);
    render(<SlowView report={report()} again={again} />);
    expect([...document.querySelectorAll(".startup-text .hint")].map((el) => el.textContent)).toEqual(texts);
  });

  // The disabled button asks for a switch only when the list has one to switch off.
  it.each([
    ["en", "an essential one can be switched", true, "Switch off an app to speed up the start"],
    ["en", "none can be switched", false, "Nothing to turn off here"],
    ["uk", "an essential one can be switched", true, "Вимкніть перемикач, щоб пришвидшити запуск"],
    ["uk", "none can be switched", false, "Тут нема чого вимикати"],
  ])(
    "%s: starts with nothing selected when every program is essential or fixed, and %s",
    async (lng, _case, switchable, text) => {
      await i18n.changeLanguage(lng);
      const fixed = [
        startupItem({ id: "A", class: "essential", can_change: false }),
        startupItem({ id: "B", class: "essential", can_change: switchable }),
      ];
      render(<SlowView report={topicReport({ startup: fixed })} again={again} />);
      expect(screen.getByRole("button", { name: text })).toBeDisabled();
      expect(screen.queryAllByRole("switch")).toHaveLength(switchable ? 1 : 0);
      expect(screen.getAllByText(i18n.t("topic.slow.startup.keep"))).toHaveLength(switchable ? 1 : 2);
      expect(screen.queryByRole("button", { name: i18n.t("results.open.startup_apps") })).toBeNull();
    },
  );

  it("sends every selected program in report order, however many", async () => {
    const many = Array.from({ length: 21 }, (_, i) => startupItem({ id: `HKCU:Run:App${i}` }));
    host.on("apply_fixes", () => applyReport);
    render(<SlowView report={topicReport({ startup: [...items, ...many] })} again={again} />);
    fireEvent.click(switchFor("Odd"));
    fireEvent.click(switchFor("Spotify"));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Turn off 23 apps at start" })));
    const ids = ["HKCU:Run:Odd", "HKCU:Run:Steam", ...many.map((i) => i.id)];
    expect(sent("apply_fixes")).toEqual([
      { fixes: [{ finding_id: "startup_topic", recipe_id: "disable_startup_items", params: { items: ids } }] },
    ]);
    expect(useNavigation.getState().screen).toBe("done");
  });

  it("keeps the selection and shows the failure when the fix is refused", async () => {
    host.on("apply_fixes", () => Promise.reject("journal unavailable"));
    render(<SlowView report={report()} again={again} />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Turn off 2 apps at start" })));
    expect(screen.getByRole("alert")).toHaveTextContent("Something went wrong. Nothing was changed.");
    expect(screen.getByRole("alert")).toHaveFocus();
    expect(playSound).toHaveBeenCalledWith("error");
    expect(screen.getByRole("button", { name: "Turn off 2 apps at start" })).toBeEnabled();
  });

  it("asks before restarting and restarts on yes", () => {
    render(<SlowView report={report({ uptime_days: 21, findings: [finding("restart_needed")] })} again={again} />);
    expect(screen.getByText("The computer has run for 21 days without a restart")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Restart now" }));
    const confirm = screen.getByRole("group", {
      name: "First save everything you're working on. Restart the computer now?",
    });
    expect(confirm).toHaveFocus();
    fireEvent.click(within(confirm).getByRole("button", { name: "Cancel" }));
    expect(screen.getByRole("button", { name: "Restart now" })).toHaveFocus();
    expect(sent("restart_computer")).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Restart now" }));
    fireEvent.click(screen.getByRole("button", { name: "Yes, restart" }));
    expect(sent("restart_computer")).toEqual([undefined]);
  });

  it.each([
    ["its own result, no restart due", true, [], ["Last restart: 1 day ago. That's fine."], true],
    ["the full check, nothing slow but the updates", false, [finding("updates_old", { days: 61 })], [], false],
    [
      "the full check with a restart due",
      false,
      [finding("restart_needed")],
      ["The computer has run for 1 day without a restart"],
      false,
    ],
  ])("in %s shows only the cards that matter", (_name, banner, findings, restartTitles, startupCard) => {
    render(<SlowView report={report({ uptime_days: 1, findings })} again={banner ? again : undefined} />);
    const titles = screen.queryAllByRole("heading", { level: 2 }).map((h) => h.textContent);
    for (const title of restartTitles) expect(titles).toContain(title);
    expect(titles.some((t) => t?.startsWith("Last restart") || t?.startsWith("The computer has run"))).toBe(
      restartTitles.length > 0,
    );
    expect(titles.includes("What starts with Windows")).toBe(startupCard);
  });

  it("offers Windows Update for old updates and, in its own result, the disk check for a full disk", () => {
    const findings = [finding("updates_old", { days: 61 }), finding("disk_low", { drive: "C", free_gb: 9 })];
    render(<SlowView report={report({ findings })} again={again} />);
    fireEvent.click(screen.getByRole("button", { name: "Open Windows Update" }));
    expect(sent("open_system_page")).toEqual([{ page: "windows_update" }]);
    fireEvent.click(screen.getByRole("button", { name: "See what can go" }));
    expect(useNavigation.getState()).toMatchObject({ screen: "topic", topic: "disk" });
  });
});

describe("AdwareView", () => {
  const ext = (
    name: string,
    flags: Partial<Record<"enabled" | "from_store" | "all_sites" | "by_other_program", boolean>>,
  ) => ({
    id: name,
    name,
    enabled: true,
    from_store: true,
    all_sites: false,
    by_other_program: false,
    ...flags,
  });
  const security = { defender_enabled: true, realtime_protection: true, definitions_age_days: 1, other_antivirus: [] };

  it.each([
    [{}, ["fine"]],
    [{ all_sites: true }, ["all_sites"]],
    [{ from_store: false }, ["not_store"]],
    [{ from_store: false, by_other_program: true, all_sites: true }, ["not_store", "other_program", "all_sites"]],
  ])("an extension with %j gets the chips %j", (flags, chips) => {
    expect(extensionChips(ext("x", flags))).toEqual(chips);
  });

  it("in the full check shows only the browsers a search finding points at, with no harmless extension", () => {
    const report = topicReport({
      findings: [finding("search_changed", { host: "find.example", browser: "chrome" })],
      browsers: [
        { browser: "chrome", search_host: "find.example", extensions: [ext("Docs", { all_sites: true })] },
        { browser: "edge", search_host: null, extensions: [ext("Coupons", { from_store: false })] },
      ],
    });
    render(<AdwareView report={report} />);
    expect(screen.getByRole("heading", { level: 2, name: "Extensions in Chrome" })).toBeInTheDocument();
    expect(screen.queryByText("Extensions in Edge")).toBeNull();
    const card = screen.getByRole("heading", { name: "Extensions in Chrome" }).closest("section") as HTMLElement;
    expect(within(card).queryAllByRole("listitem")).toEqual([]);
    expect(within(card).getByText("Your browser searches with find.example")).toBeInTheDocument();
    // The host's own dots do not end the sentence: the line puts a stop between title and body.
    expect(card.querySelector(".search-line")).toHaveTextContent(
      "Your browser searches with find.example. This isn't one of the usual search engines.",
    );
  });

  it("in its own result lists every browser and extension, and any search engine with its buttons", () => {
    const report = topicReport({
      topic: "adware",
      browsers: [
        {
          browser: "edge",
          search_host: "www.bing.com",
          extensions: [ext("Docs", { enabled: false }), ext("Coupons", { from_store: false, by_other_program: true })],
        },
      ],
    });
    render(<AdwareView report={report} again={again} />);
    const card = screen.getByRole("heading", { name: "Extensions in Edge" }).closest("section") as HTMLElement;
    expect(
      within(card)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["DocsTurned offFrom the official store", "CouponsNot from the official storeAdded by another program"]);
    expect(within(card).getByText("Your browser searches with www.bing.com")).toBeInTheDocument();
    fireEvent.click(within(card).getByRole("button", { name: "Open Edge extensions" }));
    fireEvent.click(within(card).getByRole("button", { name: "Open Edge search settings" }));
    expect(sent("open_system_page")).toEqual([{ page: "edge_extensions" }, { page: "edge_search" }]);
  });

  it.each([
    ["not checked", null, [], null, null],
    ["on", security, [], "Virus protection is on", "Windows checks new files and downloads as they arrive."],
    ["off", { ...security, realtime_protection: false }, [], "Virus protection is off", null],
    [
      "off but another product protects",
      { ...security, realtime_protection: false, other_antivirus: ["Avast", "ESET"] },
      [],
      "Protected by Avast, ESET",
      // Windows is not the one checking then.
      "New files and downloads are checked as they arrive.",
    ],
    ["outdated", security, [finding("antivirus_outdated", { days: 9 })], "Virus protection is out of date", null],
  ])("protection %s", (_name, sec, findings, title, body) => {
    // The application offers the Defender scan only where security was checked.
    render(<AdwareView report={topicReport({ security: sec, findings, defender_scan: sec !== null })} again={again} />);
    expect(screen.queryAllByRole("heading", { level: 2 }).map((h) => h.textContent)).toEqual([
      ...(title ? [title] : []),
      ...(sec ? ["Virus check"] : []),
      "Installed in the last 30 days",
    ]);
    if (body)
      expect(screen.getByRole("heading", { level: 2, name: title ?? "" }).parentElement).toHaveTextContent(body);
    expect(screen.queryByText("Windows checks new files and downloads as they arrive.") !== null).toBe(
      body?.startsWith("Windows") ?? false,
    );
    const needsAction = title === "Virus protection is off" || title === "Virus protection is out of date";
    expect(screen.queryAllByRole("button", { name: "Open Windows Security" })).toHaveLength(needsAction ? 1 : 0);
  });

  it("runs the Defender scan once, ends in threats with a way to Windows Security, and starts idle again", async () => {
    const scan = deferred<boolean>();
    host.on("defender_scan", () => scan.promise);
    const report = topicReport({ security, defender_scan: true });
    const { unmount } = render(<AdwareView report={report} again={again} />);
    screen.getByRole("button", { name: "Check" }).focus();
    fireEvent.click(screen.getByRole("button", { name: "Check" }));
    expect(screen.getByRole("button", { name: "Checking…" })).toBeDisabled();
    await act(async () => scan.resolve(true));
    expect(screen.getByText(/Defender found threats/)).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Check" })).toBeNull();
    // The button pressed is gone: the result it gave takes the focus.
    expect(screen.getByText(/Defender found threats/)).toHaveFocus();
    fireEvent.click(screen.getByRole("button", { name: "Open Windows Security" }));
    expect(sent("defender_scan")).toHaveLength(1);
    unmount();
    render(<AdwareView report={report} again={again} />);
    expect(screen.getByRole("button", { name: "Check" })).toBeEnabled();
  });

  it.each([
    [false, /found nothing/, false],
    ["rejected", /Couldn't start the check/, true],
  ] as const)("a scan that answers %s shows its state", async (answer, text, securityButton) => {
    host.on("defender_scan", () => (answer === "rejected" ? Promise.reject("no scanner") : answer));
    render(<AdwareView report={topicReport({ security, defender_scan: true })} again={again} />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Check" })));
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.queryAllByRole("button", { name: "Open Windows Security" }).length > 0).toBe(securityButton);
  });

  it("lists recent programs with publisher and age, or says there are none", () => {
    const apps = [
      { name: "PC Optimizer Pro", publisher: null, days_ago: 1 },
      { name: "Zoom", publisher: "Zoom Video", days_ago: null },
    ];
    const { unmount } = render(<AdwareView report={topicReport({ recent_apps: apps })} again={again} />);
    const card = screen
      .getByRole("heading", { name: "Installed in the last 30 days" })
      .closest("section") as HTMLElement;
    expect(
      within(card)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["PC Optimizer ProUnknown publisher1 day ago", "ZoomZoom Video"]);
    unmount();
    render(<AdwareView report={topicReport()} again={again} />);
    expect(screen.getByText("No programs were installed in the last 30 days.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Open the list of programs" })).toBeNull();
  });
});

describe("AllView", () => {
  const apps = ["Alpha", "Bravo", "Charlie", "Delta", "Echo"].map((name) => ({ name, publisher: null, days_ago: 2 }));

  // The finding about new programs counts only the programs not yet confirmed as the user's.
  it.each([
    ["every program confirmed", ["Alpha", "Bravo"], "Everything looks good"],
    ["some confirmed", ["Alpha"], "I found 1 thing worth fixing"],
  ])("with %s, heads the result %s", (_name, known, title) => {
    usePrefs.setState({ knownApps: known });
    const newApps = finding("new_apps", { count: 2, names: "Alpha, Bravo", days: 14 });
    render(<AllView report={topicReport({ findings: [newApps], new_apps: apps.slice(0, 2) })} again={again} />);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent(title);
  });

  it("without findings says all is well, shows no section, the new programs and what was fine", () => {
    render(<AllView report={topicReport({ new_apps: apps.slice(0, 1), fine: ["disk", "security"] })} again={again} />);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Everything looks good");
    expect(screen.queryAllByRole("region")).toEqual([]);
    expect(screen.getByRole("heading", { name: "New program: Alpha" })).toBeInTheDocument();
    expect(screen.getByText("Everything else is fine: disk, virus protection.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Check again" }));
    expect(again).toHaveBeenCalled();
  });

  it("shows a section for each area with findings, in order", () => {
    const findings = [finding("search_changed", { host: "x.example" }), finding("updates_old", { days: 61 })];
    render(<AllView report={topicReport({ findings })} again={again} />);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("I found 2 things worth fixing");
    expect(screen.getAllByRole("region").map((r) => r.getAttribute("aria-label"))).toEqual(["Speed", "Safety and ads"]);
  });

  // Three names at a time, with how many more there are; "Yes, they're mine" takes only those
  // named, and the card goes on with the rest until every program is the user's.
  it.each([
    [
      "en",
      [
        ["5 new programs: Alpha, Bravo, Charlie and 2 more", "Yes, they're mine", ["Alpha", "Bravo", "Charlie"]],
        ["2 new programs: Delta, Echo", "Yes, they're mine", ["Delta", "Echo"]],
      ],
      "Got it. I won't mention it again.",
    ],
    [
      "uk",
      [
        ["5 нових програм: Alpha, Bravo, Charlie та\u00a0ще\u00a02", "Так, вони мої", ["Alpha", "Bravo", "Charlie"]],
        ["2 нові програми: Delta, Echo", "Так, вони мої", ["Delta", "Echo"]],
      ],
      "Зрозумів. Більше не згадуватиму.",
    ],
  ] as const)(
    "%s: names three new programs, says how many more, and remembers only those named",
    async (lng, steps, noted) => {
      await i18n.changeLanguage(lng);
      usePrefs.setState({ knownApps: ["Older"] });
      const { unmount } = render(<AllView report={topicReport({ new_apps: apps })} again={again} />);
      const known = ["Older"];
      screen.getByRole("button", { name: steps[0][1] }).focus();
      for (const [title, mine, named] of steps) {
        expect(screen.getByRole("heading", { level: 2, name: title })).toBeInTheDocument();
        // The keyboard user stays on the button while the card goes on with the next programs.
        expect(screen.getByRole("button", { name: mine })).toHaveFocus();
        fireEvent.click(screen.getByRole("button", { name: mine }));
        known.push(...named);
        expect(usePrefs.getState().knownApps).toEqual(known);
      }
      expect(screen.getByRole("status")).toHaveTextContent(noted);
      expect(screen.getByRole("status")).toHaveFocus();
      unmount();
      render(<AllView report={topicReport({ new_apps: apps })} again={again} />);
      expect(screen.queryByRole("heading", { level: 2, name: /Alpha|Delta/ })).toBeNull();
      expect(screen.queryByRole("status")).toBeNull();
    },
  );

  it.each([
    [4, "4 new programs: Alpha, Bravo, Charlie and 1 more", "New program: Delta", "Yes, it's mine"],
    [3, "3 new programs: Alpha, Bravo, Charlie", null, null],
  ])("with %d new programs says %s", (n, title, next, nextMine) => {
    render(<AllView report={topicReport({ new_apps: apps.slice(0, n) })} again={again} />);
    expect(screen.getByRole("heading", { level: 2, name: title })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Yes, they're mine" }));
    if (next === null) {
      expect(screen.getByRole("status")).toHaveTextContent("Got it. I won't mention it again.");
      return;
    }
    expect(screen.getByRole("heading", { level: 2, name: next })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: nextMine })).toBeInTheDocument();
  });
});
