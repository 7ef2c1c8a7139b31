// The assistant and settings in preview mode, against the local stand-in of the maker's server.
// The page is built once more with the stand-in's address as its server API base address.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { launchBrowser, uiDir } from "./harness.mjs";
import { useStandInHost } from "./host.mjs";
import { layoutFaults, titleBarFaults } from "./layout.mjs";
import { settled } from "./tour.mjs";
import { startAssistantServer } from "../../../../tools/assistant-server/server.mjs";

const KEY_LIKE = /\b[a-z_]+\.[a-z_]+(\.[a-z_]+)*\b/;

let server;
let page0Url;
let preview;
let outDir;

before(async () => {
  server = await startAssistantServer();
  outDir = fs.mkdtempSync(path.join(os.tmpdir(), "tovrin-e2e-assistant-"));
  const { build, preview: startPreview } = await import("vite");
  const saved = process.env.VITE_TOVRIN_API_BASE;
  // A trailing slash, as a build setting may well have; the client removes it.
  process.env.VITE_TOVRIN_API_BASE = `${server.url}/`;
  try {
    await build({ root: uiDir, logLevel: "warn", build: { outDir, emptyOutDir: true } });
  } finally {
    if (saved === undefined) delete process.env.VITE_TOVRIN_API_BASE;
    else process.env.VITE_TOVRIN_API_BASE = saved;
  }
  preview = await startPreview({
    root: uiDir,
    logLevel: "silent",
    build: { outDir },
    preview: { host: "127.0.0.1", port: 0, strictPort: false, open: false },
  });
  page0Url = `http://127.0.0.1:${preview.httpServer.address().port}/`;
});

after(async () => {
  await preview?.close();
  await server?.close();
  if (outDir) fs.rmSync(outDir, { recursive: true, force: true });
});

/**
 * Every text the page itself shows or announces. What the user typed (their bubbles, past
 * conversation titles and the labels built from them) may look like anything and is left out.
 */
async function pageTexts(page) {
  return page.evaluate(() => {
    const own = (el) => !el.closest(".bubble-user, .past-row, textarea");
    const texts = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    while (walker.nextNode()) if (own(walker.currentNode.parentElement)) texts.push(walker.currentNode.data);
    for (const el of document.querySelectorAll("[aria-label],[title],[placeholder]"))
      if (own(el)) texts.push(...["aria-label", "title", "placeholder"].map((a) => el.getAttribute(a) ?? ""));
    return texts;
  });
}

async function assertNoRawKeys(page, where) {
  for (const text of await pageTexts(page)) assert.doesNotMatch(text, KEY_LIKE, `raw key on ${where}: ${text}`);
}

async function onboardedPage(browser, prefs = {}) {
  const page = await browser.context.newPage();
  page.setDefaultTimeout(5000);
  await page.goto(page0Url);
  await page.evaluate((state) => {
    localStorage.clear();
    localStorage.setItem("qvr.prefs", JSON.stringify({ state: { onboarded: true, ...state }, version: 0 }));
  }, prefs);
  await page.reload();
  return page;
}

const nav = (page, name) => page.getByRole("navigation").getByRole("button", { name }).click();

async function ask(page, label, text) {
  const box = page.getByRole("textbox", { name: label });
  await box.fill(text);
  await box.press("Enter");
}

