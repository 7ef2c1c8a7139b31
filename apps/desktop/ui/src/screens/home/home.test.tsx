import { act, fireEvent, render, screen } from "@testing-library/react";
import i18n from "../../i18n";
import { initialChecks, useChecks, type LastCheck } from "../../stores/checks";
import { initialNavigation, useNavigation } from "../../stores/navigation";
import { defaultPrefs, usePrefs } from "../../stores/prefs";
import type { Finding } from "../../lib/types";
import { finding } from "../../test/reports";
import { HomeScreen } from "./HomeScreen";
import { WelcomeScreen } from "./WelcomeScreen";

beforeEach(async () => {
  await i18n.changeLanguage("en");
  usePrefs.setState(defaultPrefs());
  useNavigation.setState(initialNavigation());
  useChecks.setState(initialChecks());
});

describe("WelcomeScreen", () => {
  it("stores each choice as it is made and finishes with Get started", () => {
    render(<WelcomeScreen />);
    const assistant = screen.getByRole("group", { name: "The assistant" });
    const autostart = screen.getByRole("group", { name: "Start with Windows" });
    expect(screen.getByRole("radio", { name: "Allow it when I ask" })).toBeChecked();
    expect(screen.getByRole("radio", { name: "On" })).toBeChecked();

    fireEvent.click(screen.getByRole("radio", { name: "Don't use the assistant" }));
    fireEvent.click(screen.getByRole("radio", { name: "Off" }));
    expect(usePrefs.getState()).toMatchObject({ assistant: false, autostart: false, onboarded: false });
    expect(assistant).toContainElement(screen.getByRole("radio", { name: "Don't use the assistant" }));
    expect(autostart).toContainElement(screen.getByRole("radio", { name: "Off" }));

    fireEvent.click(screen.getByRole("radio", { name: "On" }));
    expect(usePrefs.getState().autostart).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Get started" }));
    expect(usePrefs.getState()).toMatchObject({ onboarded: true, assistant: false, autostart: true });
  });

  it("lists the four promises in order", () => {
    render(<WelcomeScreen />);
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual([
      "I never change anything without asking you first.",
      "I never touch your documents, photos or other files.",
      "You can undo my changes. I'll warn you before the few that can't be undone.",
      "Only what you send leaves this computer. Before it goes, I remove folder paths, e-mail, street, network and device addresses, names of people and computers, logins, passwords, keys, serial, card and phone numbers, but I can't catch everything.",
    ]);
  });
});

describe("HomeScreen", () => {
  // 9:05 in the evening, a day before "now": only the time may show.
  const yesterday = new Date(2024, 4, 1, 21, 5).getTime();

  const ids = ["disk_low", "startup_many", "updates_old"] as const;
  const newApps = finding("new_apps", { count: 2, names: "Alpha, Bravo", days: 14 });
  const checked = (count: number, ...more: Finding[]): LastCheck => ({
    at: yesterday,
    found: {
      findings: [...ids.slice(0, count).map((id) => finding(id)), ...more],
      fine: [],
      defender_scan: false,
      demo: false,
    },
  });

  it.each<[string, LastCheck | null, string, string, string]>([
    ["no check yet", null, "en", "unknown", "Not checked yet"],
    ["nothing found", checked(0), "en", "ok", "Checked at 09:05 PM: all is well"],
    ["one finding", checked(1), "en", "warn", "Checked at 09:05 PM: 1 thing worth a look"],
    ["two findings", checked(2), "en", "warn", "Checked at 09:05 PM: 2 things worth a look"],
    ["Ukrainian, three", checked(3), "uk", "warn", "Остання перевірка — 21:05. Варто глянути на 3 речі"],
    // Alpha is the user's; Bravo is not yet.
    ["a program not confirmed", checked(1, newApps), "en", "warn", "Checked at 09:05 PM: 2 things worth a look"],
  ])("status line with %s", async (_name, lastCheck, language, tone, text) => {
    usePrefs.setState({ knownApps: ["Alpha"] });
    await i18n.changeLanguage(language);
    useChecks.setState({ lastCheck });
    const { container } = render(<HomeScreen />);
    expect(container.querySelector(".home-status")).toHaveTextContent(text);
    expect(container.querySelector(".status-dot")).toHaveClass(`status-${tone}`);
  });

  it("follows a new last check, and programs confirmed since, while it is shown", () => {
    render(<HomeScreen />);
    expect(screen.getByText("Not checked yet")).toBeInTheDocument();
    act(() => useChecks.setState({ lastCheck: checked(0, newApps) }));
    expect(screen.getByText("Checked at 09:05 PM: 1 thing worth a look")).toBeInTheDocument();
    act(() => usePrefs.setState({ knownApps: ["Bravo", "Alpha"] }));
    expect(screen.getByText("Checked at 09:05 PM: all is well")).toBeInTheDocument();
  });

  it.each([
    ["Check my computer", { screen: "topic", topic: "all" }],
    ["My PC is slow", { screen: "topic", topic: "slow" }],
    ["No internet", { screen: "network", topic: null }],
    ["Running out of space", { screen: "topic", topic: "disk" }],
    ["Strange apps or ads", { screen: "topic", topic: "adware" }],
  ])("%s opens its screen", (name, expected) => {
    render(<HomeScreen />);
    fireEvent.click(screen.getByRole("button", { name: new RegExp(name) }));
    expect(useNavigation.getState()).toMatchObject(expected);
  });

  it("sends a described problem to the assistant, trimmed, and ignores blanks", () => {
    render(<HomeScreen />);
    const field = screen.getByRole("textbox", { name: "Can't find your problem? Describe it in your own words" });
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.click(screen.getByRole("button", { name: "Send" }));
    expect(useNavigation.getState().screen).toBe("home");
    expect(field).toHaveValue("   ");

    fireEvent.change(field, { target: { value: "  the printer won't print \n" } });
    fireEvent.submit(field);
    expect(useNavigation.getState()).toMatchObject({ screen: "assistant", draft: "the printer won't print" });
  });
});
