// A stand-in for the application window's host, for pages driven in Chromium: it sets the in-shell
// flag, answers the page's commands with what the application answered on one simulated PC (the
// recorded contract in src/test/contract), and can be told to hold or fail a command.
import fs from "node:fs";
import path from "node:path";
import { launchBrowser, uiDir } from "./harness.mjs";

/** The recorded answers of one simulated PC, keyed by file name without ".json". */
export function recordings(pc = "sample") {
  const dir = path.join(uiDir, "src", "test", "contract", pc);
  const out = {};
  for (const name of fs.readdirSync(dir)) {
    if (name.endsWith(".json")) out[name.slice(0, -5)] = JSON.parse(fs.readFileSync(path.join(dir, name), "utf8"));
  }
  return out;
}

/**
 * Runs in the page before its own script. `window.__standIn` lets a test steer it:
 * fail(cmd, {after}) rejects the command's next calls after sending `after` of its recorded
 * progress events; hold(cmd) keeps its next calls pending until release(cmd); calls lists what was sent.
 */
function standInHost(records) {
  const state = JSON.parse(sessionStorage.getItem("stand-in-host") ?? '{"maximized":false,"autostart":false}');
  const save = () => sessionStorage.setItem("stand-in-host", JSON.stringify(state));
  const calls = [];
  const callbacks = new Map();
  const subscriptions = new Map();
  const failing = new Map();
  const holding = new Map();
  let journal = null;
  let next = 1;

  const emit = (event, payload) => {
    for (const [id, sub] of subscriptions)
      if (sub.event === event) callbacks.get(sub.handler)?.({ event, id, payload });
  };
  const record = (cmd, args) => {
    if (cmd === "topic_check") return records[`topic_check.${args.topic}`];
    if (cmd === "apply_fixes") return records[`apply_fixes.${args.fixes[0]?.recipe_id}`];
    return records[cmd];
  };
  const clone = (value) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));

  async function answer(cmd, args) {
    switch (cmd) {
      case "plugin:event|listen": {
        const id = next++;
        subscriptions.set(id, args);
        return id;
      }
      case "plugin:event|unlisten":
        subscriptions.delete(args.eventId);
        return null;
      case "plugin:window|is_maximized":
        return state.maximized;
      case "plugin:window|toggle_maximize":
        state.maximized = !state.maximized;
        save();
        setTimeout(() => emit("window-resized", { width: 1920, height: 1040 }), 0);
        return null;
      case "plugin:autostart|is_enabled":
        return state.autostart;
      case "plugin:autostart|enable":
      case "plugin:autostart|disable":
        state.autostart = cmd === "plugin:autostart|enable";
        save();
        return null;
      case "history":
        return clone(journal ?? records.history?.answer ?? []);
      case "undo_fix":
        journal = (journal ?? clone(records.history?.answer ?? [])).map((item) =>
          item.id === args.id ? { ...item, status: "undone", can_undo: false } : item,
        );
        return null;
      default: {
        if (cmd.startsWith("plugin:")) return null;
        const rec = record(cmd, args ?? {});
        if (!rec) return null;
        for (const { event, payload } of rec.events ?? []) emit(event, payload);
        if (rec.ok === false) throw rec.answer;
        return clone(rec.answer);
      }
    }
  }

  window.__standIn = {
    calls,
    state,
    emit,
    fail: (cmd, { after = 0 } = {}) => failing.set(cmd, after),
    succeed: (cmd) => failing.delete(cmd),
    hold(cmd) {
      let release;
      const gate = new Promise((resolve) => (release = resolve));
      holding.set(cmd, { gate, release });
    },
    release(cmd) {
      holding.get(cmd)?.release();
      holding.delete(cmd);
    },
  };
  window.__TOVRIN_SHELL__ = true;
  window.__TOVRIN_INTERNALS__ = {
    transformCallback(fn) {
      const id = next++;
      callbacks.set(id, fn);
      return id;
    },
    async invoke(cmd, args) {
      calls.push([cmd, args ?? null]);
      const held = holding.get(cmd);
      if (held) await held.gate;
      if (failing.has(cmd)) {
        const rec = record(cmd, args ?? {});
        for (const { event, payload } of (rec?.events ?? []).slice(0, failing.get(cmd))) emit(event, payload);
        throw `${cmd} failed`;
      }
      return answer(cmd, args);
    },
  };
}

/**
 * Makes every page of the browser context run inside the stand-in host, answering as the
 * simulated PC `pc` did; `patch` may change those answers first (longer names, say).
 */
export async function useStandInHost(context, { pc = "sample", patch } = {}) {
  const records = recordings(pc);
  patch?.(records);
  await context.addInitScript(standInHost, records);
}

/** The smallest window the application allows. */
export const SMALL = { width: 960, height: 640 };

/** A browser whose pages run inside the stand-in host, at the smallest window size unless told. */
export async function inWindow({ locale = "en-US", viewport = SMALL, patch } = {}) {
  const browser = await launchBrowser({ locale, viewport });
  await useStandInHost(browser.context, { patch });
  browser.page.setDefaultTimeout(8000);
  return browser;
}

/** Steers the stand-in host of a page: fail, succeed, hold or release a command. */
export const standIn = (page, method, ...args) => page.evaluate(([m, a]) => window.__standIn[m](...a), [method, args]);
