import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { distDir, launchBrowser } from "./harness.mjs";

const URL = process.env.E2E_URL;
if (!URL) throw new Error("E2E_URL is not set; run the suite through e2e/run.mjs");

// A dictionary key always starts with one of its groups; sample host names such as
// "search.bestfinder.example" are data, not keys.
const RAW_KEY =
  /\b(?:app|nav|window|home|welcome|scan|topic|results|finding|defender|done|history|recipe|action|network|auto|assistant|settings|feedback)\.[a-z_]+/;

async function assertNoRawKeys(page, where) {
  const texts = await page.evaluate(() => [
    document.body.innerText,
    ...[...document.querySelectorAll("[aria-label],[title]")].flatMap((el) => [
      el.getAttribute("aria-label") ?? "",
      el.getAttribute("title") ?? "",
    ]),
  ]);
  for (const text of texts) assert.doesNotMatch(text, RAW_KEY, `raw key on ${where}: ${JSON.stringify(text)}`);
}

/**
 * A page past the Welcome. The automatic check stays off unless asked for, so its toast cannot
 * cover a button mid-flow; `clock` fakes the page's timers from the start.
 */
async function onboardedPage(browser, { clock = false, autoCheck = false } = {}) {
  const page = await browser.context.newPage();
  page.setDefaultTimeout(5000);
  if (clock) await page.clock.install();
  await page.goto(URL);
  await page.evaluate((on) => {
    localStorage.clear();
    localStorage.setItem("qvr.prefs", JSON.stringify({ state: { autoCheck: on }, version: 0 }));
  }, autoCheck);
  await page.reload();
  await page.getByRole("button", { name: /Get started|Почати/ }).click();
  await page.getByRole("navigation").waitFor();
  return page;
}

const h1 = (page, name) => page.getByRole("heading", { level: 1, name });

describe("built page", () => {
  it("ships the notification client as its own chunk, loaded from the main script", () => {
    const html = fs.readFileSync(path.join(distDir, "index.html"), "utf8");
    const main = path.basename(/src="\/assets\/(index-[\w-]+\.js)"/.exec(html)?.[1] ?? "");
    const assets = fs.readdirSync(path.join(distDir, "assets"));
    const chunk = assets.find((a) => /^notification-[\w-]+\.js$/.test(a));
    assert.ok(chunk, "notification chunk");
    const mainText = fs.readFileSync(path.join(distDir, "assets", main), "utf8");
    assert.ok(mainText.includes(`./${chunk}`), "the main script loads the chunk on demand");
    assert.doesNotMatch(html, /notification-/, "not preloaded by the entry document");
  });
});

