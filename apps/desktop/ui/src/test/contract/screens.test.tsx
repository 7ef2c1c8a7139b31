// The page's screens on what the application really answered (the recorded calls of
// ./fixtures.ts), through the backend and the bridge: no crash, no raw key or wire name
// on screen, and the facts of the simulated PC shown.
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { vi } from "vitest";
import { runAutoCheck } from "../../auto/autoCheck";
import i18n from "../../i18n";
import { buildDiagnostics, checkProposedFixes } from "../../lib/assistant";
import { backend } from "../../lib/backend";
import * as redaction from "../../lib/redact";
import type { FixPreview, ProbeArea, ScanReport, Topic } from "../../lib/types";
import { AppRoot } from "../../shell/AppRoot";
import { initialChecks, useChecks } from "../../stores/checks";
import { initialNavigation, useNavigation, type Screen } from "../../stores/navigation";
import { defaultPrefs, usePrefs } from "../../stores/prefs";
import { installFakeHost, type FakeHost } from "../fakeHost";
import { answerOf, exchange, sentArgs, serve } from "./fixtures";

vi.mock("../../shell/sound", () => ({ playSound: vi.fn() }));

let host: FakeHost;
let missing: string[] = [];
const noteMissing = (_lngs: unknown, _ns: unknown, key: string) => missing.push(key);

beforeAll(() => {
  // Keys the dictionary lacks would otherwise show as themselves, silently.
  i18n.options.saveMissing = true;
  i18n.on("missingKey", noteMissing);
});
afterAll(() => {
  i18n.options.saveMissing = false;
  i18n.off("missingKey", noteMissing);
});

beforeEach(async () => {
  await i18n.changeLanguage("en");
  missing = [];
  usePrefs.setState({ ...defaultPrefs(), onboarded: true, autoCheck: false, sound: false });
  useNavigation.setState(initialNavigation());
  useChecks.setState(initialChecks());
  host = installFakeHost();
  document.documentElement.setAttribute("data-motion", "off");
});
afterEach(async () => {
  await host.remove();
  document.documentElement.removeAttribute("data-motion");
});

/** Shows the whole page on one screen, answered by the recorded calls named. */
async function open(screenId: Screen, topic: Topic | null, ...recorded: string[]) {
  serve(host, ...recorded);
  useNavigation.setState({ screen: screenId, topic });
  const view = render(<AppRoot />);
  await settle();
  return view;
}

/** Lets the answered commands and the effects they start run to their end. */
async function settle() {
  for (let i = 0; i < 5; i++) await act(async () => undefined);
}

const RAW = [
  // dictionary keys, shown when a text is missing
  /\b(?:nav|window|home|welcome|scan|topic|results|finding|defender|done|history|recipe|action|network|settings|assistant|auto)\.[a-z_]+/,
  /\{\{|\}\}/, // placeholders left unfilled
  /\bundefined\b|\bnull\b|\bNaN\b|\[object Object\]/,
  /\bHK(?:CU|LM):Run:/, // startup ids
  /\b[a-z0-9]+_[a-z0-9_]+\b/, // wire names (snake case)
];

/** Everything the user can read or hear: text, labels and titles. */
function readable(root: HTMLElement): string {
  const labels = [...root.querySelectorAll("[aria-label], [title]")].map(
    (element) => `${element.getAttribute("aria-label") ?? ""} ${element.getAttribute("title") ?? ""}`,
  );
  return [root.textContent ?? "", ...labels].join("\n");
}

function expectCleanScreen(root: HTMLElement = document.body) {
  expect(missing).toEqual([]);
  const text = readable(root);
  for (const pattern of RAW) expect(text).not.toMatch(pattern);
  // The application's own texts (rejections) are never shown.
  expect(text).not.toMatch(/administrator|can no longer be undone|journal|not found/);
}

const main = () => document.querySelector("main") as HTMLElement;
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const rowOf = (title: string | RegExp) => screen.getAllByText(title)[0]!.closest(".change-row") as HTMLElement;

