// The page as a picky user meets it inside the application window (a stand-in host answers as the
// sample PC did): layout at the smallest window, focus, failures, sizes and the focus ring.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { focusRingFaults } from "./focus.mjs";
import { inWindow, standIn } from "./host.mjs";
import { layoutFaults, titleBarFaults } from "./layout.mjs";
import { openOnboarded, settled, tour } from "./tour.mjs";

const URL = process.env.E2E_URL;
if (!URL) throw new Error("E2E_URL is not set; run the suite through e2e/run.mjs");

/** Extension names as they come in the wild: long, one long word, and short with every chip. */
function longNames(records) {
  for (const key of ["topic_check.adware", "topic_check.all"]) {
    const chrome = records[key].answer.browsers.find((b) => b.browser === "chrome");
    chrome.extensions.push(
      {
        id: "long1",
        name: "Super Coupons Finder – Save Money Automatically on Every Purchase You Make",
        enabled: false,
        from_store: false,
        all_sites: true,
        by_other_program: true,
      },
      {
        id: "long2",
        name: "PDFConverterProfessionalToolbarHelperExtension",
        enabled: true,
        from_store: false,
        all_sites: false,
        by_other_program: false,
      },
      { id: "short", name: "Ad Pal", enabled: true, from_store: false, all_sites: true, by_other_program: true },
    );
  }
  // More new programs than the card names: it names three and says how many more.
  records["topic_check.all"].answer.new_apps.push(
    { name: "Microsoft Visual C++ 2015-2022 Redistributable (x64)", publisher: "Microsoft", days_ago: 2 },
    { name: "Zoom Workplace", publisher: "Zoom", days_ago: 1 },
    { name: "Steam", publisher: "Valve", days_ago: 1 },
  );
}

/** Extension names that wrap although the row has room for them on one line. */
function squeezedNames(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll(".ext-row")].flatMap((row) => {
      const name = row.querySelector(".ext-name");
      const lines = Math.round(name.getBoundingClientRect().height / parseFloat(getComputedStyle(name).lineHeight));
      name.style.whiteSpace = "nowrap";
      const natural = name.scrollWidth;
      name.style.whiteSpace = "";
      return natural <= row.clientWidth && lines > 1 ? [name.textContent] : [];
    }),
  );
}

for (const [locale, language] of [
  ["en-US", "English"],
  ["uk-UA", "Ukrainian"],
]) {
  describe(`every screen at 960 x 640 in ${language}`, () => {
    let browser;
    before(async () => {
      browser = await inWindow({ locale, patch: longNames });
    });
    after(() => browser.close());

    it("has no text out of its box or on other text, keeps names whole, and nothing under the title bar", async () => {
      const { page } = browser;
      for (const step of tour) {
        await step.reach(page, URL, { motion: false });
        await settled(page);
        assert.deepEqual(await layoutFaults(page), [], `layout of ${step.name}`);
        assert.deepEqual(await squeezedNames(page), [], `extension names on ${step.name}`);
        assert.deepEqual(await titleBarFaults(page), [], `title bar over ${step.name}`);
      }
    });
  });
}

describe("the layout check itself", () => {
  let browser;
  before(async () => {
    browser = await inWindow();
  });
  after(() => browser.close());

  it("finds text that runs out of a tile, text on text, and a button under the title bar", async () => {
    const { page } = browser;
    await openOnboarded(page, URL, { motion: false });
    await page.evaluate(() => {
      const title = document.querySelector(".tile-title");
      title.textContent = "Unbelievablylongwordthatcannotwrap";
      title.style.overflowWrap = "normal";
      const status = document.createElement("p");
      status.textContent = "Overlapping words";
      status.style.cssText = "position:absolute;top:32px;left:40px;margin:0";
      const hero = document.querySelector(".home-hero");
      hero.style.position = "relative";
      hero.append(status);
      // The main area as it was before the bar had its own strip, with a button at its top.
      document.querySelector(".main-column").style.cssText = "margin-top:0;height:100%";
      const main = document.querySelector(".main");
      const button = document.createElement("button");
      button.textContent = "Under the bar";
      main.prepend(button);
    });
    const faults = (await layoutFaults(page)).join("\n");
    assert.match(faults, /"Unbelievablylongwordthatcannotwrap" runs out of/);
    assert.match(faults, /overlaps "Overlapping words"|"Overlapping words" overlaps/);
    assert.match((await titleBarFaults(page)).join("\n"), /Under the bar<\/button> reaches under the title bar/);
  });
});

