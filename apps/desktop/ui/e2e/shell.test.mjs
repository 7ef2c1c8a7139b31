import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { distDir, launchBrowser } from "./harness.mjs";
import { useStandInHost } from "./host.mjs";

const URL = process.env.E2E_URL;
if (!URL) throw new Error("E2E_URL is not set; run the suite through e2e/run.mjs");

const KEY_LIKE = /\b[a-z_]+\.[a-z_]+(\.[a-z_]+)*\b/;

/** Every text a user can see or hear: rendered text plus accessible names and tooltips. */
async function visibleTexts(page) {
  return page.evaluate(() => [
    document.body.innerText,
    ...[...document.querySelectorAll("[aria-label],[title]")].flatMap((el) => [
      el.getAttribute("aria-label") ?? "",
      el.getAttribute("title") ?? "",
    ]),
  ]);
}

async function assertNoRawKeys(page, where) {
  for (const text of await visibleTexts(page)) {
    assert.doesNotMatch(text, KEY_LIKE, `raw key on ${where}: ${JSON.stringify(text)}`);
  }
}

async function freshPage(browser, init) {
  const page = await browser.context.newPage();
  page.setDefaultTimeout(5000);
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  await page.goto(URL);
  await page.evaluate(() => localStorage.clear());
  if (init) await page.evaluate(init);
  await page.reload();
  return { page, requests };
}

const sidebar = (page) => page.getByRole("navigation");

const screensEn = [
  ["Assistant", "Assistant"],
  ["History", "History of changes"],
  ["Settings", "Settings"],
  ["Home", "Let's check if everything is OK"],
];