describe("topic screens", () => {
  const facts: [string, Topic, string[]][] = [
    [
      "sample",
      "disk",
      [
        "Space on disk C",
        "9.1 GB free of 256.1 GB",
        "Temporary files",
        "Browser cache (Chrome, Edge)",
        "Crash reports",
        "Free 2.6 GB",
      ],
    ],
    [
      "sample",
      "slow",
      [
        "Spotify",
        "Microsoft Teams",
        "Epic Games Launcher",
        "Adobe Acrobat Update",
        "PhotoSync Helper",
        "Music app. You can still open it yourself.",
        "Already off: Zoom.",
        "Turn off 6 apps at start",
        "The computer has run for 21 days without a restart",
        "Windows hasn't updated for 61 days",
        "Your disk C is almost full",
      ],
    ],
    [
      "sample",
      "adware",
      [
        "Virus protection is off",
        "Extensions in Chrome",
        "Extensions in Edge",
        "Search Deals Pro",
        "Password Keeper",
        "Your browser searches with search.dealzone.example",
        "PDF Converter Free",
        "7-Zip 23.01 (x64)",
      ],
    ],
    [
      "sample",
      "all",
      [
        "I found 7 things worth fixing",
        "Space on disk C",
        "Turn off 6 apps at start",
        "A browser extension can read every site you visit · Your browser searches with search.dealzone.example",
        "2 new programs: Search Deals Pro, PDF Converter Free",
      ],
    ],
    ["worn", "disk", ["Windows says the disk may fail soon.", "Space on disk C", "Free 3 GB"]],
    [
      "worn",
      "slow",
      [
        "Turn off 1 app at start",
        "Only in Windows settings",
        "Open startup settings",
        "Windows hasn't updated for 120 days",
      ],
    ],
    [
      "worn",
      "adware",
      [
        "Virus protection is out of date",
        "Open Windows Security and check for protection updates.",
        "Virus check",
        "Your browser searches with www.google.com",
        "Coupon Helper",
      ],
    ],
    [
      "worn",
      "all",
      [
        "I found 5 things worth fixing",
        "Your disk reports a problem · Temporary files take up 3 GB",
        "Windows hasn't updated for 120 days · Your computer needs a restart",
        "Virus protection is out of date",
        "New program: Coupon Helper",
        "Everything else is fine: startup apps, browsers.",
      ],
    ],
    ["unreadable", "disk", ["Space on your disk", "Nothing worth cleaning right now"]],
    ["unreadable", "slow", ["0 apps start together with Windows.", "Nothing to turn off here"]],
    ["unreadable", "adware", ["No programs were installed in the last 30 days."]],
    ["unreadable", "all", ["Everything looks good"]],
  ];

  it.each(facts)("%s PC, %s: the check's view with the PC's facts", async (pc, topic, shown) => {
    await open("topic", topic, `${pc}/topic_check.${topic}`);
    expect(sentArgs(host, "topic_check")).toEqual([exchange(`${pc}/topic_check.${topic}`).args]);
    expect(main().querySelector(".view")).not.toBeNull();
    for (const fact of shown) expect(main()).toHaveTextContent(fact);
    expect(screen.getByText("Sample data, not your computer. The real check runs on Windows.")).toBeInTheDocument();
    expectCleanScreen();
  });

  it("the full check in Ukrainian shows the catalog's own descriptions", async () => {
    await i18n.changeLanguage("uk");
    await open("topic", "all", "sample/topic_check.all");
    expect(main()).toHaveTextContent("Музична програма. Можна відкрити самостійно, коли знадобиться.");
    expect(main()).toHaveTextContent("Search Deals Pro, PDF Converter Free");
    expectCleanScreen();
  });

  it("the full check leaves its findings as the page's current report", async () => {
    await open("topic", "all", "sample/topic_check.all");
    const report = answerOf<ScanReport>("sample/topic_check.all");
    expect(useChecks.getState().report?.findings).toEqual(report.findings);
    expect(useChecks.getState().lastCheck?.found.findings).toHaveLength(7);
  });

  it("a healthy PC's adware check offers Defender's scan and shows its answer", async () => {
    await open("topic", "adware", "healthy/topic_check.adware", "healthy/defender_scan");
    expect(main()).toHaveTextContent("Virus protection is on");
    fireEvent.click(button("Check"));
    await settle();
    expect(main()).toHaveTextContent("Defender checked the computer and found nothing.");
    expectCleanScreen();
  });

  it("a healthy PC: the all-fine view naming every healthy area", async () => {
    await open("topic", "all", "healthy/topic_check.all");
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Everything looks good");
    expect(main()).toHaveTextContent(
      "Everything else is fine: disk, startup apps, updates, virus protection, browsers.",
    );
    expectCleanScreen();
  });
});