describe("focus after results and confirmations", () => {
  let browser;
  before(async () => {
    browser = await inWindow({ viewport: { width: 1120, height: 720 } });
  });
  after(() => browser.close());

  it("moves to the result's heading when a topic check, the full check or the network check finishes", async () => {
    const { page } = browser;
    await openOnboarded(page, URL, { motion: false });
    for (const [start, command, view, heading] of [
      [".tile-slow", "topic_check", ".slow-view", "Why your PC is slow"],
      [".home-check", "topic_check", ".all-view", "I found 7 things worth fixing"],
      [".tile-internet", "network_check", ".network-card", "Internet check"],
    ]) {
      await page.locator(".nav-item").first().click();
      await standIn(page, "hold", command);
      await page.locator(start).click();
      await page.locator(".step .spin").first().waitFor();
      await standIn(page, "release", command);
      await page.locator(view).waitFor();
      await page.waitForFunction(
        (text) => document.activeElement?.tagName === "H1" && document.activeElement.textContent === text,
        heading,
      );
    }
  });

  it("puts a confirmation in view with its buttons and in focus, and gives the focus back when it closes", async () => {
    const { page } = browser;
    await openOnboarded(page, URL, { motion: false });
    const inView = () =>
      page.evaluate(() => {
        const group = document.activeElement;
        if (group?.getAttribute("role") !== "group") return `focus is on ${group?.outerHTML.slice(0, 60)}`;
        const view = document.querySelector(".main").getBoundingClientRect();
        for (const el of [group, ...group.querySelectorAll("button")]) {
          const r = el.getBoundingClientRect();
          if (r.top < view.top || r.bottom > view.bottom) return `${el.textContent} is out of view`;
        }
        return "ok";
      });
    const cases = [
      [".tile-disk", ".clean-card .btn-lg", "Escape"],
      [".tile-slow", ".slow-view .info-card .btn-secondary", "Cancel"],
      [null, ".chats-row .btn", "Escape"],
      [null, ".past-row .icon-btn[aria-label^='Delete']", "Cancel"],
    ];
    for (const [tile, opener, close] of cases) {
      await page.locator(".nav-item").first().click();
      if (tile) await page.locator(tile).click();
      else if (opener.startsWith(".chats")) await page.locator(".nav-item").nth(3).click();
      else {
        await page.locator(".nav-item").nth(1).click();
        await page.locator(".chat-tools .btn").last().click();
      }
      const button = page.locator(opener).first();
      const text = (await button.getAttribute("aria-label")) ?? (await button.textContent()).trim();
      await button.focus();
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => document.activeElement?.getAttribute("role") === "group");
      await settled(page);
      assert.equal(await inView(), "ok", opener);
      if (close === "Escape") await page.keyboard.press("Escape");
      else await page.locator(".confirm").getByRole("button").last().click();
      await page.waitForFunction(() => document.activeElement?.matches("button"));
      assert.equal(
        await page.evaluate(
          () => document.activeElement.getAttribute("aria-label") ?? document.activeElement.textContent.trim(),
        ),
        text,
        `focus back on the opener of ${opener}`,
      );
    }
  });
});

