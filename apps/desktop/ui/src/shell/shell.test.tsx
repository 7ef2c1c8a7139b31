import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { vi } from "vitest";
import i18n from "../i18n";
import { sampleNetworkReport, sampleTopicReport } from "../lib/sample";
import { installFakeHost, type FakeHost } from "../test/fakeHost";
import { initialChecks, useChecks } from "../stores/checks";
import { initialNavigation, useNavigation } from "../stores/navigation";
import { defaultPrefs, prefsOf, usePrefs, type Prefs } from "../stores/prefs";
import { AppRoot } from "./AppRoot";
import { applyPrefs } from "./applyPrefs";
import { installContextMenuGuard, installExternalLinks } from "./documentHooks";
import { playSound } from "./sound";
import { TitleBar } from "./TitleBar";

const prefs = (patch: Partial<Prefs> = {}): Prefs => ({ ...defaultPrefs(), ...patch });

function resetStores(patch: Partial<Prefs> = {}) {
  usePrefs.setState(prefs(patch));
  useNavigation.setState(initialNavigation());
  useChecks.setState(initialChecks());
}

function systemLanguages(list: string[]) {
  return vi.spyOn(navigator, "languages", "get").mockReturnValue(list);
}

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("applyPrefs", () => {
  const root = document.documentElement;

  it.each([
    [{ theme: "system", motion: true }, null, null],
    [{ theme: "dark", motion: false }, "dark", "off"],
    [{ theme: "light", motion: true }, "light", null],
  ] as const)("%j sets data-theme %s and data-motion %s", (patch, theme, motion) => {
    root.setAttribute("data-theme", "dark");
    root.setAttribute("data-motion", "off");
    applyPrefs(prefs(patch));
    expect(root.getAttribute("data-theme")).toBe(theme);
    expect(root.getAttribute("data-motion")).toBe(motion);
  });

  it("follows the system languages until a language is chosen", async () => {
    systemLanguages(["en-US", "uk-UA"]);
    applyPrefs(prefs({ language: null }));
    expect(i18n.language).toBe("uk");
    expect(root.lang).toBe("uk");
    applyPrefs(prefs({ language: "en" }));
    expect(i18n.language).toBe("en");
    expect(root.lang).toBe("en");
    applyPrefs(prefs({ language: null }));
    expect(root.lang).toBe("uk");
    applyPrefs(prefs({ language: "en" }));
  });
});

describe("syncAutostart", () => {
  let host: FakeHost;
  let enabled: boolean;
  let syncAutostart: typeof import("./autostart").syncAutostart;
  beforeEach(async () => {
    // A fresh module remembers no entry applied before, as on a page just loaded.
    vi.resetModules();
    ({ syncAutostart } = await import("./autostart"));
    host = installFakeHost();
    enabled = false;
    host.on("plugin:autostart|is_enabled", () => enabled);
    host.on("plugin:autostart|enable", () => ((enabled = true), null));
    host.on("plugin:autostart|disable", () => ((enabled = false), null));
  });
  afterEach(() => host.remove());

  it("leaves the entry alone outside the window and before the Welcome is done", async () => {
    await syncAutostart(prefs({ onboarded: false }));
    await host.remove();
    await syncAutostart(prefs({ onboarded: true }));
    expect(host.calls).toEqual([]);
  });

  it("enables the entry once onboarded, and only touches it when the preference changes", async () => {
    await syncAutostart(prefs({ onboarded: true }));
    expect(host.commands()).toEqual(["plugin:autostart|is_enabled", "plugin:autostart|enable"]);
    await syncAutostart(prefs({ onboarded: true, theme: "dark" }));
    expect(host.calls).toHaveLength(2);
    await syncAutostart(prefs({ onboarded: true, autostart: false }));
    expect(host.commands().slice(2)).toEqual(["plugin:autostart|is_enabled", "plugin:autostart|disable"]);
    expect(enabled).toBe(false);
  });

  it("does not write an entry that already matches", async () => {
    enabled = true;
    await syncAutostart(prefs({ onboarded: true, autostart: true }));
    expect(host.commands()).toEqual(["plugin:autostart|is_enabled"]);
  });

  it("retries a failed change at the next change of any preference", async () => {
    host.on("plugin:autostart|enable", () => Promise.reject("refused"));
    await syncAutostart(prefs({ onboarded: true }));
    host.on("plugin:autostart|enable", () => ((enabled = true), null));
    await syncAutostart(prefs({ onboarded: true, sound: false }));
    expect(enabled).toBe(true);
  });

  it("keeps quick toggles in order so the entry ends as the last preference says", async () => {
    enabled = true;
    const first = syncAutostart(prefs({ onboarded: true, autostart: false }));
    const second = syncAutostart(prefs({ onboarded: true, autostart: true }));
    await Promise.all([first, second]);
    expect(enabled).toBe(true);
  });
});