describe("the automatic check", () => {
  it("tells what the sample PC's full check found, on home and in its toast, and opens it", async () => {
    serve(host, "sample/topic_check.all");
    await runAutoCheck(true, { seen: null });
    await open("home", null);
    expect(main()).toHaveTextContent(/Checked at [\d:]+( [AP]M)?: 7 things worth a look/);
    const toast = screen.getByText("The check found 7 things worth a look").closest(".toast") as HTMLElement;
    expect(toast).toHaveTextContent("Virus protection is off");
    expect(toast).toHaveTextContent("Your disk C is almost full");
    expectCleanScreen();

    fireEvent.click(within(toast).getByRole("button", { name: "Take a look" }));
    await settle();
    expect(main()).toHaveTextContent("I found 7 things worth fixing");
    expect(sentArgs(host, "topic_check")).toHaveLength(1);
    expectCleanScreen();
  });
});

describe("fixes on the sample PC, through the Done screen", () => {
  it.each([
    [
      "sample",
      "2.6 GB",
      "Temporary files, browser cache (Chrome, Edge), crash reports",
      "Windows has a restore point from before these changes.",
    ],
    ["worn", "3 GB", "Temporary files, browser cache (Chrome, Edge)", "Windows didn't make a restore point this time."],
  ])("%s PC: frees the %s the check measured and shows what went", async (pc, size, areas, restorePoint) => {
    await open("topic", "disk", `${pc}/topic_check.disk`, `${pc}/apply_fixes.free_disk_space`);
    fireEvent.click(button(`Free ${size}`));
    fireEvent.click(button("Yes, delete and fix"));
    await settle();

    expect(sentArgs(host, "apply_fixes")).toEqual([exchange(`${pc}/apply_fixes.free_disk_space`).args]);
    expect(useNavigation.getState().screen).toBe("done");
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Done, everything is fixed");
    const row = rowOf(`Freed ${size}`);
    expect(row).toHaveTextContent(areas);
    expect(within(row).queryByRole("button")).toBeNull();
    expect(main()).toHaveTextContent(restorePoint);
    expectCleanScreen();
  });

  it("switches off the proposed startup apps, names them, and undoes the fix", async () => {
    await open(
      "topic",
      "slow",
      "sample/topic_check.slow",
      "sample/apply_fixes.disable_startup_items",
      "sample/undo_fix",
    );
    fireEvent.click(button("Turn off 6 apps at start"));
    await settle();

    expect(sentArgs(host, "apply_fixes")).toEqual([exchange("sample/apply_fixes.disable_startup_items").args]);
    const row = rowOf("Turned off auto-start for 6 apps");
    expect(row).toHaveTextContent(
      "Spotify, Discord, Steam, Microsoft Teams, Epic Games Launcher, Adobe Acrobat Update",
    );
    expectCleanScreen();

    fireEvent.click(within(row).getByRole("button", { name: "Undo" }));
    await settle();
    expect(sentArgs(host, "undo_fix")).toEqual([exchange("sample/undo_fix").args]);
    expect(row).toHaveTextContent("Undone. Everything is back as it was.");
    expectCleanScreen();
  });

  it("a fix that failed says nothing changed, in the page's own words", async () => {
    await open("topic", "slow", "sample/topic_check.slow", "sample/apply_fixes.disable_startup_items.failed");
    fireEvent.click(button("Turn off 6 apps at start"));
    await settle();

    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Nothing was fixed");
    expect(rowOf("Couldn't turn off auto-start")).toHaveTextContent("Nothing was changed.");
    expect(screen.queryByRole("button", { name: "Undo" })).toBeNull();
    expectCleanScreen();
  });
});

