// Screenshots of every screen for a person to look at: both languages, light and dark, the
// smallest and the usual window size, inside the stand-in host so the title bar is drawn.
// node e2e/shots.mjs [out-dir]  (builds the page if needed)
import fs from "node:fs";
import path from "node:path";
import { buildIfNeeded, launchBrowser, startPreview } from "./harness.mjs";
import { useStandInHost } from "./host.mjs";
import { settled, tour } from "./tour.mjs";

const out = path.resolve(process.argv[2] ?? "test-results/shots");
fs.mkdirSync(out, { recursive: true });
buildIfNeeded();
const server = await startPreview();
try {
  for (const [locale, lang] of [
    ["en-US", "en"],
    ["uk-UA", "uk"],
  ])
    for (const theme of ["light", "dark"])
      for (const viewport of [
        { width: 960, height: 640 },
        { width: 1120, height: 720 },
      ]) {
        const browser = await launchBrowser({ locale, viewport });
        await useStandInHost(browser.context);
        const page = browser.page;
        page.setDefaultTimeout(8000);
        for (const step of tour) {
          await step.reach(page, server.url, { theme, motion: false });
          await settled(page);
          const file = `${step.name}-${lang}-${theme}-${viewport.width}.png`;
          await page.screenshot({ path: path.join(out, file) });
          // The whole scrolled content as well, when it does not fit.
          const tall = await page.evaluate(() => {
            const main = document.querySelector(".main");
            return main && main.scrollHeight > main.clientHeight ? main.scrollHeight - main.clientHeight : 0;
          });
          if (tall > 0) {
            await page.setViewportSize({ width: viewport.width, height: viewport.height + tall });
            await settled(page);
            await page.screenshot({ path: path.join(out, file.replace(/\.png$/, "-all.png")) });
            await page.setViewportSize(viewport);
          }
        }
        await browser.close();
      }
} finally {
  await server.close();
}
console.log(`screenshots in ${out}`);