describe("failures inside the window", () => {
  for (const [locale, tryAgain, back] of [
    ["en-US", "Try again", "Back"],
    ["uk-UA", "Спробувати ще раз", "Назад"],
  ]) {
    it(`stop the spinners and offer "${tryAgain}" next to "${back}" for a check, the network check and the history`, async () => {
      const browser = await inWindow({ locale });
      const { page } = browser;
      try {
        await openOnboarded(page, URL, { motion: false });
        const alertButtons = () => page.getByRole("alert").getByRole("button").allTextContents();
        const steps = () =>
          page.locator(".step").evaluateAll((rows) => rows.map((r) => r.className.replace("step step-", "")));
        for (const [start, command, after, states, shown] of [
          // The slow check's first area is the disk, its last step.
          [".tile-slow", "topic_check", 1, ["skipped", "skipped", "skipped", "ok"], ".slow-view"],
          [
            ".tile-internet",
            "network_check",
            2,
            ["ok", "ok", "skipped", "skipped", "skipped", "skipped"],
            ".network-card",
          ],
          [null, "history", 0, [], ".history-screen .change-row"],
        ]) {
          await standIn(page, "fail", command, { after });
          if (start) {
            await page.locator(".nav-item").first().click();
            await page.locator(start).click();
          } else await page.locator(".nav-item").nth(2).click();
          await page.getByRole("alert").waitFor();
          assert.deepEqual(await alertButtons(), [tryAgain, back], command);
          assert.deepEqual(await steps(), states, command);
          assert.equal(await page.locator(".spin").count(), 0, `spinners of ${command}`);
          await settled(page);
          assert.deepEqual(await layoutFaults(page), [], `layout of the failed ${command}`);
          await standIn(page, "succeed", command);
          await page.getByRole("alert").getByRole("button", { name: tryAgain }).click();
          await page.locator(shown).first().waitFor();
          assert.equal(await page.getByRole("alert").count(), 0);
        }
      } finally {
        await browser.close();
      }
    });
  }
});

describe("sizes", () => {
  let browser;
  before(async () => {
    browser = await inWindow();
  });
  after(() => browser.close());

  it("with nothing ticked the disk view claims no size, and its legend and bar say nothing is selected", async () => {
    const { page } = browser;
    await openOnboarded(page, URL, { motion: false });
    await page.locator(".tile-disk").click();
    for (const box of await page.locator(".clean-area input").all()) await box.uncheck();
    const free = page.locator(".clean-card .btn-lg");
    assert.equal((await free.textContent()).trim(), "Free");
    assert.equal(await free.isDisabled(), true);
    assert.equal(await page.locator(".disk-legend li").nth(1).textContent(), "Can be freed: nothing selected");
    assert.equal(
      await page.getByRole("img").getAttribute("aria-label"),
      "246.9 GB used, 9.1 GB free, nothing selected to free",
    );
    assert.doesNotMatch(await page.locator(".disk-view").innerText(), /\b[01] MB\b/);
    assert.equal(
      await page.locator(".disk-seg.disk-seg-freeable").evaluate((el) => el.getBoundingClientRect().width),
      0,
    );
  });
});

describe("focus ring and sidebar", () => {
  for (const theme of ["light", "dark"]) {
    it(`shows a ring of 3:1 or better on every background in the ${theme} theme`, async () => {
      const browser = await inWindow({ patch: longNames });
      const { page } = browser;
      try {
        const seen = new Set();
        for (const step of tour) {
          await step.reach(page, URL, { theme, motion: false });
          await settled(page);
          assert.deepEqual(await focusRingFaults(page, seen), [], `focus rings on ${step.name}`);
        }
        // Coloured heroes, gradient buttons, cards, confirmations, choices, switches and the title bar.
        assert.ok(seen.size >= 25, `only ${seen.size} kinds of control were tried`);
      } finally {
        await browser.close();
      }
    });
  }

  it("catches a ring that fades into the hero behind it", async () => {
    const browser = await inWindow();
    const { page } = browser;
    try {
      await openOnboarded(page, URL, { theme: "light", motion: false });
      await page.addStyleTag({ content: ".home-hero { --ring: var(--accent) }" });
      assert.match((await focusRingFaults(page)).join("\n"), /home-check.*Check my computer/);
    } finally {
      await browser.close();
    }
  });

  it("does not make a hovered sidebar item look like the current page", async () => {
    const browser = await inWindow();
    const { page } = browser;
    try {
      for (const theme of ["light", "dark"]) {
        await openOnboarded(page, URL, { theme, motion: false });
        await page.locator(".nav-item").nth(2).hover();
        await settled(page);
        const look = (i) =>
          page
            .locator(".nav-item")
            .nth(i)
            .evaluate((el) => {
              const s = getComputedStyle(el);
              return { background: s.backgroundColor, color: s.color, edge: s.boxShadow };
            });
        const [current, hovered, plain] = [await look(0), await look(2), await look(1)];
        assert.notEqual(hovered.background, current.background, theme);
        assert.notEqual(hovered.color, current.color, theme);
        assert.notEqual(hovered.edge, current.edge, theme);
        assert.notEqual(hovered.background, plain.background, `${theme}: hovering shows`);
      }
    } finally {
      await browser.close();
    }
  });
});