describe("history", () => {
  it("lists every kind of entry the journal holds, newest first", async () => {
    await open("history", null, "sample/history.after_failure");
    const titles = [...main().querySelectorAll(".change-title")].map((title) => title.textContent);
    expect(titles).toEqual([
      "Couldn't turn off auto-start",
      "Turned off the proxy",
      "Turned off apps that start with Windows",
      "Freed 2.6 GB on the disk",
    ]);
    const [failed, proxy, undone, disk] = [...main().querySelectorAll<HTMLElement>(".change-row")];
    expect(failed).toHaveTextContent("Didn't work");
    expect(within(proxy!).getByRole("button", { name: "Undo" })).toBeEnabled();
    expect(undone).toHaveTextContent("Undone");
    expect(disk).toHaveTextContent("Can't be undone: deleted files are gone");
    expect(main()).toHaveTextContent("2025");
    expectCleanScreen();
  });

  it("an undo the application refuses shows the page's message on that row, not the refusal", async () => {
    await open("history", null, "sample/history.after_failure", "sample/undo_fix.again");
    fireEvent.click(within(rowOf("Turned off the proxy")).getByRole("button", { name: "Undo" }));
    await settle();
    expect(rowOf("Turned off the proxy")).toHaveTextContent("Couldn't undo. Please try again.");
    expectCleanScreen();
  });

  it("a fix whose result is unknown says so on the Done screen and offers its undo", async () => {
    useNavigation.getState().showDone(answerOf("dns_fault/apply_fixes.use_public_dns.unknown"));
    await open("done", null);
    const row = rowOf("Tried to switch to public DNS");
    expect(row).toHaveTextContent("it isn't known whether this was changed");
    expect(row).not.toHaveTextContent("Nothing was changed.");
    expect(within(row).getByRole("button", { name: "Undo" })).toBeEnabled();
    expectCleanScreen();
  });

  it("an entry whose result is unknown says so and offers its undo", async () => {
    await open("history", null, "dns_fault/history.after_unknown");
    const entry = [...main().querySelectorAll<HTMLElement>(".change-row")][0]!;
    expect(entry).toHaveTextContent("Tried to switch to public DNS");
    expect(entry).toHaveTextContent("Result unknown");
    expect(entry).toHaveTextContent("it isn't known whether this was changed");
    expect(within(entry).getByRole("button", { name: "Undo" })).toBeEnabled();
    expectCleanScreen();
  });

  it("undoing public DNS sends the entry's id and shows the journal's new state", async () => {
    await open("history", null, "dns_fault/history", "dns_fault/undo_fix", "dns_fault/history.after_undo");
    expect(rowOf("Cleared the DNS cache")).toHaveTextContent("Nothing to undo: Windows rebuilds the cache by itself.");
    fireEvent.click(within(rowOf("Switched to public DNS")).getByRole("button", { name: "Undo" }));
    await settle();
    expect(sentArgs(host, "undo_fix")).toEqual([exchange("dns_fault/undo_fix").args]);
    expect(rowOf("Switched to public DNS")).toHaveTextContent("Undone");
    expect(screen.queryByRole("button", { name: "Undo" })).toBeNull();
    expectCleanScreen();
  });

  it("an empty journal shows the empty state", async () => {
    await open("history", null, "healthy/history");
    expect(main()).toHaveTextContent("Nothing changed yet.");
    expectCleanScreen();
  });
});