describe("check screens in English (preview mode)", () => {
  let browser;
  before(async () => {
    browser = await launchBrowser({ locale: "en-US" });
  });
  after(() => browser.close());

  it("checks what slows the PC, switches startup apps off, and undoes that in History", async () => {
    const page = await onboardedPage(browser);
    await page.getByText("Not checked yet").waitFor();
    await page.getByRole("button", { name: /My PC is slow/ }).click();
    await h1(page, "Looking at what slows your PC").waitFor();
    assert.equal(
      await page.evaluate(() => document.activeElement?.textContent),
      "Looking at what slows your PC",
      "the new screen's heading has the focus",
    );
    await h1(page, "Why your PC is slow").waitFor();
    await page.getByText("Sample data, not your computer. The real check runs on Windows.").waitFor();
    await assertNoRawKeys(page, "slow view");

    await page.getByRole("switch", { name: "Start Steam with Windows" }).click();
    await page.getByRole("button", { name: "Turn off 4 apps at start" }).click();
    await h1(page, "Done, everything is fixed").waitFor();
    await page.getByText("Turned off auto-start for 4 apps").waitFor();
    await page.getByText("Spotify, Discord, Microsoft Teams, Epic Games Launcher").waitFor();
    await page.getByText(/restore point from before these changes/).waitFor();
    await assertNoRawKeys(page, "done");

    await page.getByRole("button", { name: "Done", exact: true }).click();
    await h1(page, "Let's check if everything is OK").waitFor();
    await page.getByRole("navigation").getByRole("button", { name: "History" }).click();
    await h1(page, "History of changes").waitFor();
    const row = page.locator(".change-row", { hasText: "Turned off apps that start with Windows" });
    await row.getByRole("button", { name: "Undo" }).click();
    await row.getByText("Undone").waitFor();
    assert.equal(await row.getByRole("button").count(), 0);
    await assertNoRawKeys(page, "history");
    await page.close();
  });

  it("runs the full check, which becomes the home screen's last check", async () => {
    const page = await onboardedPage(browser);
    await page.getByRole("button", { name: "Check my computer" }).click();
    await h1(page, "I found 5 things worth fixing").waitFor();
    for (const region of ["Disk", "Speed", "Safety and ads"])
      await page.getByRole("region", { name: region }).waitFor();
    await page.getByText("Everything else is fine: virus protection.").waitFor();
    await assertNoRawKeys(page, "full check");
    await page.getByRole("button", { name: "Yes, they're mine" }).click();
    await page.getByText("Got it. I won't mention it again.").waitFor();
    await page.getByRole("button", { name: "Back" }).click();
    await page.getByText(/^Checked at \d\d:\d\d [AP]M: 5 things worth a look$/).waitFor();
    const known = await page.evaluate(() => JSON.parse(localStorage.getItem("qvr.prefs")).state.knownApps);
    assert.deepEqual(known, ["PC Optimizer Pro", "Zoom"]);
    await page.close();
  });

  it("checks the internet and names the problem with its steps", async () => {
    const page = await onboardedPage(browser);
    await page.getByRole("button", { name: /No internet/ }).click();
    await h1(page, "Internet check").waitFor();
    await page.getByRole("heading", { level: 2, name: "Your router doesn't answer" }).waitFor();
    assert.deepEqual(await page.locator(".network-steps li").allTextContents(), [
      "Turn the router off, wait 30 seconds, and turn it on.",
      "Wait 2 minutes until its lights stop blinking.",
      "Press “Check again”.",
    ]);
    assert.deepEqual(await page.locator(".step-state").allTextContents(), [
      "OK",
      "OK",
      "OK",
      "Problem",
      "Problem",
      "Problem",
    ]);
    await assertNoRawKeys(page, "network");
    await page.locator(".network-card").getByRole("button", { name: "Check again" }).click();
    await h1(page, "Internet check").waitFor();
    await page.close();
  });

  it("checks by itself 4 s after the Welcome and opens its result from the toast", async () => {
    const page = await onboardedPage(browser, { clock: true, autoCheck: true });
    await page.clock.runFor(3900);
    assert.equal(await page.getByRole("status").count(), 0);
    await page.clock.runFor(100 + 6 * 260);
    const toast = page.getByRole("status");
    // What it found is one click away, under the toast's title.
    await toast.getByRole("button", { name: "The check found 5 things worth a look" }).click();
    assert.deepEqual(await toast.getByRole("listitem").allTextContents(), [
      "Your disk C is almost full",
      "Too many apps open when your PC starts",
      "Your computer needs a restart",
      "and 2 more",
    ]);
    await page.getByText(/^Checked at .*: 5 things worth a look$/).waitFor();
    await assertNoRawKeys(page, "toast");
    await toast.getByRole("button", { name: "Take a look" }).click();
    await h1(page, "I found 5 things worth fixing").waitFor();
    assert.equal(await page.getByRole("progressbar").count(), 0, "no progress phase for a preset result");
    assert.equal(await page.getByRole("status").count(), 0);
    await page.close();
  });
});

describe("check screens in Ukrainian (preview mode)", () => {
  let browser;
  before(async () => {
    browser = await launchBrowser({ locale: "uk-UA" });
  });
  after(() => browser.close());

  it("frees disk space and lists it in History as not undoable, all in Ukrainian", async () => {
    const page = await onboardedPage(browser);
    await page.getByRole("button", { name: /Бракує місця/ }).click();
    await h1(page, "Місце на диску C").waitFor();
    await assertNoRawKeys(page, "disk view");
    await page.getByRole("button", { name: "Звільнити 1,4 ГБ" }).click();
    await page
      .getByRole("group")
      .filter({ hasText: /назавжди/ })
      .waitFor();
    await assertNoRawKeys(page, "clean-up confirmation");
    await page.getByRole("button", { name: /Так, видалити/ }).click();
    await h1(page, "Готово, усе виправлено").waitFor();
    await page.getByText("Звільнено 1,4 ГБ").first().waitFor();
    assert.equal(await page.getByRole("button", { name: "Відкотити" }).count(), 0);
    await assertNoRawKeys(page, "done");

    await page.getByRole("navigation").getByRole("button", { name: "Історія" }).click();
    await h1(page, "Історія змін").waitFor();
    await page
      .locator(".change-row")
      .first()
      .getByText(/1,4 ГБ/)
      .waitFor();
    assert.equal(await page.locator(".change-row").getByRole("button").count(), 0);
    await assertNoRawKeys(page, "history");
    await page.close();
  });

  it("shows the adware check, the internet check and the toast with no raw key", async () => {
    const page = await onboardedPage(browser, { clock: true, autoCheck: true });
    await page.getByRole("button", { name: /Дивні програми/ }).click();
    await page.clock.runFor(2 * 260);
    await page.locator(".adware-view").waitFor();
    await assertNoRawKeys(page, "adware view");
    await page.getByRole("button", { name: "Назад" }).click();
    await page.getByRole("button", { name: /Немає інтернету/ }).click();
    await page.locator(".network-card").waitFor();
    await assertNoRawKeys(page, "network");
    await page.clock.runFor(4000 + 6 * 260);
    await page.getByRole("status").locator(".toast-toggle").click();
    await page.getByRole("status").getByRole("listitem").first().waitFor();
    await assertNoRawKeys(page, "toast");
    await page.close();
  });
});
