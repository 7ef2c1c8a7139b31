// The page keeps a keyboard user's place and tells the truth inside the application window (a
// stand-in host answers as the sample PC did): where the focus goes after each action, failures
// in view, what History says of a fix that did not work, and the success mark in the dark.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { inWindow, standIn } from "./host.mjs";
import { layoutFaults } from "./layout.mjs";
import { openOnboarded, settled } from "./tour.mjs";

const URL = process.env.E2E_URL;
if (!URL) throw new Error("E2E_URL is not set; run the suite through e2e/run.mjs");

/** What has the focus: its tag, class and text, or "body". */
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return "body";
    return `${el.tagName.toLowerCase()}.${el.className} ${el.textContent.trim().replace(/\s+/g, " ")}`;
  });

/** Presses a button as a keyboard user does: Tab lands on it, Enter presses it. */
async function pressWithKeyboard(button) {
  await button.focus();
  await button.press("Enter");
}

/** Whether the focused element is wholly inside the main area's visible part. */
const focusInView = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    const view = document.querySelector(".main").getBoundingClientRect();
    const r = el.getBoundingClientRect();
    return r.top >= view.top && r.bottom <= view.bottom;
  });

describe("keyboard focus after each action", () => {
  let browser;
  before(async () => {
    browser = await inWindow();
  });
  after(() => browser.close());

  it("lands on the home screen's heading after Get started, with the window's buttons no tab stops", async () => {
    const { page } = browser;
    await page.goto(URL);
    await page.evaluate(() => {
      localStorage.clear();
      localStorage.setItem("qvr.prefs", JSON.stringify({ state: { autoCheck: false, motion: false }, version: 0 }));
    });
    await page.reload();
    await page.locator(".titlebar-btn").first().waitFor();
    // The first Tab goes to the Welcome's content, not to the window's own buttons.
    await page.keyboard.press("Tab");
    assert.match(await focused(page), /^input\./);
    assert.ok(await page.evaluate(() => document.querySelector(".welcome").contains(document.activeElement)));
    assert.deepEqual(
      await page.locator(".titlebar-btn").evaluateAll((buttons) => buttons.map((b) => b.tabIndex)),
      [-1, -1, -1],
    );

    await pressWithKeyboard(page.getByRole("button", { name: "Get started" }));
    await page.getByRole("navigation").waitFor();
    assert.equal(await focused(page), "h1. Let's check if everything is OK");
    // From there the page's own controls follow, never the title bar's.
    for (let stop = 0; stop < 12; stop++) {
      await page.keyboard.press("Tab");
      assert.doesNotMatch(await focused(page), /titlebar/);
    }
  });

  it("stays on the row after Undo on the Done screen and in History", async () => {
    const { page } = browser;
    await openOnboarded(page, URL, { motion: false });
    await page.locator(".tile-slow").click();
    await page.locator(".startup-card .btn-lg").click();
    const row = page.locator(".done-screen .change-row").first();
    await pressWithKeyboard(row.getByRole("button", { name: "Undo" }));
    await row.getByText("Undone. Everything is back as it was.").waitFor();
    assert.match(await focused(page), /^div\.change-row change-undone Turned off auto-start for \d+ apps/);

    await page.locator(".nav-item").nth(2).click();
    const proxy = page.locator(".history-screen .change-row", { hasText: "Turned off the proxy" });
    await pressWithKeyboard(proxy.getByRole("button", { name: "Undo" }));
    await proxy.locator(".chip", { hasText: "Undone" }).waitFor();
    assert.match(await focused(page), /^div\.change-row change-undone Turned off the proxy.*Undone$/);
  });
});

describe("failures where the user is looking", () => {
  for (const [locale, heading, error] of [
    ["en-US", "I couldn't finish looking at what slows your PC", "Something went wrong. Nothing was changed."],
    ["uk-UA", "Не вдалося до кінця з'ясувати, що сповільнює комп'ютер", "Щось пішло не так. Нічого не змінено."],
  ]) {
    it(`puts a failed startup fix in view and in focus at 960 x 640, and heads a stopped check as such (${locale})`, async () => {
      const browser = await inWindow({ locale });
      const { page } = browser;
      try {
        await openOnboarded(page, URL, { motion: false });
        await page.locator(".tile-slow").click();
        await page.locator(".slow-view").waitFor();
        await standIn(page, "fail", "apply_fixes");
        await pressWithKeyboard(page.locator(".startup-card .btn-lg"));
        await page.getByRole("alert").waitFor();
        await settled(page);
        assert.equal(await page.getByRole("alert").textContent(), error);
        assert.match(await focused(page), /^div\.notice notice-warn /);
        assert.ok(await focusInView(page), "the failure is scrolled into view");

        await standIn(page, "fail", "topic_check", { after: 1 });
        await page.locator(".slow-view .again").click();
        await page.getByRole("alert").getByRole("button").first().waitFor();
        assert.equal(await page.locator("h1").textContent(), heading);
        assert.match(await focused(page), /^div\.notice notice-warn /);
        assert.ok(await focusInView(page), "the stopped check's notice is in view");
      } finally {
        await browser.close();
      }
    });
  }
});

