import { act, screen, waitFor } from "@testing-library/react";
import { vi } from "vitest";
import { installFakeHost } from "../test/fakeHost";

// Frames are held here and drawn when a test says so.
let frames: FrameRequestCallback[];
const drawFrame = () => {
  const due = frames;
  frames = [];
  for (const callback of due) callback(performance.now());
};
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  // A fresh page each time: the first paint happens once per page.
  vi.resetModules();
  frames = [];
  vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
});
afterEach(() => {
  vi.restoreAllMocks();
  Reflect.deleteProperty(document, "fonts");
  localStorage.clear();
});

describe("first paint", () => {
  it("comes after the first render, the fonts and two frames", async () => {
    let fontsReady!: () => void;
    Object.defineProperty(document, "fonts", {
      configurable: true,
      value: { ready: new Promise<void>((resolve) => (fontsReady = resolve)) },
    });
    const { afterFirstPaint, noteFirstRender } = await import("./firstPaint");
    let painted = false;
    void afterFirstPaint().then(() => (painted = true));

    noteFirstRender();
    await settle();
    expect(frames).toHaveLength(0); // the fonts are still loading
    fontsReady();
    await settle();
    drawFrame();
    await settle();
    expect(painted).toBe(false);
    noteFirstRender(); // a second render starts nothing new
    drawFrame();
    await settle();
    expect(painted).toBe(true);
    expect(frames).toHaveLength(0);
  });

  it("does not wait for frames a hidden window never draws", async () => {
    const hidden = vi.spyOn(document, "hidden", "get").mockReturnValue(false);
    const { afterFirstPaint, noteFirstRender } = await import("./firstPaint");
    let painted = false;
    void afterFirstPaint().then(() => (painted = true));
    noteFirstRender();
    await settle();
    expect(frames).toHaveLength(1);
    // Minimized while waiting (a start at log-in): the frame never comes.
    hidden.mockReturnValue(true);
    document.dispatchEvent(new Event("visibilitychange"));
    await settle();
    expect(painted).toBe(true);
  });
});

describe("page start-up", () => {
  it("paints the first screen while every command is unanswered, and syncs the start-up entry only after", async () => {
    localStorage.setItem("qvr.prefs", JSON.stringify({ state: { onboarded: true, language: "en" }, version: 0 }));
    const host = installFakeHost();
    const unanswered = () => new Promise(() => undefined);
    for (const cmd of ["plugin:window|is_maximized", "plugin:event|listen", "plugin:autostart|is_enabled"]) {
      host.on(cmd, unanswered);
    }
    document.body.innerHTML = '<div id="root"></div>';

    await import("../main");
    expect(await screen.findByRole("heading", { level: 1 })).toHaveTextContent("Let's check if everything is OK");
    expect(host.commands()).not.toContain("plugin:autostart|is_enabled");

    for (let frame = 0; frame < 2; frame++) {
      await waitFor(() => expect(frames).not.toHaveLength(0));
      expect(host.commands()).not.toContain("plugin:autostart|is_enabled");
      drawFrame();
    }
    await waitFor(() => expect(host.commands()).toContain("plugin:autostart|is_enabled"));
    await host.remove();
  });

  // A value another version or a hand-edited store wrote is no choice: the system's language shows.
  it.each(["system", "de", 7])("starts in the system's language when the stored one is %j", async (stored) => {
    localStorage.setItem("qvr.prefs", JSON.stringify({ state: { onboarded: true, language: stored }, version: 0 }));
    vi.spyOn(navigator, "languages", "get").mockReturnValue(["uk-UA"]);
    const host = installFakeHost();
    document.body.innerHTML = '<div id="root"></div>';
    await import("../main");
    expect(await screen.findByRole("heading", { level: 1 })).toHaveTextContent("Перевірмо, чи все гаразд");
    expect(document.documentElement.lang).toBe("uk");
    await host.remove();
  });

  it("tells the host the page's language once painted, and again when the user picks another", async () => {
    localStorage.setItem("qvr.prefs", JSON.stringify({ state: { onboarded: true, language: "uk" }, version: 0 }));
    vi.spyOn(navigator, "languages", "get").mockReturnValue(["en-US"]);
    const host = installFakeHost();
    host.on("plugin:window|set_language", () => null);
    document.body.innerHTML = '<div id="root"></div>';

    await import("../main");
    await screen.findByRole("heading", { level: 1 });
    const told = () => host.calls.filter((c) => c.cmd === "plugin:window|set_language").map((c) => c.args);
    expect(told()).toEqual([]);
    for (let frame = 0; frame < 2; frame++) {
      await waitFor(() => expect(frames).not.toHaveLength(0));
      drawFrame();
    }
    // The user's choice, not the system's English.
    await waitFor(() => expect(told()).toEqual([{ language: "uk" }]));
    const { usePrefs } = await import("../stores/prefs");
    act(() => usePrefs.getState().set({ language: "en" }));
    await waitFor(() => expect(told()).toEqual([{ language: "uk" }, { language: "en" }]));
    // Following the system again, on an English system: nothing new to tell.
    act(() => usePrefs.getState().set({ language: null }));
    await settle();
    expect(told()).toHaveLength(2);
    await host.remove();
  });

  it.each([
    ["the saved language", { language: "uk" }, ["en-US"]],
    ["the system's language", { language: null }, ["uk-UA", "en-US"]],
  ])("starts in %s with its texts alone, and its first screen is never in the other", async (_, saved, system) => {
    localStorage.setItem("qvr.prefs", JSON.stringify({ state: { onboarded: true, ...saved }, version: 0 }));
    vi.spyOn(navigator, "languages", "get").mockReturnValue(system);
    document.body.innerHTML = '<div id="root"></div>';
    const firstTexts: string[] = [];
    new MutationObserver((_, observer) => {
      const text = document.getElementById("root")?.textContent ?? "";
      if (text) {
        firstTexts.push(text);
        observer.disconnect();
      }
    }).observe(document.body, { childList: true, subtree: true, characterData: true });

    await import("../main");
    expect(await screen.findByRole("heading", { level: 1 })).toHaveTextContent("Перевірмо, чи все гаразд");
    expect(firstTexts[0]).toContain("Перевірмо");
    expect(firstTexts[0]).not.toContain("Let's check");
    const { isLoaded } = await import("../i18n");
    expect(isLoaded("en")).toBe(false);
    expect(document.documentElement.lang).toBe("uk");
  });
});
