import { vi } from "vitest";
import type { ApplyReport } from "../lib/types";
import { topicReport } from "../test/reports";

const KEY = "qvr.prefs";

/** A fresh copy of the preference store, loading whatever local storage holds now. */
async function loadPrefs() {
  vi.resetModules();
  return import("./prefs");
}

const stored = () =>
  JSON.parse(localStorage.getItem(KEY) ?? "null") as { state: Record<string, unknown>; version: number };

describe("PrefsStore", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => vi.restoreAllMocks());

  it("starts from the defaults with empty storage and writes nothing until a change", async () => {
    const { usePrefs, prefsOf, defaultPrefs } = await loadPrefs();
    expect(prefsOf(usePrefs.getState())).toEqual(defaultPrefs());
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it("stores all fields in order, with version 0, after every change", async () => {
    const { usePrefs } = await loadPrefs();
    usePrefs.getState().set({ onboarded: true });
    expect(localStorage.getItem(KEY)).toBe(
      '{"state":{"onboarded":true,"assistant":true,"theme":"system","language":null,"sound":true,"motion":true,' +
        '"autostart":true,"autoCheck":true,"knownApps":[]},"version":0}',
    );
    usePrefs.getState().set({ theme: "dark", knownApps: ["Zoom"] });
    expect(stored().state).toMatchObject({ onboarded: true, theme: "dark", knownApps: ["Zoom"] });
  });

  it("survives a reload", async () => {
    (await loadPrefs()).usePrefs.getState().set({ onboarded: true, language: "uk", sound: false });
    const { usePrefs, prefsOf } = await loadPrefs();
    expect(prefsOf(usePrefs.getState())).toMatchObject({ onboarded: true, language: "uk", sound: false, motion: true });
  });

  it("ignores a stored value of another version as a whole, with an error on the console", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    localStorage.setItem(KEY, JSON.stringify({ state: { onboarded: true, theme: "dark" }, version: 1 }));
    const { usePrefs, prefsOf, defaultPrefs } = await loadPrefs();
    expect(prefsOf(usePrefs.getState())).toEqual(defaultPrefs());
    expect(error).toHaveBeenCalled();
  });

  it.each([
    ["not JSON", "{onboarded:true"],
    ["JSON but no object", "42"],
    ["a state that is no object", '{"state":[1,2],"version":0}'],
  ])("keeps the defaults quietly for %s", async (_name, text) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    localStorage.setItem(KEY, text);
    const { usePrefs, prefsOf, defaultPrefs } = await loadPrefs();
    expect(prefsOf(usePrefs.getState())).toEqual(defaultPrefs());
    expect(error).not.toHaveBeenCalled();
  });

  it("fills missing fields with defaults and keeps fields it does not know", async () => {
    localStorage.setItem(KEY, JSON.stringify({ state: { onboarded: true, autoCheck: false, legacy: 7 }, version: 0 }));
    const { usePrefs, prefsOf } = await loadPrefs();
    expect(prefsOf(usePrefs.getState())).toMatchObject({
      onboarded: true,
      autoCheck: false,
      knownApps: [],
      sound: true,
    });
    usePrefs.getState().set({ sound: false });
    expect(stored().state).toMatchObject({ onboarded: true, autoCheck: false, knownApps: [], sound: false, legacy: 7 });
  });

  it("works in memory with a warning at every change when storage cannot be opened", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const spy = vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    const { usePrefs } = await loadPrefs();
    usePrefs.getState().set({ onboarded: true });
    usePrefs.getState().set({ sound: false });
    expect(usePrefs.getState()).toMatchObject({ onboarded: true, sound: false });
    expect(warn).toHaveBeenCalledTimes(2);
    spy.mockRestore();
  });

  it("keeps the change when storage refuses to save it", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { usePrefs } = await loadPrefs();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => usePrefs.getState().set({ motion: false })).not.toThrow();
    expect(usePrefs.getState().motion).toBe(false);
    expect(warn).toHaveBeenCalled();
  });
});

describe("NavigationStore", () => {
  const report = (restore_point: boolean): ApplyReport => ({
    outcomes: [
      {
        finding_id: "assistant",
        recipe_id: "flush_dns",
        entry_id: 1,
        ok: true,
        changed: [],
        undoable: false,
        freed_bytes: null,
        result_unknown: false,
        journal_failed: false,
        blocked_by: null,
        blocked_undoable: false,
      },
    ],
    restore_point,
  });

  async function loadNavigation() {
    vi.resetModules();
    return { ...(await import("./navigation")), ...(await import("./checks")) };
  }

  it("opens on home with nothing handed over", async () => {
    const { useNavigation, initialNavigation, useChecks, initialChecks } = await loadNavigation();
    expect(useNavigation.getState()).toMatchObject(initialNavigation());
    expect(useNavigation.getState().screen).toBe("home");
    expect(useChecks.getState()).toMatchObject(initialChecks());
  });

  it("moves between screens with the data each one needs", async () => {
    const { useNavigation, useChecks } = await loadNavigation();
    const nav = () => useNavigation.getState();
    nav().check("slow");
    expect(nav()).toMatchObject({ screen: "topic", topic: "slow" });
    nav().ask("printer");
    nav().ask("wifi");
    expect(nav()).toMatchObject({ screen: "assistant", draft: "wifi" });
    nav().showDone(report(true));
    expect(nav().screen).toBe("done");
    expect(useChecks.getState()).toMatchObject({ restorePoint: true, outcomes: report(true).outcomes });
    nav().showDone(report(false));
    expect(useChecks.getState().restorePoint).toBe(false);
    nav().go("history");
    expect(nav()).toMatchObject({ screen: "history", topic: "slow" });
  });
});

describe("A clock set before 1970", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => vi.restoreAllMocks());

  it("keeps 0 as the time of a check and of a saved conversation", async () => {
    vi.resetModules();
    const { useChecks } = await import("./checks");
    const { useChats } = await import("./chats");
    vi.spyOn(Date, "now").mockReturnValue(-86_400_000);
    useChecks.getState().checked(topicReport());
    expect(useChecks.getState().lastCheck?.at).toBe(0);
    useChats.getState().save("c1", [{ from: "user", text: "Slow PC" }]);
    expect(useChats.getState().chats[0]?.at).toBe(0);
  });
});