describe("assistant and settings in English", () => {
  let browser;
  before(async () => {
    browser = await launchBrowser({ locale: "en-US" });
  });
  after(() => browser.close());

  it("sends a redacted question and shows the reply, whose fix card applies and ends on the done screen", async () => {
    server.reset();
    const page = await onboardedPage(browser);
    await nav(page, "Assistant");
    await page.getByRole("heading", { level: 1, name: "Assistant" }).waitFor();
    await assertNoRawKeys(page, "empty assistant");

    const question = "Websites don't open. My notes C:\\Users\\Ann Lee\\Desktop\\plan 2.txt, mail ann@example.com";
    await ask(page, "Your message", question);
    await page.getByText("Some websites may not open because the computer remembers old addresses").waitFor();
    assert.equal(await page.locator(".bubble-user").innerText(), question);

    const [sent] = server.chatRequests();
    assert.equal(sent.locale, "en");
    assert.equal(sent.message, "Websites don't open. My notes [folder], mail [email]");
    assert.deepEqual(sent.history, []);
    assert.equal(sent.diagnostics.checked, true);
    assert.deepEqual(
      sent.catalog.map((c) => c.recipe_id),
      ["flush_dns", "clear_proxy", "disable_startup_items", "free_disk_space"],
    );

    const log = page.getByRole("log", { name: "Conversation with the assistant" });
    await log.getByRole("button", { name: "What changes?" }).click();
    await log.getByText("DNS cache").waitFor();
    for (const name of ["Open network settings", "Open the Speedtest website", "What else can I try?", "It helped"])
      await log.getByRole("button", { name }).waitFor();
    await assertNoRawKeys(page, "reply");

    // A quick reply sends the conversation so far as history.
    await log.getByRole("button", { name: "What else can I try?" }).click();
    await page.waitForFunction(() => document.querySelectorAll(".bubble-user").length === 2);
    await page.locator(".reply-group").nth(1).getByRole("button", { name: "Do it" }).waitFor();
    assert.deepEqual(
      server.chatRequests()[1].history.map((turn) => turn.role),
      ["user", "assistant"],
    );

    await page.locator(".reply-group").nth(1).getByRole("button", { name: "Do it" }).click();
    await page.getByRole("heading", { level: 1, name: "Assistant" }).waitFor({ state: "detached" });
    assert.equal(await page.locator('nav [aria-current="page"]').count(), 0);

    // The conversation is kept on this computer.
    await page.reload();
    await nav(page, "Assistant");
    await page.getByRole("button", { name: "Past conversations (1)" }).click();
    const title = await page.locator(".past-title").innerText();
    assert.equal(title, `${question.slice(0, 59)}…`);
    await page.close();
  });

  it("sends nothing personal: the bytes the server received for a chat with history and summary, and feedback", async () => {
    server.reset();
    const page = await onboardedPage(browser);
    await nav(page, "Assistant");
    const nbsp = "\u00a0";
    const thin = "\u2009";
    const first =
      "My files in C:\\Users\\Olena Petrenko\\Documents\\Податки 2024.xlsx vanished. " +
      "Mail olena.petrenko@укрнет.укр, PC DESKTOP-7F3K2LQ at fe80::1c2a:3bff:fe4d:5e6f%12, MAC 3C-52-82-1A-2B-3C, " +
      `key VK7JG-NPHTM-C97JM-9MPGT-3V66T, card 4111${nbsp}1111${nbsp}1111${nbsp}1111, phone +380${thin}50${thin}123${thin}45${thin}67`;
    await ask(page, "Your message", first);
    await page.locator(".reply-group").first().waitFor();
    // A later message that names the user on its own, in Ukrainian.
    const second = "Олена знову: роутер 192.168.1.23 недоступний, мій тел. 067 765 43 21, адреса тарас＠gmail.com";
    await ask(page, "Your message", second);
    await page.locator(".reply-group").nth(1).waitFor();
    assert.equal(await page.locator(".bubble-user").first().innerText(), first);

    await nav(page, "Settings");
    const note =
      "Olena Petrenko here. My notes /Users/olena/Desktop/plan.txt, write to olena.p@example.com or call 050-123-45-67.";
    await page.getByRole("textbox", { name: "What worked, what didn't, what was confusing?" }).fill(note);
    await page.getByRole("button", { name: "Send feedback" }).click();
    await page.getByText("Thank you! We got your note.").waitFor();

    const secrets = [
      "Olena",
      "Олена",
      "Petrenko",
      "Петренко",
      "Податки",
      "укрнет",
      "7F3K2LQ",
      "fe80",
      "5e6f",
      "3C-52",
      "1A-2B",
      "VK7JG",
      "3V66T",
      "4111",
      "192.168",
      "тарас",
      "olena.p",
      "plan.txt",
    ];
    const digitSecrets = ["4111111111111111", "380501234567", "0677654321", "0501234567"];
    assert.deepEqual(
      server.requests.map((r) => r.path),
      ["/v1/chat", "/v1/chat", "/v1/feedback"],
    );
    for (const { path: where, raw, body } of server.requests) {
      // The bytes as they arrived, and the same decoded, in case an escape hid a letter.
      for (const text of [raw, JSON.stringify(body)]) {
        for (const secret of secrets)
          assert.ok(!text.toLowerCase().includes(secret.toLowerCase()), `${where} sent ${secret}`);
        const digits = text.replace(/[^0-9]/g, "");
        for (const secret of digitSecrets) assert.ok(!digits.includes(secret), `${where} sent ${secret}`);
      }
    }

    const [chat1, chat2, feedback] = server.requests.map((r) => r.body);
    assert.equal(
      chat1.message,
      "My files in [folder] vanished. Mail [email], PC [computer name] at [address], MAC [device id], " +
        "key [code], card [number], phone [number]",
    );
    assert.deepEqual(
      chat2.history.map((turn) => [turn.role, turn.text]),
      [
        ["user", chat1.message],
        [
          "assistant",
          "Some websites may not open because the computer remembers old addresses for them. Clearing those is safe.",
        ],
      ],
    );
    assert.equal(chat2.message, "[name] знову: роутер [address] недоступний, мій тел. [number], адреса [email]");
    // The check summary went too, and holds nothing but ids, severities and numbers.
    assert.equal(chat2.diagnostics.checked, true);
    assert.equal(chat2.diagnostics.startup_many, "slows_pc");
    for (const [key, value] of Object.entries(chat2.diagnostics)) {
      assert.match(key, /^[a-z0-9_]{1,64}$/);
      if (typeof value === "string") assert.match(value, /^[a-z0-9_,]*$/, `${key}: ${value}`);
    }
    assert.equal(feedback.text, "[name] here. My notes [folder], write to [email] or call [number].");
    await page.close();
  });

  it("sends pasted settings, commands and mail headers without their secrets, and status pages and set phrases as written", async () => {
    server.reset();
    const page = await onboardedPage(browser);
    await nav(page, "Assistant");
    // The ask box takes one line: a paste's lines run together, as they do here.
    const pasted = [
      "Router backup:",
      "wl0_ssid=Velykodub_5G wl0_wpa_psk=Kvitka2024 http_username=zoreslav",
      "QR: WIFI:T:WPA;S:Velykodub_5G;P:Kvitka2024;;",
      "Camera: rtsp://zoreslav:Kvitka2024@cam.example.com/live",
      "I ran net user zoreslav Kvitka2024 /add and runas /user:VELYKODUB\\zoreslav cmd",
      "Old list: zoreslav.v@gmail.com:Kvitka2024",
      "Telegram @zoreslav_v, gamertag ZoreslavX",
    ].join("\n");
    await ask(page, "Your message", pasted);
    await page.locator(".reply-group").first().waitFor();
    const mail = [
      "Від: Зореслав Великодуб",
      "Кому: Тадей Орлик; Світозар Грім",
      "Тема: Принтер",
      "MAC-адреса: відсутня",
      "Первинний DNS: 8.8.8.8",
      "Швидкість: 100 Мбіт/с",
      "Що це означає? Дякую! Слава Україні!",
    ].join("\n");
    await ask(page, "Your message", mail);
    await page.locator(".reply-group").nth(1).waitFor();

    // The feedback form keeps the lines of a paste.
    await nav(page, "Settings");
    const note = [
      "From my router page:",
      "wl0_ssid=Velykodub Home",
      "wl0_wpa_psk=sun flower 2019",
      "",
      "From: Zoreslav Velykodub",
      "To: Thaddeus Orlyk; Svitozar Hrim",
      "Subject: Printer",
      "",
      "Status: Connected",
      "Target: Seagate Expansion",
    ].join("\n");
    await page.getByRole("textbox", { name: "What worked, what didn't, what was confusing?" }).fill(note);
    await page.getByRole("button", { name: "Send feedback" }).click();
    await page.getByText("Thank you! We got your note.").waitFor();

    const secrets = ["Kvitka2024", "zoreslav", "Velykodub", "Зореслав", "Великодуб", "Тадей", "Орлик", "Світозар"];
    for (const secret of [...secrets, "Грім", "Thaddeus", "Orlyk", "Svitozar", "Hrim", "sun flower"])
      for (const { path: where, raw, body } of server.requests)
        for (const text of [raw, JSON.stringify(body)])
          assert.ok(!text.toLowerCase().includes(secret.toLowerCase()), `${where} sent ${secret}`);
    const [first, second] = server.chatRequests();
    assert.equal(
      first.message,
      "Router backup: wl0_ssid=[name] wl0_wpa_psk=[password] http_username=[name] " +
        "QR: WIFI:T:WPA;S:[name];P:[password];; Camera: rtsp://[name]:[password]@cam.example.com/live " +
        "I ran net user [name] [password] /add and runas /user:[computer name]\\[name] cmd " +
        "Old list: [email]:[password] Telegram @[name], gamertag [name]",
    );
    assert.equal(second.history[0].text, first.message);
    assert.equal(
      second.message,
      "Від: [name] Кому: [name]; [name] Тема: Принтер MAC-адреса: відсутня Первинний DNS: 8.8.8.8 " +
        "Швидкість: 100 Мбіт/с Що це означає? Дякую! Слава Україні!",
    );
    assert.equal(
      server.feedbackRequests()[0].text,
      "From my router page:\nwl0_ssid=[name]\nwl0_wpa_psk=[password]\n\nFrom: [name]\nTo: [name]; [name]\n" +
        "Subject: Printer\n\nStatus: Connected\nTarget: Seagate Expansion",
    );
    await page.close();
  });

  it("shows a failed request in the page's own words and tries again", async () => {
    server.reset();
    const page = await onboardedPage(browser);
    await nav(page, "Assistant");
    const cases = [
      [
        { status: 503, body: { error: "upstream model exploded" } },
        "Something went wrong on my side. Please try again in a minute.",
      ],
      [{ rateLimit: 0 }, "Something went wrong on my side. Please try again in a minute."],
      [{ status: 504 }, "That took too long. Please try again."],
      [{ body: "<html>gateway</html>" }, "Something went wrong on my side. Please try again in a minute."],
      [{ drop: true }, "I'm offline right now, but I can still check your connection."],
    ];
    for (const [i, [mode, text]] of cases.entries()) {
      server.setModes({ chat: mode });
      await ask(page, "Your message", `Printer ${i}`);
      await page.locator(".bubble-assistant").last().getByText(text).waitFor();
      assert.equal(await page.getByText("exploded").count(), 0);
    }
    await page.getByRole("button", { name: "Check the connection" }).waitFor();
    await assertNoRawKeys(page, "notices");

    server.setModes({ chat: { status: 500 } });
    await ask(page, "Your message", "Printer again");
    await page.getByRole("button", { name: "Try again" }).waitFor();
    server.setModes({ chat: {} });
    await page.getByRole("button", { name: "Try again" }).click();
    await page.getByText("Some websites may not open").waitFor();
    assert.equal(await page.locator(".bubble-user", { hasText: "Printer again" }).count(), 1);
    await page.close();
  });

  it("sends feedback redacted, and keeps the note when the server fails", async () => {
    server.reset();
    const page = await onboardedPage(browser);
    await nav(page, "Settings");
    const note = page.getByRole("textbox", { name: "What worked, what didn't, what was confusing?" });
    await note.fill("  The report C:\\Users\\ann\\Desktop\\log.txt was confusing  ");

    server.setModes({ feedback: { status: 500 } });
    await page.getByRole("button", { name: "Send feedback" }).click();
    await page.getByText("Something went wrong. Please try again later.").waitFor();
    assert.equal(await note.inputValue(), "  The report C:\\Users\\ann\\Desktop\\log.txt was confusing  ");

    server.setModes({ feedback: {} });
    await page.getByRole("button", { name: "Send feedback" }).click();
    await page.getByText("Thank you! We got your note.").waitFor();
    assert.equal(await note.inputValue(), "");
    assert.deepEqual(server.feedbackRequests().at(-1), {
      text: "The report [folder] was confusing",
      locale: "en",
      app_version: "0.1.0",
    });
    await assertNoRawKeys(page, "settings");
    await page.close();
  });

  it("keeps changed settings over a reload", async () => {
    const page = await onboardedPage(browser);
    await nav(page, "Settings");
    await page.getByRole("group", { name: "Appearance" }).getByText("Dark").click();
    await page.getByRole("group", { name: "Sounds" }).getByText("Off").click();
    await page.getByRole("group", { name: "Assistant" }).getByText("Off: nothing is sent anywhere").click();
    await page.getByRole("group", { name: "Language" }).getByText("Українська").click();
    await page.getByRole("heading", { level: 1, name: "Налаштування" }).waitFor();

    await page.reload();
    await page.getByRole("button", { name: "Налаштування" }).click();
    await page.getByRole("heading", { level: 1, name: "Налаштування" }).waitFor();
    assert.equal(
      await page.getByRole("group", { name: "Вигляд" }).getByRole("radio", { name: "Темний" }).isChecked(),
      true,
    );
    assert.equal(
      await page.getByRole("group", { name: "Звуки" }).getByRole("radio", { name: "Вимкнено" }).isChecked(),
      true,
    );
    assert.deepEqual(
      await page.evaluate(() => [document.documentElement.lang, document.documentElement.dataset.theme]),
      ["uk", "dark"],
    );
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem("qvr.prefs")));
    assert.deepEqual(
      [stored.state.theme, stored.state.sound, stored.state.assistant, stored.state.language],
      ["dark", false, false, "uk"],
    );
    await assertNoRawKeys(page, "Ukrainian settings");

    // With the assistant off the screen offers to turn it on instead of the ask box.
    await nav(page, "Асистент");
    await page.getByRole("button", { name: "Увімкнути асистента" }).waitFor();
    assert.equal(await page.getByRole("textbox").count(), 0);
    await page.close();
  });
});

