// The stand-in host (src/test/standInHost.mjs) for pages driven in Chromium: every page of a
// browser context runs inside it, answering as the application answered on one simulated PC (the
// recorded contract in src/test/contract); a test can tell it to hold or fail a command.
import fs from "node:fs";
import path from "node:path";
import { installStandInHost } from "../src/test/standInHost.mjs";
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
 * Makes every page of the browser context run inside the stand-in host, answering as the
 * simulated PC `pc` did (null: the application's commands answer null); `patch` may change those
 * answers first (longer names, say). The window and the start-up entry keep their state across
 * reloads.
 */
export async function useStandInHost(context, { pc = "sample", patch } = {}) {
  const records = pc === null ? {} : recordings(pc);
  patch?.(records);
  await context.addInitScript(installStandInHost, { records, persist: "stand-in-host" });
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