describe("network screen", () => {
  const stateLabels = () => [...main().querySelectorAll(".step-state")].map((label) => label.textContent);

  it("the sample PC's dead proxy: the fix the page offers, then the check that it helped", async () => {
    await open(
      "network",
      null,
      "sample/network_check",
      "sample/apply_fixes.clear_proxy",
      "sample/network_check.after_clear_proxy",
    );
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("A proxy setting is blocking the internet");
    expect(stateLabels()).toEqual(["OK", "OK", "OK", "OK", "OK", "Problem"]);
    expectCleanScreen();

    fireEvent.click(button("Turn off the proxy"));
    await settle();
    expect(sentArgs(host, "apply_fixes")).toEqual([exchange("sample/apply_fixes.clear_proxy").args]);
    expect(main()).toHaveTextContent("I turned off the proxy, and the internet works again.");
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("Your internet works");
    expectCleanScreen();
  });

  it("a PC without a network card: the problem, the settings page, and the steps not reached", async () => {
    await open("network", null, "offline/network_check");
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("I can't find a Wi-Fi or network card");
    expect(button("Open network settings")).toBeInTheDocument();
    expect(stateLabels()).toEqual(["Problem", "Skipped", "Skipped", "Skipped", "Skipped", "Skipped"]);
    expectCleanScreen();
  });

  it.each([
    [
      "disabled_adapter",
      "turn_on_adapter",
      "The network adapter is turned off",
      "Turn it on",
      "I turned the adapter on",
    ],
    ["no_address", "renew_ip", "The router didn't let the computer in", "Ask the router again", "I asked the router"],
  ])(
    "%s: the helper's fix (%s) is offered, sent as the application takes it, and helps",
    async (pc, recipe, title, fix, helped) => {
      await open(
        "network",
        null,
        `${pc}/network_check`,
        `${pc}/apply_fixes.${recipe}`,
        `${pc}/network_check.after_fix`,
      );
      expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent(title);
      expect(main()).toHaveTextContent("Try the button below first.");
      expectCleanScreen();

      fireEvent.click(button(fix));
      await settle();
      expect(sentArgs(host, "apply_fixes")).toEqual([exchange(`${pc}/apply_fixes.${recipe}`).args]);
      expect(main()).toHaveTextContent(helped);
      expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("Your internet works");
      expectCleanScreen();
    },
  );

  it("names that do not load: clearing the cache is not enough, public DNS is", async () => {
    await open(
      "network",
      null,
      "dns_fault/network_check",
      "dns_fault/apply_fixes.flush_dns",
      "dns_fault/network_check.after_flush_dns",
      "dns_fault/apply_fixes.use_public_dns",
      "dns_fault/network_check.after_use_public_dns",
    );
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("website names don't load");
    fireEvent.click(button("Clear the DNS cache"));
    await settle();
    expect(main()).toHaveTextContent("Next, I can switch to public DNS");
    expectCleanScreen();

    fireEvent.click(button("Use public DNS"));
    await settle();
    expect(sentArgs(host, "apply_fixes")).toEqual([
      exchange("dns_fault/apply_fixes.flush_dns").args,
      exchange("dns_fault/apply_fixes.use_public_dns").args,
    ]);
    expect(main()).toHaveTextContent("I switched to public DNS, and websites load again.");
    expectCleanScreen();
  });

  it("a healthy PC: the connection works", async () => {
    await open("network", null, "healthy/network_check");
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("Your internet works");
    expect(new Set(stateLabels())).toEqual(new Set(["OK"]));
    expectCleanScreen();
  });
});

