// A walk through every screen of the page in either language, for checks that must hold on all of
// them (layout) and for looking at them (screenshots). Steps find their way by role and class, not
// by text, so one walk serves both languages.

const nav = (page, index) => page.locator(".nav-item").nth(index).click();
const home = (page) => nav(page, 0);

/** Waits until the page's entry animations (risings, growing bars, pop-ins) have ended. */
export async function settled(page) {
  await page.waitForFunction(() =>
    document
      .getAnimations()
      .every((a) => a.playState !== "running" || a.effect?.getComputedTiming().iterations === Infinity),
  );
}

/** Two saved conversations, one with a title as long as titles get. */
export const savedChats = [
  {
    id: "c1",
    title: "My laptop gets really slow every afternoon and the fan is loud, what can I do about…",
    at: Date.UTC(2025, 2, 14, 9, 30),
    msgs: [{ from: "user", text: "My laptop gets really slow every afternoon and the fan is loud" }],
  },
  { id: "c2", title: "Printer", at: Date.UTC(2025, 2, 12, 17, 5), msgs: [{ from: "user", text: "Printer" }] },
];

/**
 * Opens a page past the Welcome with the given preferences (the automatic check off by default)
 * and the saved conversations given.
 */
export async function openOnboarded(page, url, prefs = {}, chats = savedChats) {
  await page.goto(url);
  await page.evaluate(
    ([state, saved]) => {
      localStorage.clear();
      localStorage.setItem(
        "qvr.prefs",
        JSON.stringify({ state: { onboarded: true, autoCheck: false, ...state }, version: 0 }),
      );
      localStorage.setItem("qvr.chats", JSON.stringify({ state: { chats: saved }, version: 1 }));
    },
    [prefs, chats],
  );
  await page.reload();
  await page.locator(".nav-item").first().waitFor();
}

/**
 * The screens in order, each reached from the previous state. `name` says what is shown;
 * `reach` gets there and waits until it is shown.
 */
export const tour = [
  {
    name: "welcome",
    async reach(page, url, prefs) {
      await page.goto(url);
      await page.evaluate((state) => {
        localStorage.clear();
        localStorage.setItem("qvr.prefs", JSON.stringify({ state, version: 0 }));
      }, prefs);
      await page.reload();
      await page.locator(".welcome h1").waitFor();
    },
  },
  {
    name: "home",
    async reach(page, url, prefs) {
      await openOnboarded(page, url, prefs);
      await page.locator(".home h1").waitFor();
    },
  },
  {
    name: "slow",
    async reach(page) {
      await page.locator(".tile-slow").click();
      await page.locator(".slow-view").waitFor();
    },
  },
  {
    name: "slow-restart-confirm",
    async reach(page) {
      await page.locator(".slow-view .info-card .btn-secondary").first().click();
      await page.locator(".slow-view .confirm").waitFor();
    },
  },
  {
    name: "disk",
    async reach(page) {
      await home(page);
      await page.locator(".tile-disk").click();
      await page.locator(".disk-view").waitFor();
    },
  },
  {
    name: "disk-confirm",
    async reach(page) {
      await page.locator(".clean-card .btn-lg").click();
      await page.locator(".clean-card .confirm").waitFor();
    },
  },
  {
    name: "disk-unticked",
    async reach(page) {
      await page.locator(".clean-card .confirm .btn-secondary").click();
      for (const box of await page.locator(".clean-area input").all()) await box.uncheck();
    },
  },
  {
    name: "adware",
    async reach(page) {
      await home(page);
      await page.locator(".tile-adware").click();
      await page.locator(".adware-view").waitFor();
    },
  },
  {
    name: "all",
    async reach(page) {
      await home(page);
      await page.locator(".home-check").click();
      await page.locator(".all-view").waitFor();
    },
  },
  {
    name: "done",
    async reach(page) {
      await home(page);
      await page.locator(".tile-slow").click();
      await page.locator(".startup-card .btn-lg").click();
      await page.locator(".done-screen").waitFor();
    },
  },
  {
    name: "history",
    async reach(page) {
      await nav(page, 2);
      await page.locator(".history-screen .change-row").first().waitFor();
    },
  },
  {
    name: "network",
    async reach(page) {
      await home(page);
      await page.locator(".tile-internet").click();
      await page.locator(".network-card").waitFor();
    },
  },
  {
    name: "assistant",
    async reach(page) {
      await nav(page, 1);
      await page.locator(".assistant-screen").waitFor();
    },
  },
  {
    name: "assistant-past",
    async reach(page) {
      await page.locator(".chat-tools .btn").last().click();
      await page.locator(".past-row").first().waitFor();
    },
  },
  {
    name: "assistant-past-confirm",
    async reach(page) {
      await page.locator(".past-row .icon-btn").last().click();
      await page.locator(".past-confirm").waitFor();
    },
  },
  {
    name: "settings",
    async reach(page) {
      await nav(page, 3);
      await page.locator(".settings-screen").waitFor();
    },
  },
  {
    name: "settings-confirm",
    async reach(page) {
      await page.locator(".chats-row .btn").click();
      await page.locator(".privacy .confirm").waitFor();
    },
  },
];
