import { vi } from "vitest";
import { en, uk } from "../test/dictionary";
import { installFakeHost, type FakeHost } from "../test/fakeHost";
import {
  buildCatalog,
  buildChatRequest,
  buildDiagnostics,
  buildLinks,
  CHAT_TIMEOUT_MS,
  fixRequestFor,
  pickKnownIds,
  sampleReply,
  sendChat,
  type ChatInput,
  type ChatTurn,
} from "./assistant";
import * as redaction from "./redact";
import { samplePreview, sampleScanReport } from "./sample";
import type { Finding, ScanReport } from "./types";

const BASE = "http://api.test/";

function finding(
  id: string,
  severity: Finding["severity"],
  args: Finding["args"] = {},
  recipe_id: string | null = null,
) {
  return { id, severity, title_key: "", body_key: "", args, recipe_id, params: recipe_id ? { p: id } : {} } as Finding;
}

function report(findings: Finding[], fine: string[] = [], defender_scan = false): ScanReport {
  return { findings, fine, defender_scan, demo: false };
}

const diagnosticsOf = (r: ScanReport | null) => buildDiagnostics(r, redaction);
const requestOf = (i: ChatInput) => buildChatRequest(i, redaction);

const input = (over: Partial<ChatInput> = {}): ChatInput => ({
  locale: "en",
  message: "Some websites don't open",
  history: [],
  report: null,
  ...over,
});

/** A fetch stand-in answering with a status and a body text. */
function answer(status: number, body: string) {
  return vi.fn(async () => new Response(body, { status }));
}

/** A fetch stand-in that hangs until its request is aborted, like a server that never answers. */
function hang() {
  return vi.fn(
    (_url: string, init: RequestInit) =>
      new Promise<Response>((_resolve, reject) => {
        init.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
      }),
  );
}

