// Prints the main script's gzipped size and the page's first render time in headless Chromium.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { buildIfNeeded, distDir, launchBrowser, startPreview } from "../e2e/harness.mjs";

const LOADS = Number(process.env.BENCH_LOADS ?? 9);
const GZIP_TARGET_KB = 150;
const RENDER_TARGET_MS = 300;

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

const server = await startPreview();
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
await server.close();

times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(
  `first render: median ${median.toFixed(0)} ms over ${LOADS} uncached loads ` +
    `(min ${times[0].toFixed(0)}, max ${times.at(-1).toFixed(0)}) (aim < ${RENDER_TARGET_MS} ms) ` +
    `${median < RENDER_TARGET_MS ? "ok" : "OVER"}`,
);