describe("AppRoot", () => {
  beforeEach(() => {
    resetStores();
    applyPrefs(prefs({ language: "en" }));
  });

  it("shows only the Welcome until it is finished, then the main layout on home", () => {
    render(<AppRoot />);
    expect(screen.queryByRole("navigation")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Get started" }));
    expect(usePrefs.getState().onboarded).toBe(true);
    expect(screen.getByRole("navigation", { name: "Sections" })).toBeInTheDocument();
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Let's check if everything is OK");
  });

  it("switches screens from the sidebar, marks the current item and focuses the new heading", () => {
    resetStores({ onboarded: true });
    render(<AppRoot />);
    const nav = within(screen.getByRole("navigation"));
    expect(nav.getByRole("button", { name: "Home" })).toHaveAttribute("aria-current", "page");
    expect(document.activeElement).toBe(document.body);

    fireEvent.click(nav.getByRole("button", { name: "History" }));
    const heading = screen.getByRole("heading", { level: 1 });
    expect(heading).toHaveTextContent("History of changes");
    expect(document.activeElement).toBe(heading);
    expect(heading.tabIndex).toBe(-1);
    expect(nav.getByRole("button", { name: "History" })).toHaveAttribute("aria-current", "page");
    expect(nav.getByRole("button", { name: "Home" })).not.toHaveAttribute("aria-current");

    // The same screen again keeps the focus where it is.
    nav.getByRole("button", { name: "History" }).focus();
    fireEvent.click(nav.getByRole("button", { name: "History" }));
    expect(document.activeElement).toBe(nav.getByRole("button", { name: "History" }));
  });

  it.each([
    ["topic", "Home"],
    ["network", "Home"],
    ["assistant", "Assistant"],
    ["settings", "Settings"],
    ["done", null],
  ] as const)("on the %s screen marks %s in the sidebar", (id, current) => {
    resetStores({ onboarded: true });
    useNavigation.setState({ screen: id });
    render(<AppRoot />);
    const marked = within(screen.getByRole("navigation"))
      .getAllByRole("button")
      .filter((b) => b.getAttribute("aria-current") === "page")
      .map((b) => b.textContent);
    expect(marked).toEqual(current ? [current] : []);
  });

  it("toggles sounds from the sidebar", () => {
    resetStores({ onboarded: true });
    render(<AppRoot />);
    fireEvent.click(screen.getByRole("button", { name: "Turn sound off" }));
    expect(usePrefs.getState().sound).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Turn sound on" }));
    expect(usePrefs.getState().sound).toBe(true);
  });

  it.each(["en", "uk"] as const)("renders no raw dictionary key in %s", async (language) => {
    resetStores({ onboarded: true, language });
    applyPrefs(prefsOf(usePrefs.getState()));
    const host = installFakeHost();
    host.on("plugin:window|is_maximized", () => false);
    host.on("topic_check", () => sampleTopicReport("disk"));
    host.on("network_check", () => sampleNetworkReport());
    host.on("history", () => []);
    try {
      for (const id of ["home", "topic", "done", "network", "assistant", "history", "settings"] as const) {
        useNavigation.setState({ screen: id, topic: "disk" });
        const { container, unmount } = render(<AppRoot />);
        await waitFor(() => expect(host.commands()).toContain("plugin:window|is_maximized"));
        const labels = [...container.querySelectorAll("[aria-label],[title]")].flatMap((el) => [
          el.getAttribute("aria-label") ?? "",
          el.getAttribute("title") ?? "",
        ]);
        for (const text of [container.textContent ?? "", ...labels]) {
          expect(text, `${language} ${id}`).not.toMatch(/\b[a-z_]+\.[a-z_]+/);
        }
        unmount();
      }
    } finally {
      await host.remove();
      applyPrefs(prefs({ language: "en" }));
    }
  });
});

describe("TitleBar", () => {
  it("is not drawn outside the application window", () => {
    const { container } = render(<TitleBar />);
    expect(container).toBeEmptyDOMElement();
  });

  describe("inside the application window", () => {
    let host: FakeHost;
    let maximized: boolean;
    beforeEach(() => {
      applyPrefs(prefs({ language: "en" }));
      host = installFakeHost();
      maximized = false;
      host.on("plugin:window|is_maximized", () => maximized);
    });
    afterEach(() => host.remove());

    it("is a drag region whose buttons send the window commands", async () => {
      const { container } = render(<TitleBar full />);
      expect(container.firstElementChild).toHaveAttribute("data-tovrin-drag-region");
      for (const name of ["Minimize", "Maximize", "Close"]) {
        fireEvent.click(await screen.findByRole("button", { name }));
      }
      const sent = host.calls.filter((c) => /minimize|toggle_maximize|close/.test(c.cmd));
      expect(sent).toEqual([
        { cmd: "plugin:window|minimize", args: { label: "main" } },
        { cmd: "plugin:window|toggle_maximize", args: { label: "main" } },
        { cmd: "plugin:window|close", args: { label: "main" } },
      ]);
    });

    it("switches between maximize and restore after each resize, and unsubscribes when gone", async () => {
      const { unmount } = render(<TitleBar />);
      await screen.findByRole("button", { name: "Maximize" });
      await waitFor(() => expect(host.listenerCount("window-resized")).toBe(1));
      maximized = true;
      act(() => host.emit("window-resized", { width: 1920, height: 1040 }));
      expect(await screen.findByRole("button", { name: "Restore down" })).toHaveAttribute("title", "Restore down");
      maximized = false;
      act(() => host.emit("window-resized", { width: 1120, height: 720 }));
      await screen.findByRole("button", { name: "Maximize" });
      unmount();
      await waitFor(() => expect(host.listenerCount("window-resized")).toBe(0));
    });

    it("ignores failing window commands", async () => {
      host.on("plugin:window|is_maximized", () => Promise.reject("refused"));
      host.on("plugin:window|close", () => Promise.reject("refused"));
      render(<TitleBar />);
      fireEvent.click(await screen.findByRole("button", { name: "Close" }));
      await waitFor(() => expect(host.commands()).toContain("plugin:window|close"));
    });
  });
});

describe("document listeners", () => {
  const doc = document.implementation.createHTMLDocument("t");
  let host: FakeHost | null = null;
  let inShell = false;
  installContextMenuGuard(doc);
  installExternalLinks(() => inShell, doc);
  doc.body.innerHTML = `
    <input id="field"><div contenteditable="true"><span id="editable">x</span></div><p id="plain">x</p>
    <a id="blank" href="https://example.org/help" target="_blank">a</a>
    <a id="same" href="https://example.org/">b</a>
    <a id="file" href="file:///c:/secret.txt" target="_blank">c</a>`;
  const el = (id: string) => doc.getElementById(id)!;
  const click = (id: string, init: MouseEventInit = {}) => {
    const event = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init });
    el(id).dispatchEvent(event);
    return event.defaultPrevented;
  };

  afterEach(async () => {
    await host?.remove();
    host = null;
    inShell = false;
  });

  it.each([
    ["field", false],
    ["editable", false],
    ["plain", true],
  ])("context menu on #%s is cancelled: %s", (id, cancelled) => {
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    el(id).dispatchEvent(event);
    expect(event.defaultPrevented).toBe(cancelled);
  });

  it("opens new-window links with the default program inside the application window only", async () => {
    expect(click("blank")).toBe(false);
    host = installFakeHost();
    inShell = true;
    expect(click("blank")).toBe(true);
    expect(click("same", { ctrlKey: true })).toBe(true);
    expect(click("same")).toBe(false);
    expect(click("blank", { altKey: true })).toBe(false);
    expect(click("file")).toBe(false);
    await waitFor(() =>
      expect(host!.calls).toEqual([
        { cmd: "plugin:opener|open_url", args: { url: "https://example.org/help" } },
        { cmd: "plugin:opener|open_url", args: { url: "https://example.org/" } },
      ]),
    );
  });
});

describe("playSound", () => {
  function fakeAudio() {
    const started: number[] = [];
    const param = () => ({
      value: 0,
      setValueAtTime: vi.fn(),
      linearRampToValueAtTime: vi.fn(),
      exponentialRampToValueAtTime: vi.fn(),
    });
    const node = () => ({ connect: (n: unknown) => n });
    class FakeContext {
      state = "suspended";
      currentTime = 2;
      destination = {};
      resume = vi.fn(async () => undefined);
      createOscillator = () => ({
        ...node(),
        type: "",
        frequency: param(),
        start: (t: number) => started.push(t),
        stop: vi.fn(),
      });
      createGain = () => ({ ...node(), gain: param() });
    }
    return { FakeContext, started };
  }

  it("plays each note of a cue at its offset, and nothing while sounds are off", () => {
    const { FakeContext, started } = fakeAudio();
    vi.stubGlobal("AudioContext", FakeContext);
    usePrefs.setState({ sound: false });
    playSound("complete");
    expect(started).toEqual([]);
    usePrefs.setState({ sound: true });
    playSound("complete");
    expect(started.map((t) => t.toFixed(2))).toEqual(["2.01", "2.07", "2.13"]);
    vi.unstubAllGlobals();
  });
});