/** The page's scripts the browser fetched, by chunk name ("index", "en", "preview"...). */
function fetchedChunks(page) {
  const names = new Set();
  page.on("request", (request) => {
    const file = /\/assets\/([\w]+)-[\w-]+\.js$/.exec(new globalThis.URL(request.url()).pathname);
    if (file) names.add(file[1]);
  });
  return names;
}

describe("what the window fetches", () => {
  it("starts with its own language's texts alone, never the preview's data, and fetches the other language when chosen", async () => {
    const browser = await inWindow({ viewport: { width: 1120, height: 720 } });
    const { page } = browser;
    try {
      await openOnboarded(page, URL, { motion: false });
      const fetched = fetchedChunks(page);
      await page.reload();
      await page.locator(".nav-item").first().waitFor();
      assert.ok(fetched.has("index") && fetched.has("en"), [...fetched].join());
      assert.ok(!fetched.has("uk") && !fetched.has("preview"), [...fetched].join());

      await page.locator(".nav-item").nth(3).click();
      await page.getByRole("radio", { name: "Українська" }).check();
      await page.getByRole("heading", { level: 1, name: "Налаштування" }).waitFor();
      assert.ok(fetched.has("uk"));
      assert.equal(await page.evaluate(() => document.documentElement.lang), "uk");
      assert.doesNotMatch(await page.locator("body").innerText(), /\b(?:settings|nav)\.[a-z_]+/);

      fetched.clear();
      await page.reload();
      await page.getByRole("heading", { level: 1, name: "Перевірмо, чи все гаразд" }).waitFor();
      assert.ok(fetched.has("uk") && !fetched.has("en"), [...fetched].join());
    } finally {
      await browser.close();
    }
  });
});

describe("long lists", () => {
  /** A slow check that found `count` start-up apps. */
  const manyStartupApps = (count) => (records) => {
    const startup = records["topic_check.slow"].answer.startup;
    const [first] = startup;
    startup.length = 0;
    for (let i = 0; i < count; i++) startup.push({ ...first, id: `HKCU:Run:App${i}`, name: `App ${i}` });
  };

  it("let only their first rows rise; the rest appear plain", async () => {
    const browser = await inWindow({ viewport: { width: 1120, height: 720 }, patch: manyStartupApps(60) });
    const { page } = browser;
    try {
      await openOnboarded(page, URL, { motion: true });
      await page.locator(".tile-slow").click();
      await page.locator(".startup-row").nth(59).waitFor({ state: "attached" });
      const animated = await page
        .locator(".startup-row")
        .evaluateAll((rows) => rows.map((row) => getComputedStyle(row).animationName !== "none"));
      assert.deepEqual(
        animated,
        animated.map((_, i) => i < 24),
      );
    } finally {
      await browser.close();
    }
  });
});

/** How much of the form's visible part the toast covers, in CSS pixels; null when none. */
function toastOver(page, form) {
  return page.evaluate((selector) => {
    const toast = document.querySelector(".toast")?.getBoundingClientRect();
    const box = document.querySelector(selector)?.getBoundingClientRect();
    if (!toast || !box) return `missing ${toast ? selector : ".toast"}`;
    // Only what the main area shows of the form can be covered.
    const view = document.querySelector(".main").getBoundingClientRect();
    const top = Math.max(box.top, view.top);
    const bottom = Math.min(box.bottom, view.bottom);
    const x = Math.min(toast.right, box.right) - Math.max(toast.left, box.left);
    const y = Math.min(toast.bottom, bottom) - Math.max(toast.top, top);
    return x > 0 && y > 0 ? `${Math.round(x)} x ${Math.round(y)}` : null;
  }, form);
}

/** Whether the form is wholly in the main area's view as it stands, without scrolling. */
function inView(page, form) {
  return page.evaluate((selector) => {
    const box = document.querySelector(selector).getBoundingClientRect();
    const view = document.querySelector(".main").getBoundingClientRect();
    return box.top >= view.top && box.bottom <= view.bottom + 1;
  }, form);
}

/** The toast's height and how many lines its text takes. */
function toastSize(page) {
  return page.evaluate(() => {
    const toast = document.querySelector(".toast").getBoundingClientRect();
    const text = document.querySelector(".toast-text");
    const lines = Math.round(text.getBoundingClientRect().height / parseFloat(getComputedStyle(text).lineHeight));
    return { height: Math.round(toast.height), lines };
  });
}