describe("assistant on a Ukrainian system", () => {
  let browser;
  before(async () => {
    browser = await launchBrowser({ locale: "uk-UA" });
  });
  after(() => browser.close());

  it("asks and answers in Ukrainian and sends feedback, with no raw key", async () => {
    server.reset();
    const page = await onboardedPage(browser);
    await nav(page, "Асистент");
    await ask(page, "Ваше повідомлення", "Комп'ютер повільно запускається");
    await page.getByText("Разом із Windows запускається кілька програм.").waitFor();
    assert.equal(server.chatRequests()[0].locale, "uk");
    const log = page.getByRole("log", { name: "Розмова з асистентом" });
    await log.getByRole("button", { name: "Що зміниться?" }).click();
    await log.getByText("Spotify").waitFor();
    await log.getByRole("button", { name: "Допомогло", exact: true }).click();
    await log.getByText("Чудово, радий, що допомогло!", { exact: false }).waitFor();
    assert.equal(server.chatRequests().length, 1);
    await assertNoRawKeys(page, "Ukrainian assistant");

    await nav(page, "Налаштування");
    await page.getByText("На цьому комп'ютері збережено 1 розмову з асистентом.").waitFor();
    await page.getByRole("textbox", { name: "Що спрацювало, що ні, що було незрозуміло?" }).fill("Усе зрозуміло");
    await page.getByRole("button", { name: "Надіслати відгук" }).click();
    await page.getByText("Дякуємо! Ми отримали ваш відгук.").waitFor();
    assert.equal(server.feedbackRequests()[0].locale, "uk");
    await assertNoRawKeys(page, "Ukrainian settings");
    await page.close();
  });
});