describe("the assistant's calls", () => {
  it("a full check reports each area", async () => {
    serve(host, "sample/scan");
    const areas: ProbeArea[] = [];
    const report = await backend().scan((area) => areas.push(area));
    expect(report).toEqual(answerOf("sample/scan"));
    expect(areas.sort()).toEqual(["browsers", "disk", "security", "startup", "updates", "uptime"]);
  });

  it("the check's summary for the server carries numbers and flags only, never lists or nulls", () => {
    expect(buildDiagnostics(answerOf<ScanReport>("worn/scan"), redaction)).toEqual({
      checked: true,
      all_fine: "startup,browsers",
      defender_scan_available: true,
      disk_failing: "urgent",
      updates_old: "security",
      updates_old_days: 120,
      junk_files: "suggestion",
      junk_files_clean_bytes: 3_000_000_000,
      restart_needed: "suggestion",
      restart_needed_update_waiting: true,
      antivirus_outdated: "suggestion",
      antivirus_outdated_days: 10,
    });
  });

  it.each([
    ["free_disk_space", "sample/preview_fix.finding.disk_low"],
    ["disable_startup_items", "sample/preview_fix.finding.startup_many"],
    ["flush_dns", "sample/preview_fix.flush_dns"],
  ])(
    "proposing %s sends its request's parameters and gets its changes and whether it can be undone",
    async (recipe, recorded) => {
      serve(host, recorded);
      const [fix] = await checkProposedFixes([{ recipe_id: recipe }], answerOf<ScanReport>("sample/scan"));
      expect(sentArgs(host, "preview_fix")).toEqual([exchange(recorded).args]);
      expect(fix).toMatchObject(answerOf<FixPreview>(recorded));
    },
  );
});

describe("every screen in Ukrainian", () => {
  const fallback = i18n.options.fallbackLng;
  beforeEach(async () => {
    // An English text standing in for a missing Ukrainian one counts as missing here.
    i18n.options.fallbackLng = false;
    await i18n.changeLanguage("uk");
  });
  afterEach(() => {
    i18n.options.fallbackLng = fallback;
  });

  it.each<[Screen, Topic | null, string[]]>([
    ["topic", "disk", ["sample/topic_check.disk"]],
    ["topic", "slow", ["sample/topic_check.slow"]],
    ["topic", "adware", ["sample/topic_check.adware"]],
    ["topic", "all", ["sample/topic_check.all"]],
    ["topic", "all", ["healthy/topic_check.all"]],
    ["topic", "adware", ["healthy/topic_check.adware"]],
    ["topic", "disk", ["worn/topic_check.disk"]],
    ["topic", "slow", ["worn/topic_check.slow"]],
    ["topic", "adware", ["worn/topic_check.adware"]],
    ["topic", "all", ["worn/topic_check.all"]],
    ["topic", "slow", ["unreadable/topic_check.slow"]],
    ["topic", "adware", ["unreadable/topic_check.adware"]],
    ["history", null, ["sample/history.after_failure"]],
    ["history", null, ["dns_fault/history"]],
    ["history", null, ["dns_fault/history.after_unknown"]],
    ["network", null, ["sample/network_check"]],
    ["network", null, ["offline/network_check"]],
    ["network", null, ["disabled_adapter/network_check"]],
    ["network", null, ["no_address/network_check"]],
    ["network", null, ["dns_fault/network_check"]],
    ["network", null, ["healthy/network_check"]],
  ])("%s %s on %j", async (screenId, topic, recorded) => {
    await open(screenId, topic, ...recorded);
    expectCleanScreen();
  });

  it.each([
    "sample/apply_fixes.free_disk_space",
    "worn/apply_fixes.free_disk_space",
    "sample/apply_fixes.disable_startup_items",
    "sample/apply_fixes.disable_startup_items.failed",
    "sample/apply_fixes.clear_proxy",
    "disabled_adapter/apply_fixes.turn_on_adapter",
    "no_address/apply_fixes.renew_ip",
    "dns_fault/apply_fixes.flush_dns",
    "dns_fault/apply_fixes.use_public_dns",
    "dns_fault/apply_fixes.use_public_dns.unknown",
  ])("the Done screen of %s", async (recorded) => {
    useNavigation.getState().showDone(answerOf(recorded));
    await open("done", null);
    expectCleanScreen();
  });
});