for (const viewport of [
  { width: 960, height: 640 },
  { width: 1120, height: 720 },
]) {
  for (const locale of ["en-US", "uk-UA"]) {
    describe(`the findings toast and the check's cards at ${viewport.width} x ${viewport.height} (${locale})`, () => {
      let browser;
      before(async () => {
        browser = await inWindow({ locale, viewport, patch: longNames });
      });
      after(() => browser.close());

      // A line or two under the screen, what it found one click away: the ask box stays in view.
      for (const [tone, findings] of [
        ["warn", true],
        ["ok", false],
      ])
        it(`keeps the ${tone} toast to a line or two, off the ask box and its Send button, which stay in view`, async () => {
          const page = await browser.context.newPage();
          await page.clock.install();
          await openOnboarded(page, URL, { motion: false, autoCheck: true });
          if (!findings)
            await page.evaluate(() =>
              window.__standIn.on("topic_check", () => ({ findings: [], fine: ["disk"], defender_scan: false })),
            );
          await page.clock.runFor(6000);
          await page.locator(`.toast-${tone}`).waitFor();
          for (const [screen, form] of [
            [0, ".home-ask"],
            [1, ".ask-box"],
          ]) {
            await page.locator(".nav-item").nth(screen).click();
            await page.locator(form).waitFor();
            await settled(page);
            const size = await toastSize(page);
            assert.ok(size.lines <= 2, `the toast's text takes ${size.lines} lines, ${size.height} px`);
            assert.equal(await toastOver(page, form), null, `the toast over ${form}`);
            assert.ok(await inView(page, form), `${form} in view above the toast`);
            assert.deepEqual(await layoutFaults(page), [], `layout with the toast under ${form}`);
          }
          if (findings) {
            // What it found opens under the title, and still covers nothing.
            await page.locator(".toast-toggle").click();
            await page.locator(".toast-details li").first().waitFor();
            assert.equal(await toastOver(page, ".ask-box"), null, "the open toast over the ask box");
            assert.deepEqual(await layoutFaults(page), [], "layout with the toast open");
          }
          await page.close();
        });

      it("stacks the new programs' buttons under a narrow text, lines Check again up and keeps chips on one line", async () => {
        const { page } = browser;
        await openOnboarded(page, URL, { motion: false });
        await page.locator(".home-check").click();
        await page.locator(".all-view").waitFor();
        await settled(page);
        const card = await page.evaluate(() => {
          const text = document.querySelector(".new-apps-card .info-card-text").getBoundingClientRect();
          const actions = document.querySelector(".new-apps-card .info-card-actions").getBoundingClientRect();
          return { width: text.width, stacked: actions.top >= text.bottom - 1 };
        });
        assert.ok(
          card.stacked || card.width >= 420,
          `the text column is ${Math.round(card.width)} px beside the buttons`,
        );
        assert.match(
          await page.locator(".new-apps-card h2").innerText(),
          locale === "uk-UA"
            ? /: Search Deals Pro, PDF Converter Free, Microsoft .* та\u00a0ще\u00a02$/
            : /: Search Deals Pro, PDF Converter Free, Microsoft .* and 2 more$/,
        );
        const edges = await page.evaluate(() => {
          const again = document.querySelector(".all-view .again");
          const words = document.createRange();
          words.selectNodeContents(again);
          const card = again.parentElement.querySelector(".card").getBoundingClientRect();
          return { words: words.getBoundingClientRect().left, cards: card.left };
        });
        assert.ok(
          Math.abs(edges.words - edges.cards) <= 1,
          `Check again at ${edges.words}, the cards at ${edges.cards}`,
        );
        const wrapped = await page.evaluate(() =>
          [...document.querySelectorAll(".ext-row .chips")].flatMap((chips) => {
            const tops = new Set([...chips.children].map((chip) => Math.round(chip.getBoundingClientRect().top)));
            return tops.size > 1 ? [chips.closest(".ext-row").textContent] : [];
          }),
        );
        assert.deepEqual(wrapped, [], "extension chips on more than one line");
        assert.deepEqual(await layoutFaults(page), [], "layout of the full check");
      });
    });
  }
}