/**
 * Runs in the page: whether the log takes the height there is (down to the ask box, which ends
 * where the main area's padding starts), and whether the last question and the start of its answer
 * are in view.
 */
function conversationInView() {
  const log = document.querySelector(".chat-log").getBoundingClientRect();
  const ask = document.querySelector(".ask-box").getBoundingClientRect();
  const main = document.querySelector(".main");
  const bottom = main.getBoundingClientRect().bottom - parseFloat(getComputedStyle(main).paddingBottom);
  const questions = document.querySelectorAll(".bubble-user");
  const question = questions[questions.length - 1].getBoundingClientRect();
  const answers = document.querySelectorAll(".reply-group");
  const answer = answers[answers.length - 1].querySelector(".bubble").getBoundingClientRect();
  const within = (r) => r.top >= log.top - 1 && r.bottom <= log.bottom + 1;
  return {
    fillsTheHeight: Math.abs(ask.bottom - bottom) <= 1 && ask.top - log.bottom <= 24,
    questionInView: within(question),
    answerStartsInView: answer.top >= log.top - 1 && answer.top + 24 <= log.bottom,
  };
}

for (const [locale, label, question] of [
  [
    "en-US",
    "Your message",
    "Websites don't open since yesterday, even though the Wi-Fi icon says I'm connected. What should I do?",
  ],
  [
    "uk-UA",
    "Ваше повідомлення",
    "Сайти не відкриваються з учора, хоча значок Wi-Fi показує, що я підключений. Що робити?",
  ],
]) {
  describe(`the conversation at 960 x 640 inside the window (${locale})`, () => {
    let browser;
    before(async () => {
      browser = await launchBrowser({ locale, viewport: { width: 960, height: 640 } });
      await useStandInHost(browser.context);
    });
    after(() => browser.close());

    it("takes the height there is and keeps the question and the answer's text in view after each reply", async () => {
      server.reset();
      const page = await onboardedPage(browser, { motion: false });
      await page.locator(".nav-item").nth(1).click();
      for (const turn of [1, 2]) {
        if (turn === 1) await ask(page, label, question);
        else await page.locator(".quick-reply").first().click();
        await page.waitForFunction((n) => document.querySelectorAll(".reply-group").length === n, turn);
        await settled(page);
        assert.deepEqual(
          await page.evaluate(conversationInView),
          { fillsTheHeight: true, questionInView: true, answerStartsInView: true },
          `after reply ${turn}`,
        );
        assert.deepEqual(await layoutFaults(page), [], `layout after reply ${turn}`);
      }
      assert.deepEqual(await titleBarFaults(page), []);
      await page.close();
    });
  });
}