afterEach(() => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("buildDiagnostics", () => {
  it("summarises findings by severity and their numeric and yes/no arguments only", () => {
    const r = report(
      [
        finding("startup_many", "slows_pc", { count: 9, selected: 4 }),
        finding("browser_extensions", "suggestion", { browser: "chrome", count: 2, names: "Coupons, Deals" }),
      ],
      ["disk", "updates"],
      true,
    );
    expect(diagnosticsOf(r)).toEqual({
      checked: true,
      all_fine: "disk,updates",
      defender_scan_available: true,
      startup_many: "slows_pc",
      startup_many_count: 9,
      startup_many_selected: 4,
      browser_extensions: "suggestion",
      browser_extensions_count: 2,
    });
  });

  it("says only that nothing was checked without a report", () => {
    expect(diagnosticsOf(null)).toEqual({ checked: false });
  });

  it("stops at 40 keys; a finding reached with 39 keys adds only its severity", () => {
    // 3 keys of its own, then two per finding: the 19th finding arrives with 39.
    const findings = Array.from({ length: 25 }, (_, i) => finding(`f${i}`, "info", { n: i }));
    const d = diagnosticsOf(report(findings));
    expect(Object.keys(d)).toHaveLength(40);
    expect(d.f18).toBe("info");
    expect(d).not.toHaveProperty("f18_n");
    expect(d).not.toHaveProperty("f19");
  });

  it("leaves out ids and argument keys that are not lower-case snake case of at most 64 characters", () => {
    const long = "a".repeat(65);
    const d = diagnosticsOf(
      report([
        finding("Disk_Low", "urgent", { free_gb: 3 }),
        finding(long, "urgent", { n: 1 }),
        finding("", "urgent", { count: 1 }),
        finding("a".repeat(60), "info", { long_name: 1, ok: true }),
        finding("disk_low", "slows_pc", { "Free GB": 3, list: ["x"] as unknown as string, flag: false }),
      ]),
    );
    expect(d).toEqual({
      checked: true,
      all_fine: "",
      defender_scan_available: false,
      ["a".repeat(60)]: "info",
      [`${"a".repeat(60)}_ok`]: true,
      disk_low: "slows_pc",
      disk_low_flag: false,
    });
  });

  it("lets a repeated finding id overwrite its own key", () => {
    const d = diagnosticsOf(report([finding("x", "info", { n: 1 }), finding("x", "urgent", { n: 2 })]));
    expect(d).toMatchObject({ x: "urgent", x_n: 2 });
    expect(Object.keys(d)).toHaveLength(5);
  });

  it("sends the summary through redaction: texts redacted, keys that would change left out", () => {
    const d = diagnosticsOf(
      report(
        [
          finding("disk_low", "slows_pc", { free_gb: 9, serial_s3z9nb0k123456x: 1 }),
          finding("call_0501234567", "info", { n: 1 }),
        ],
        ["disk", "ann@example.com", "10.0.0.7"],
      ),
    );
    expect(d).toEqual({
      checked: true,
      all_fine: "disk,[email],[address]",
      defender_scan_available: false,
      disk_low: "slows_pc",
      disk_low_free_gb: 9,
    });
  });

  it("cuts the list of fine areas to 100 characters", () => {
    const d = diagnosticsOf(
      report(
        [],
        Array.from({ length: 30 }, () => "browsers"),
      ),
    );
    expect(d.all_fine).toHaveLength(100);
  });
});

describe("catalog and links", () => {
  it("offers only the two safe network fixes without a report", () => {
    expect(buildCatalog(null).map((c) => c.recipe_id)).toEqual(["flush_dns", "clear_proxy"]);
  });

  it("adds the finding recipes the report carries, in table order, with an empty schema", () => {
    const r = report([
      finding("disk_low", "slows_pc", {}, "free_disk_space"),
      finding("startup_many", "slows_pc", {}, "disable_startup_items"),
      finding("updates_old", "info", {}, "use_public_dns"),
    ]);
    const catalog = buildCatalog(r);
    expect(catalog.map((c) => c.recipe_id)).toEqual([
      "flush_dns",
      "clear_proxy",
      "disable_startup_items",
      "free_disk_space",
    ]);
    expect(catalog.every((c) => JSON.stringify(c.params_schema) === "{}" && c.description.length > 0)).toBe(true);
  });

  it("lists 23 settings pages and 6 programs, programs described by name and description", () => {
    const links = buildLinks();
    expect(links.filter((l) => l.kind === "page")).toHaveLength(23);
    expect(links.filter((l) => l.kind === "software").map((l) => l.id)).toEqual([
      "adwcleaner",
      "malwarebytes",
      "ublock_origin",
      "wiztree",
      "crystaldiskinfo",
      "speedtest",
    ]);
    expect(links.find((l) => l.id === "wiztree")?.description).toBe(
      "WizTree: Free for home use. Shows what takes up space on the disk.",
    );
    expect(links.some((l) => l.id.includes("chrome") || l.id.includes("edge"))).toBe(false);
  });
});

describe("buildChatRequest", () => {
  it("puts the fields in wire order and adds the follow-up only when given", () => {
    expect(Object.keys(requestOf(input()))).toEqual([
      "locale",
      "message",
      "history",
      "diagnostics",
      "catalog",
      "links",
    ]);
    expect(requestOf(input({ followup: "not_helped" })).followup).toBe("not_helped");
  });

  it("redacts the message, then cuts it to 2,000 characters", () => {
    // Each address grows from 8 to 10 characters when redacted.
    const message = "1.2.3.4 ".repeat(250);
    const sent = requestOf(input({ message })).message;
    expect(sent).toHaveLength(2000);
    expect(sent.startsWith("[address] [address]")).toBe(true);
    expect(requestOf(input({ message: "x".repeat(2500) })).message).toBe("x".repeat(2000));
  });

  it("masks a name that any turn gives away in the message and in every turn sent", () => {
    const history: ChatTurn[] = [
      { role: "user", text: "My files are in C:\\Users\\Olena Petrenko\\Desktop" },
      ...Array.from({ length: 20 }, (_, i): ChatTurn => ({ role: i % 2 ? "user" : "assistant", text: `turn ${i}` })),
      { role: "assistant", text: "Olena, is DESKTOP-7F3K2LQ your PC?" },
    ];
    const sent = requestOf(input({ message: "Yes. Petrenko is my surname, the PC is Olena's", history }));
    // The first turn is no longer sent, but the name it gave away is still masked.
    expect(sent.history).toHaveLength(20);
    expect(sent.history.at(-1)?.text).toBe("[name], is [computer name] your PC?");
    expect(sent.message).toBe("Yes. [name] is my surname, the PC is [name]'s");
    expect(JSON.stringify(sent)).not.toMatch(/Olena|Petrenko|7F3K2LQ/);
  });

  it("never sends an introduction, a street address or a password again with a later message", () => {
    const history: ChatTurn[] = [
      { role: "user", text: "Hi, I'm Olena Kovalenko from 221B Baker Street. Wi-Fi is slow" },
      { role: "assistant", text: "Hi Olena! Is the router at 221B Baker Street far from the PC?" },
      { role: "user", text: "Поруч. Пароль від вайфаю qwerty2024, якщо треба" },
      { role: "assistant", text: "Дякую, Олено. Пароль краще нікому не писати." },
    ];
    const sent = requestOf(input({ message: "Olena again: still slow", history }));
    expect(sent.history.map((turn) => turn.text)).toEqual([
      "Hi, I'm [name] from [street address]. Wi-Fi is slow",
      "Hi [name]! Is the router at [street address] far from the PC?",
      "Поруч. Пароль від вайфаю [password], якщо треба",
      "Дякую, [name]. Пароль краще нікому не писати.",
    ]);
    expect(sent.message).toBe("[name] again: still slow");
  });

  it("sends no detail of any kind again in the history: names by cue, credentials, addresses, PC names", () => {
    const history: ChatTurn[] = [
      { role: "user", text: "мене звати зоряна, живу на шевченка 15 кв 8, мій ПК називається ZORYANA-HOME" },
      { role: "assistant", text: "Дякую, Зоряно! Чи ZORYANA-HOME підключений до мережі?" },
      { role: "user", text: "login zoryana_k / pass Kalyna2024, call me on 555-0199" },
      { role: "assistant", text: "Zoryana, please don't share passwords here." },
    ];
    const sent = requestOf(
      input({ message: "zoryana again: the wifi is HomeNet and the key is sunshine2020", history }),
    );
    const wire = JSON.stringify(sent);
    for (const secret of ["зоряна", "Зоряно", "Zoryana", "шевченка", "Kalyna2024", "0199", "HomeNet", "sunshine2020"])
      expect(wire.toLowerCase()).not.toContain(secret.toLowerCase());
    expect(sent.history.map((turn) => turn.text)).toEqual([
      "мене звати [name], живу на [street address], мій ПК називається [computer name]",
      "Дякую, [name]! Чи [computer name] підключений до мережі?",
      "login [name] / pass [password], call me on [number]",
      "[name], please don't share passwords here.",
    ]);
  });

  it("sends the last 20 turns, each redacted and cut to 4,000 characters", () => {
    const history: ChatTurn[] = Array.from({ length: 30 }, (_, i) => ({
      role: i % 2 ? "assistant" : "user",
      text: `turn ${i} a@b.cd`,
    }));
    history[29] = { role: "assistant", text: "y".repeat(5000) };
    const sent = requestOf(input({ history })).history;
    expect(sent).toHaveLength(20);
    expect(sent[0]).toEqual({ role: "user", text: "turn 10 [email]" });
    expect(sent[19]?.text).toBe("y".repeat(4000));
  });
});

describe("fixRequestFor", () => {
  const r = report([
    finding("junk_files", "suggestion", {}, "free_disk_space"),
    finding("disk_low", "slows_pc", {}, "free_disk_space"),
  ]);
  it.each([
    ["flush_dns", null, { finding_id: "assistant", recipe_id: "flush_dns", params: {} }],
    ["clear_proxy", r, { finding_id: "assistant", recipe_id: "clear_proxy", params: {} }],
    ["free_disk_space", r, { finding_id: "junk_files", recipe_id: "free_disk_space", params: { p: "junk_files" } }],
    ["free_disk_space", null, null],
    ["disable_startup_items", r, null],
    ["use_public_dns", r, null],
    ["rm -rf", r, null],
  ])("%s", (recipe, rep, expected) => {
    expect(fixRequestFor(recipe, rep)).toEqual(expected);
  });
});

describe("pickKnownIds", () => {
  const known = new Set(["wifi", "display", "power", "sound"]);
  it.each([
    [
      ["wifi", "wifi", "nope", "display", "power", "sound"],
      ["wifi", "display", "power"],
    ],
    ["wifi", []],
    [null, []],
    [[1, { id: "wifi" }, "sound"], ["sound"]],
  ])("%j", (value, expected) => {
    expect(pickKnownIds(value, known)).toEqual(expected);
  });
});

describe("sendChat", () => {
  beforeEach(() => vi.stubEnv("VITE_TOVRIN_API_BASE", BASE));

  it.each([
    ["a status of 504", () => answer(504, "{}"), "timeout"],
    ["a status of 503", () => answer(503, '{"text":"down"}'), "error"],
    ["a rate limit", () => answer(429, '{"text":"slow down"}'), "error"],
    ["a body that is not JSON", () => answer(200, "<html>"), "error"],
    ["an empty text", () => answer(200, '{"text":""}'), "error"],
    ["a text that is no text", () => answer(200, '{"text":5}'), "error"],
    ["a list", () => answer(200, '["hello"]'), "error"],
    ["no connection", () => vi.fn(() => Promise.reject(new TypeError("Failed to fetch"))), "offline"],
  ])("turns %s into %s", async (_name, make, kind) => {
    vi.stubGlobal("fetch", make());
    expect(await sendChat(input())).toEqual({ kind });
  });

  it("posts JSON to the base address without its trailing slash", async () => {
    const fetch = answer(200, '{"text":"Hi"}');
    vi.stubGlobal("fetch", fetch);
    await sendChat(input({ message: "mail me at a@b.cd", report: sampleScanReport() }));
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe("http://api.test/v1/chat");
    expect(init.method).toBe("POST");
    expect(init.headers).toEqual({ "content-type": "application/json" });
    const body = JSON.parse(init.body as string);
    expect(body.message).toBe("mail me at [email]");
    expect(body.diagnostics).toMatchObject({ checked: true, startup_many: "slows_pc", startup_many_count: 7 });
  });

  it("gives up after 30 seconds without an answer", async () => {
    vi.useFakeTimers();
    vi.stubGlobal("fetch", hang());
    const result = sendChat(input());
    await vi.advanceTimersByTimeAsync(CHAT_TIMEOUT_MS - 1);
    let settled = false;
    void result.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await result).toEqual({ kind: "timeout" });
  });

  it("gives up on a body that stalls after the headers", async () => {
    vi.useFakeTimers();
    vi.stubGlobal(
      "fetch",
      vi.fn(async (_url: string, init: RequestInit) => {
        const body = new ReadableStream({
          start(controller) {
            controller.enqueue(new TextEncoder().encode('{"text":'));
            init.signal?.addEventListener("abort", () => controller.error(new DOMException("aborted", "AbortError")));
          },
        });
        return new Response(body, { status: 200 });
      }),
    );
    const result = sendChat(input());
    await vi.advanceTimersByTimeAsync(CHAT_TIMEOUT_MS);
    expect(await result).toEqual({ kind: "timeout" });
  });

  it("keeps only what the page can act on", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const r = report([finding("startup_many", "slows_pc", { count: 7 }, "disable_startup_items")]);
    r.findings[0]!.params = { items: ["HKCU:Run:Steam"] };
    vi.stubGlobal(
      "fetch",
      answer(
        200,
        JSON.stringify({
          text: "Try these",
          proposed_fixes: [
            { recipe_id: "flush_dns", explanation: "Clear it" },
            { recipe_id: "flush_dns" },
            { recipe_id: "use_public_dns", explanation: "Switch DNS" },
            { recipe_id: "free_disk_space" },
            { recipe_id: "disable_startup_items", explanation: "Stop Steam", params: { items: ["evil"] } },
            { recipe_id: 7 },
            "flush_dns",
          ],
          user_steps: [{ title: "Restart", body: "Now" }, { title: "No body" }, { body: "no title" }, "text", null],
          quick_replies: ["How?", "", 3, "Why?"],
          settings_pages: ["wifi", "wifi", "chrome_extensions", "display", "power", "sound"],
          software: "speedtest",
          needs_more_info: "true",
          extra: "ignored",
        }),
      ),
    );
    const result = await sendChat(input({ report: r }));
    expect(result).toEqual({
      kind: "reply",
      reply: {
        text: "Try these",
        fixes: [
          {
            request: { finding_id: "assistant", recipe_id: "flush_dns", params: {} },
            explanation: "Clear it",
            changes: ["action.network.flush_dns"],
            reversible: false,
          },
          {
            request: { finding_id: "assistant", recipe_id: "flush_dns", params: {} },
            explanation: "",
            changes: ["action.network.flush_dns"],
            reversible: false,
          },
          {
            request: {
              finding_id: "startup_many",
              recipe_id: "disable_startup_items",
              params: { items: ["HKCU:Run:Steam"] },
            },
            explanation: "Stop Steam",
            changes: ["action.startup_disable.item:Steam"],
            reversible: true,
          },
        ],
        steps: [
          { title: "Restart", body: "Now" },
          { title: "No body", body: "" },
        ],
        quickReplies: ["How?", "Why?"],
        pages: ["wifi", "display", "power"],
        software: [],
        needsMoreInfo: false,
      },
    });
    expect(warn.mock.calls.map((c) => c.join(" "))).toEqual([
      "assistant: dropped proposed fix use_public_dns",
      "assistant: dropped proposed fix free_disk_space",
      "assistant: dropped proposed fix 7",
      "assistant: dropped proposed fix undefined",
    ]);
  });

  describe("inside the application window", () => {
    let host: FakeHost;
    beforeEach(() => {
      host = installFakeHost();
    });
    afterEach(() => host.remove());

    it("is not set up when the build has no base address, and sends nothing", async () => {
      vi.stubEnv("VITE_TOVRIN_API_BASE", "");
      const fetch = vi.fn();
      vi.stubGlobal("fetch", fetch);
      expect(await sendChat(input())).toEqual({ kind: "not_set_up" });
      expect(fetch).not.toHaveBeenCalled();
    });

    it("previews each proposal in turn and drops those the application refuses or finds empty", async () => {
      vi.spyOn(console, "warn").mockImplementation(() => undefined);
      const answers: Record<string, () => unknown> = {
        flush_dns: () => ({ changes: ["action.network.flush_dns"], reversible: false }),
        clear_proxy: () => {
          throw "unknown recipe";
        },
        free_disk_space: () => ({ changes: [], reversible: false }),
      };
      host.on("preview_fix", (args) => answers[String(args?.recipeId)]?.());
      const r = report([finding("disk_low", "slows_pc", {}, "free_disk_space")]);
      vi.stubGlobal(
        "fetch",
        answer(
          200,
          JSON.stringify({
            text: "ok",
            proposed_fixes: [
              { recipe_id: "clear_proxy" },
              { recipe_id: "free_disk_space" },
              { recipe_id: "flush_dns" },
            ],
          }),
        ),
      );
      const result = await sendChat(input({ report: r }));
      expect(result.kind === "reply" && result.reply.fixes.map((f) => f.request.recipe_id)).toEqual(["flush_dns"]);
      expect(host.calls.map((c) => [c.cmd, c.args])).toEqual([
        ["preview_fix", { recipeId: "clear_proxy", params: {} }],
        ["preview_fix", { recipeId: "free_disk_space", params: { p: "disk_low" } }],
        ["preview_fix", { recipeId: "flush_dns", params: {} }],
      ]);
    });
  });

  it.each(["en", "uk"] as const)(
    "answers with the %s sample in preview mode without a base address",
    async (locale) => {
      vi.stubEnv("VITE_TOVRIN_API_BASE", "");
      vi.useFakeTimers();
      const fetch = vi.fn();
      vi.stubGlobal("fetch", fetch);
      const result = sendChat(input({ locale }));
      await vi.advanceTimersByTimeAsync(600);
      expect(await result).toEqual({ kind: "reply", reply: sampleReply(locale) });
      expect(fetch).not.toHaveBeenCalled();
      // Its fix is what the preview says of the same request.
      const [fix] = sampleReply(locale).fixes;
      expect(fix).toMatchObject(samplePreview(fix!.request.recipe_id, fix!.request.params));
      // Its card names the fix as something to do, as the recipe's own offer does ("Clear …"),
      // not as a sentence of what I will do.
      const offer = (locale === "uk" ? uk : en)["recipe.flush_dns.offer"] ?? "";
      expect(fix!.explanation.split(" ")[0]).toBe(offer.split(" ")[0]);
      expect(fix!.explanation).not.toMatch(/\.$/);
    },
  );
});
