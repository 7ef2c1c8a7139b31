// Prints the main script's gzipped size, the page's first render time in headless Chromium, and
// how long a slow check's result with 5,000 start-up apps takes to appear, with and without the
// rows' entrance animation; then the redaction chunk's size and speed (bench/redaction.mjs).
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { buildIfNeeded, distDir, launchBrowser, startPreview } from "../e2e/harness.mjs";
import { useStandInHost } from "../e2e/host.mjs";
import { openOnboarded } from "../e2e/tour.mjs";
import { benchRedaction } from "./redaction.mjs";

const LOADS = Number(process.env.BENCH_LOADS ?? 9);
const LIST_RUNS = Number(process.env.BENCH_LIST_RUNS ?? 5);
const ROWS = 5000;
const GZIP_TARGET_KB = 120;
const RENDER_TARGET_MS = 300;
/** The list as shipped may take at most this many times as long as with no row animated. */
const LIST_TARGET_RATIO = 2;

buildIfNeeded();

const html = fs.readFileSync(path.join(distDir, "index.html"), "utf8");
const mainScript = /src="\/(assets\/index-[\w-]+\.js)"/.exec(html)?.[1];
if (!mainScript) throw new Error("no main script in dist/index.html");
const bytes = fs.readFileSync(path.join(distDir, mainScript));
const gzipKb = zlib.gzipSync(bytes, { level: 9 }).length / 1024;
console.log(
  `main script ${path.basename(mainScript)}: ${(bytes.length / 1024).toFixed(1)} KB, ` +
    `${gzipKb.toFixed(1)} KB gzip (aim < ${GZIP_TARGET_KB} KB) ${gzipKb < GZIP_TARGET_KB ? "ok" : "OVER"}`,
);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const server = await startPreview();

{
  const browser = await launchBrowser();
  // First render = the moment the root element first gets content, counted from the start of navigation.
  await browser.context.addInitScript(() => {
    new MutationObserver((_, observer) => {
      const root = document.getElementById("root");
      if (root && root.childElementCount > 0) {
        window.__firstRender = performance.now();
        observer.disconnect();
      }
    }).observe(document, { childList: true, subtree: true });
  });
  const cdp = await browser.context.newCDPSession(browser.page);
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });

  const times = [];
  for (let i = 0; i < LOADS; i += 1) {
    await browser.page.goto(server.url);
    times.push(await browser.page.waitForFunction(() => window.__firstRender).then((h) => h.jsonValue()));
  }
  await browser.close();
  times.sort((a, b) => a - b);
  const mid = median(times);
  console.log(
    `first render: median ${mid.toFixed(0)} ms over ${LOADS} uncached loads ` +
      `(min ${times[0].toFixed(0)}, max ${times.at(-1).toFixed(0)}) (aim < ${RENDER_TARGET_MS} ms) ` +
      `${mid < RENDER_TARGET_MS ? "ok" : "OVER"}`,
  );
}

// A slow check's result with 5,000 start-up apps, inside the stand-in host: from the moment the
// host answers to the first frame drawn after the list is in place.
const variants = [
  ["no row animated", ".stagger > * { animation: none !important; }"],
  ["as shipped", ""],
  ["every row animated", ".stagger > :nth-child(n + 25) { animation: rise var(--mid) ease-out both; }"],
];
const listTimes = new Map();
{
  const browser = await launchBrowser();
  await useStandInHost(browser.context, {
    patch(records) {
      const startup = records["topic_check.slow"].answer.startup;
      const [first] = startup;
      startup.length = 0;
      for (let i = 0; i < ROWS; i++) startup.push({ ...first, id: `HKCU:Run:App${i}`, name: `App ${i}` });
    },
  });
  // Notes when the host's answer to the check reaches the page.
  await browser.context.addInitScript(() => {
    const host = window.__TOVRIN_INTERNALS__;
    const invoke = host.invoke.bind(host);
    host.invoke = async (cmd, args) => {
      const answer = await invoke(cmd, args);
      if (cmd === "topic_check") window.__answered = performance.now();
      return answer;
    };
  });
  const { page } = browser;
  page.setDefaultTimeout(60000);
  for (let run = 0; run < LIST_RUNS; run++) {
    for (const [name, style] of variants) {
      await openOnboarded(page, server.url, { motion: true });
      if (style) await page.addStyleTag({ content: style });
      await page.locator(".tile-slow").click();
      const ms = await page.evaluate(
        (rows) =>
          new Promise((resolve) => {
            const frame = () => {
              if (document.querySelector(".startup-list")?.childElementCount === rows)
                requestAnimationFrame(() => resolve(performance.now() - window.__answered));
              else requestAnimationFrame(frame);
            };
            frame();
          }),
        ROWS,
      );
      listTimes.set(name, [...(listTimes.get(name) ?? []), ms]);
    }
  }
  await browser.close();
}
await server.close();

const plain = median(listTimes.get(variants[0][0]));
for (const [name] of variants) {
  const mid = median(listTimes.get(name));
  console.log(
    `${ROWS} start-up rows, ${name}: median ${mid.toFixed(0)} ms over ${LIST_RUNS} runs ` +
      `(${(mid / plain).toFixed(2)}x no animation)`,
  );
}
const shipped = median(listTimes.get("as shipped")) / plain;
console.log(
  `${ROWS} start-up rows as shipped: ${shipped.toFixed(2)}x the time with no row animated ` +
    `(aim < ${LIST_TARGET_RATIO}x) ${shipped < LIST_TARGET_RATIO ? "ok" : "OVER"}`,
);

await benchRedaction();