describe("History says what happened", () => {
  for (const [locale, failedTitle, didNotWork] of [
    ["en-US", "Couldn't turn off auto-start", "Didn't work"],
    ["uk-UA", "Не вдалося прибрати програми з автозавантаження", "Помилка"],
  ]) {
    it(`heads a failed fix by what failed, not by what it would have done (${locale})`, async () => {
      const browser = await inWindow({
        locale,
        patch: (records) => {
          records.history = records["history.after_failure"];
        },
      });
      const { page } = browser;
      try {
        await openOnboarded(page, URL, { motion: false });
        await page.locator(".nav-item").nth(2).click();
        const failed = page.locator(".history-screen .change-row.change-failed");
        await failed.waitFor();
        assert.equal(await failed.locator(".change-title").textContent(), failedTitle);
        assert.equal(await failed.locator(".chip").textContent(), didNotWork);
      } finally {
        await browser.close();
      }
    });
  }
});

describe("the internet check tells a fix kept from running", () => {
  for (const [locale, fix, told, undoEarlier, cleared] of [
    [
      "en-US",
      "Turn off the proxy",
      "An earlier change of this kind couldn't be put back yet, so nothing was changed. Undo that change, then try again.",
      "Undo earlier change",
      "The earlier change is undone. You can try this fix again now.",
    ],
    [
      "uk-UA",
      "Вимкнути проксі",
      "Попередню подібну зміну поки не вийшло відкотити, тож нічого не змінено. Відкотіть її, а потім спробуйте ще раз.",
      "Відкотити попередню зміну",
      "Попередню зміну відкочено. Тепер це виправлення можна спробувати ще раз.",
    ],
  ]) {
    it(`offers the earlier change's Undo in view at 960 x 640, not the same fix again (${locale})`, async () => {
      const browser = await inWindow({
        locale,
        patch: (records) => {
          // The proxy fix finds an earlier proxy change of the journal's still on the PC.
          const [fixed] = records["apply_fixes.clear_proxy"].answer.outcomes;
          records["apply_fixes.clear_proxy"].answer.outcomes = [
            {
              ...fixed,
              entry_id: null,
              ok: false,
              changed: [],
              undoable: false,
              blocked_by: 2,
              blocked_undoable: true,
            },
          ];
        },
      });
      const { page } = browser;
      try {
        await openOnboarded(page, URL, { motion: false });
        await page.locator(".tile-internet").click();
        await page.getByRole("button", { name: fix }).click();
        const row = page.locator(".network-outcome .change-row");
        await row.waitFor();
        await page.locator(".network-card").waitFor();
        await settled(page);
        assert.ok((await row.textContent()).includes(told), await row.textContent());
        const undo = row.getByRole("button", { name: undoEarlier });
        assert.ok(await undo.isVisible());
        assert.equal(await page.getByRole("button", { name: fix }).count(), 0, "the fix would only be kept again");
        assert.deepEqual(await layoutFaults(page), []);

        await undo.focus();
        await undo.press("Enter");
        await page.getByText(cleared).waitFor();
        const undone = await page.evaluate(() =>
          window.__standIn.calls.filter((c) => c.cmd === "undo_fix").map((c) => c.args),
        );
        assert.deepEqual(undone, [{ id: 2 }]);
        assert.ok(await page.getByRole("button", { name: fix }).isVisible(), "the fix is offered again");
        assert.match(await focused(page), /^div\.change-row change-failed /);
        assert.ok(await focusInView(page), "the row keeps the focus in view");
        assert.deepEqual(await layoutFaults(page), []);
      } finally {
        await browser.close();
      }
    });
  }
});

describe("labels at 960 x 640", () => {
  for (const locale of ["en-US", "uk-UA"]) {
    it(`keep the new-programs card's buttons and every extension chip on one line, text beside them unsqueezed (${locale})`, async () => {
      const browser = await inWindow({ locale });
      const { page } = browser;
      try {
        await openOnboarded(page, URL, { motion: false });
        await page.locator(".home-check").click();
        await page.locator(".all-view").waitFor();
        await settled(page);
        const faults = await page.evaluate(() => {
          const lines = (el) => {
            const range = document.createRange();
            range.selectNodeContents(el);
            return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
          };
          const card = document.querySelector(".lucide-package-plus").closest(".info-card");
          const labels = [...card.querySelectorAll(".btn"), ...document.querySelectorAll(".ext-row .chip")];
          const out = labels.filter((el) => lines(el) > 1).map((el) => `"${el.textContent}" wraps`);
          const text = card.querySelector(".info-card-text").getBoundingClientRect().width;
          if (text < card.getBoundingClientRect().width / 2) out.push(`the card's text is squeezed to ${text}px`);
          return out;
        });
        assert.deepEqual(faults, []);
      } finally {
        await browser.close();
      }
    });
  }
});

describe("the success mark", () => {
  it("reaches 3:1 between its check and its circle in both themes", async () => {
    const browser = await inWindow();
    const { page } = browser;
    try {
      for (const theme of ["light", "dark"]) {
        await openOnboarded(page, URL, { theme, motion: false });
        await page.locator(".tile-slow").click();
        await page.locator(".startup-card .btn-lg").click();
        await page.locator(".success-mark").waitFor();
        const contrast = await page.evaluate(() => {
          const rgb = (color) =>
            color
              .match(/\d+(\.\d+)?/g)
              .slice(0, 3)
              .map(Number);
          const luminance = (color) => {
            const [r, g, b] = rgb(color).map((v) => {
              const c = v / 255;
              return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
            });
            return 0.2126 * r + 0.7152 * g + 0.0722 * b;
          };
          const circle = luminance(getComputedStyle(document.querySelector(".success-circle")).fill);
          const check = luminance(getComputedStyle(document.querySelector(".success-check")).stroke);
          return (Math.max(circle, check) + 0.05) / (Math.min(circle, check) + 0.05);
        });
        assert.ok(contrast >= 3, `${theme}: ${contrast.toFixed(2)}:1`);
      }
    } finally {
      await browser.close();
    }
  });
});