describe("built page", () => {
  it("has an entry document with one module script and one style sheet, both cross-origin, and nothing inline", () => {
    const html = fs.readFileSync(path.join(distDir, "index.html"), "utf8");
    assert.match(html, /^<!doctype html>/i);
    assert.match(html, /<html lang="en">/);
    assert.match(html, /<meta charset="UTF-8"/i);
    assert.match(html, /<meta name="viewport" content="width=device-width, initial-scale=1.0"/);
    assert.match(html, /<title>Tovrin<\/title>/);
    assert.match(html, /<script type="module" crossorigin src="\/assets\/index-[\w-]+\.js"><\/script>/);
    assert.match(html, /<link rel="stylesheet" crossorigin href="\/assets\/index-[\w-]+\.css">/);
    assert.match(html, /<div id="root"><\/div>/);
    assert.equal((html.match(/<script/g) ?? []).length, 1);
    assert.doesNotMatch(html, /<style|<script>|style="/);
  });

  it("ships five font files, the cyrillic-ext subset inside the style sheet, and the opener client as its own chunk", () => {
    const assets = fs.readdirSync(path.join(distDir, "assets"));
    const fonts = assets.filter((a) => a.endsWith(".woff2")).map((a) => a.replace(/-[\w-]{8}\.woff2$/, ""));
    assert.deepEqual(fonts.sort(), [
      "manrope-cyrillic-wght-normal",
      "manrope-greek-wght-normal",
      "manrope-latin-ext-wght-normal",
      "manrope-latin-wght-normal",
      "manrope-vietnamese-wght-normal",
    ]);
    const css = fs.readFileSync(
      path.join(
        distDir,
        "assets",
        assets.find((a) => a.endsWith(".css")),
      ),
      "utf8",
    );
    assert.equal((css.match(/@font-face\{font-family:\s*"?Manrope Variable/g) ?? []).length, 6);
    assert.match(css, /src:url\(data:font\/woff2;base64,/);
    const main = assets.find((a) => /^index-.*\.js$/.test(a));
    const opener = assets.find((a) => a.startsWith("opener-"));
    assert.ok(opener, "opener chunk");
    assert.match(fs.readFileSync(path.join(distDir, "assets", opener), "utf8"), new RegExp(`from"\\./${main}"`));
  });
});

describe("preview mode in English", () => {
  let browser;
  before(async () => {
    browser = await launchBrowser({ locale: "en-US" });
  });
  after(() => browser.close());

  it("shows the Welcome, then the sidebar and every section, with no raw key and no title bar", async () => {
    const { page, requests } = await freshPage(browser);
    await page.getByRole("heading", { name: "Hi! I'm Tovrin, your PC helper." }).waitFor();
    assert.equal(await page.locator("html").getAttribute("lang"), "en");
    assert.equal(await page.locator("[data-tovrin-drag-region]").count(), 0);
    await assertNoRawKeys(page, "welcome");

    await page.getByRole("button", { name: "Get started" }).click();
    await sidebar(page).waitFor();
    assert.equal(await page.getByText("Tovrin", { exact: true }).count(), 1);
    for (const [item, heading] of screensEn) {
      // Settings names Ukrainian in its own letters, which brings the cyrillic font along.
      if (item === "Settings")
        assert.ok(!requests.some((u) => u.includes("manrope-cyrillic-wght")), "no cyrillic font for English text");
      await sidebar(page).getByRole("button", { name: item }).click();
      await page.getByRole("heading", { level: 1, name: heading }).waitFor();
      assert.equal(await sidebar(page).getByRole("button", { name: item }).getAttribute("aria-current"), "page");
      await assertNoRawKeys(page, item);
    }
    assert.ok(
      requests.some((u) => u.includes("manrope-latin-wght")),
      "latin font fetched",
    );
    await page.close();
  });

  it("keeps the preferences over a reload", async () => {
    const { page } = await freshPage(browser);
    await page.getByRole("button", { name: "Get started" }).click();
    await page.getByRole("button", { name: "Turn sound off" }).click();
    await page.getByRole("button", { name: "Turn sound on" }).waitFor();
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem("qvr.prefs")));
    assert.deepEqual(stored, {
      state: {
        onboarded: true,
        assistant: true,
        theme: "system",
        language: null,
        sound: false,
        motion: true,
        autostart: true,
        autoCheck: true,
        knownApps: [],
      },
      version: 0,
    });

    await page.reload();
    await page.getByRole("button", { name: "Turn sound on" }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Get started" }).count(), 0);
    await page.close();
  });

  it("applies stored theme, motion and language to the document", async () => {
    const { page } = await freshPage(browser, () =>
      localStorage.setItem(
        "qvr.prefs",
        JSON.stringify({ state: { onboarded: true, theme: "dark", motion: false, language: "uk" }, version: 0 }),
      ),
    );
    await page.getByRole("heading", { level: 1, name: "Перевірмо, чи все гаразд" }).waitFor();
    const attrs = await page.evaluate(() => {
      const root = document.documentElement;
      return [root.lang, root.dataset.theme, root.dataset.motion, getComputedStyle(document.body).backgroundColor];
    });
    assert.deepEqual(attrs, ["uk", "dark", "off", "rgb(17, 14, 26)"]);
    await page.close();
  });

  it("flashes a step that turns ok, wherever it stands in the staggered list", async () => {
    const { page } = await freshPage(browser);
    await page.getByRole("button", { name: "Get started" }).waitFor();
    const animations = await page.evaluate(() => {
      const list = document.createElement("ul");
      list.className = "step-list stagger";
      list.innerHTML = ["busy", "ok", "failed", "ok"].map((s) => `<li class="step step-${s}">x</li>`).join("");
      document.body.append(list);
      return [...list.children].map((li) => getComputedStyle(li).animationName);
    });
    assert.deepEqual(animations, ["rise", "flash", "rise", "flash"]);
    await page.close();
  });

  it("ignores a stored value of another version and shows the Welcome again", async () => {
    const { page } = await freshPage(browser, () =>
      localStorage.setItem("qvr.prefs", JSON.stringify({ state: { onboarded: true }, version: 1 })),
    );
    await page.getByRole("button", { name: "Get started" }).waitFor();
    await page.close();
  });
});

describe("preview mode on a Ukrainian system", () => {
  let browser;
  before(async () => {
    browser = await launchBrowser({ locale: "uk-UA" });
  });
  after(() => browser.close());

  it("speaks Ukrainian throughout the shell with no raw key", async () => {
    const { page, requests } = await freshPage(browser);
    await page.getByRole("heading", { name: "Привіт! Я Tovrin, ваш помічник для комп'ютера." }).waitFor();
    assert.equal(await page.locator("html").getAttribute("lang"), "uk");
    await assertNoRawKeys(page, "welcome");
    await page.getByRole("button", { name: "Почати" }).click();
    for (const [item, heading] of [
      ["Асистент", "Асистент"],
      ["Історія", "Історія змін"],
      ["Налаштування", "Налаштування"],
      ["Головна", "Перевірмо, чи все гаразд"],
    ]) {
      await sidebar(page).getByRole("button", { name: item }).click();
      await page.getByRole("heading", { level: 1, name: heading }).waitFor();
      await assertNoRawKeys(page, item);
    }
    assert.equal(await sidebar(page).getAttribute("aria-label"), "Розділи");
    await page.waitForFunction(() => document.fonts.status === "loaded");
    assert.ok(
      requests.some((u) => u.includes("manrope-cyrillic-wght")),
      "cyrillic font fetched",
    );
    await page.close();
  });

  it("lets a stored English choice win over the system language", async () => {
    const { page } = await freshPage(browser, () =>
      localStorage.setItem("qvr.prefs", JSON.stringify({ state: { onboarded: true, language: "en" }, version: 0 })),
    );
    await page.getByRole("heading", { level: 1, name: "Let's check if everything is OK" }).waitFor();
    assert.equal(await page.locator("html").getAttribute("lang"), "en");
    await page.close();
  });
});

describe("inside the application window (stand-in host)", () => {
  let browser;
  before(async () => {
    browser = await launchBrowser({ locale: "en-US" });
    // Only the window and the start-up entry matter here: the application's commands answer null.
    await useStandInHost(browser.context, { pc: null });
  });
  after(() => browser.close());

  const calls = (page) => page.evaluate(() => window.__standIn.calls.map(({ cmd, args }) => [cmd, args]));

  it("draws the title bar whose buttons drive the window", async () => {
    const { page } = await freshPage(browser);
    const bar = page.locator("[data-tovrin-drag-region]");
    await bar.waitFor();
    const box = await bar.boundingBox();
    assert.deepEqual([box.x, box.y, box.height], [0, 0, 32]);
    await page.getByRole("button", { name: "Maximize" }).click();
    await page.getByRole("button", { name: "Restore down" }).waitFor();
    await page.getByRole("button", { name: "Minimize" }).click();
    await page.getByRole("button", { name: "Close" }).click();
    const sent = (await calls(page)).filter(([cmd]) => /minimize|toggle_maximize|close/.test(cmd));
    assert.deepEqual(sent, [
      ["plugin:window|toggle_maximize", { label: "main" }],
      ["plugin:window|minimize", { label: "main" }],
      ["plugin:window|close", { label: "main" }],
    ]);
    await page.close();
  });

  it("turns start with Windows on after the Welcome, and leaves it alone on the next start", async () => {
    const { page } = await freshPage(browser, () => sessionStorage.removeItem("stand-in-host"));
    await page.getByRole("button", { name: "Get started" }).click();
    await page.waitForFunction(() => window.__standIn.state.autostart === true);
    const before = (await calls(page)).filter(([cmd]) => cmd.startsWith("plugin:autostart"));
    assert.deepEqual(
      before.map(([cmd]) => cmd),
      ["plugin:autostart|is_enabled", "plugin:autostart|enable"],
    );

    await page.reload();
    await page.waitForFunction(() => window.__standIn.calls.some(({ cmd }) => cmd === "plugin:autostart|is_enabled"));
    const title = page.locator(".titlebar");
    assert.equal(await title.evaluate((el) => getComputedStyle(el).left), "232px");
    const after = (await calls(page)).filter(([cmd]) => cmd.startsWith("plugin:autostart"));
    assert.deepEqual(
      after.map(([cmd]) => cmd),
      ["plugin:autostart|is_enabled"],
    );
    await page.close();
  });
});
