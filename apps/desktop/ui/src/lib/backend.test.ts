import { vi } from "vitest";
import { installFakeHost, type FakeHost } from "../test/fakeHost";
import { en } from "../test/dictionary";
import { previewChanges } from "./assistant";
import { backend, chooseBackend, unawaited } from "./backend";
import { sampleScanReport, sampleTopicReport } from "./sample";
import { topicAreas } from "./topics";
import { RECIPE_IDS, TOPICS, type FixRequest } from "./types";
import { deferred } from "../test/reports";

describe("inside the application window", () => {
  let host: FakeHost;
  beforeEach(() => {
    host = installFakeHost();
  });
  afterEach(() => host.remove());

  it("subscribes before sending, passes events in order, and unsubscribes when the command settles", async () => {
    const listening = deferred<number>();
    host.on("plugin:event|listen", () => listening.promise);
    const result = deferred<unknown>();
    host.on("topic_check", () => result.promise);
    const check = backend().topic_check({ topic: "slow" }, () => undefined);
    await Promise.resolve();
    expect(host.commands()).toEqual(["plugin:event|listen"]);

    listening.resolve(1);
    await vi.waitFor(() => expect(host.commands()).toContain("topic_check"));
    expect(host.calls.find((c) => c.cmd === "topic_check")?.args).toEqual({ topic: "slow" });
    expect(host.calls[0]?.args).toMatchObject({ event: "topic-step" });
    expect(host.commands()).not.toContain("plugin:event|unlisten");

    const report = sampleTopicReport("slow");
    result.resolve(report);
    await expect(check).resolves.toEqual(report);
    expect(host.calls.at(-1)).toEqual({ cmd: "plugin:event|unlisten", args: { event: "topic-step", eventId: 1 } });
  });

  it("hands every progress event to the callback, from whichever check sent it", async () => {
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    let calls = 0;
    host.on("topic_check", () => (++calls === 1 ? first.promise : second.promise));
    const a: string[] = [];
    const b: string[] = [];
    const checkA = backend().topic_check({ topic: "disk" }, (area) => a.push(area));
    const checkB = backend().topic_check({ topic: "all" }, (area) => b.push(area));
    await vi.waitFor(() => expect(calls).toBe(2));

    host.emit("topic-step", "disk");
    host.emit("topic-step", "startup");
    host.emit("scan-step", "uptime");
    expect(a).toEqual(["disk", "startup"]);
    expect(b).toEqual(["disk", "startup"]);

    first.resolve(sampleTopicReport("disk"));
    await checkA;
    host.emit("topic-step", "browsers");
    expect(a).toEqual(["disk", "startup"]);
    expect(b).toEqual(["disk", "startup", "browsers"]);
    second.resolve(sampleTopicReport("all"));
    await checkB;
    expect(host.listenerCount("topic-step")).toBe(0);
  });

  it("passes a rejection on unchanged and still unsubscribes", async () => {
    host.on("scan", () => Promise.reject("journal unavailable"));
    await expect(backend().scan(() => undefined)).rejects.toBe("journal unavailable");
    expect(host.commands()).toEqual(["plugin:event|listen", "scan", "plugin:event|unlisten"]);
  });

  it("does not send the command when the subscription fails", async () => {
    host.on("plugin:event|listen", () => Promise.reject("not allowed"));
    await expect(backend().topic_check({ topic: "disk" }, () => undefined)).rejects.toBe("not allowed");
    expect(host.commands()).toEqual(["plugin:event|listen"]);
  });

  it("hands network steps over with their state", async () => {
    const done = deferred<unknown>();
    host.on("network_check", () => done.promise);
    const steps: string[] = [];
    const check = backend().network_check(({ step, state }) => steps.push(`${step}=${state}`));
    await vi.waitFor(() => expect(host.commands()).toContain("network_check"));
    host.emit("network-step", { step: "adapter", state: "ok" });
    host.emit("network-step", { step: "connection", state: "failed" });
    done.resolve({ steps: [], problem: null, wifi: true, vpn_active: false, admin_helper: true, demo: false });
    await check;
    expect(steps).toEqual(["adapter=ok", "connection=failed"]);
  });

  it("sends each command with its argument names", async () => {
    const fix: FixRequest = {
      finding_id: "disk_topic",
      recipe_id: "free_disk_space",
      params: { areas: ["user_temp"], bytes: 5 },
    };
    const preview = { changes: ["action.disk_clean.area.user_temp"], reversible: false };
    host.on("preview_fix", () => preview);
    host.on("defender_scan", () => true);
    await backend().apply_fixes({ fixes: [fix] });
    await backend().undo_fix({ id: 12 });
    await backend().history();
    await expect(previewChanges(fix)).resolves.toEqual(preview);
    await expect(backend().defender_scan()).resolves.toBe(true);
    await backend().open_system_page({ page: "windows_update" });
    expect(host.calls).toEqual([
      { cmd: "apply_fixes", args: { fixes: [fix] } },
      { cmd: "undo_fix", args: { id: 12 } },
      { cmd: "history", args: undefined },
      { cmd: "preview_fix", args: { recipeId: "free_disk_space", params: { areas: ["user_temp"], bytes: 5 } } },
      { cmd: "defender_scan", args: undefined },
      { cmd: "open_system_page", args: { page: "windows_update" } },
    ]);
  });

  it("turns an empty or refused preview into no changes, and swallows failures of fire-and-forget commands", async () => {
    const fix: FixRequest = { finding_id: "assistant", recipe_id: "flush_dns", params: {} };
    host.on("preview_fix", () => ({ changes: [], reversible: false }));
    await expect(previewChanges(fix)).resolves.toBeNull();
    host.on("preview_fix", () => Promise.reject("unknown recipe nope"));
    await expect(previewChanges(fix)).resolves.toBeNull();
    const refused = deferred<unknown>();
    host.on("open_system_page", () => refused.promise);
    unawaited(backend().open_system_page({ page: "wifi" }));
    // A rejection nobody handled would fail the run.
    refused.reject("os error");
    await vi.waitFor(() => expect(host.commands()).toContain("open_system_page"));
  });
});

describe("outside the application window", () => {
  // Each test starts on a page just loaded: a fresh preview with an empty journal.
  beforeEach(async () => {
    await chooseBackend();
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  it("holds a command sent before the choice until the preview is chosen", async () => {
    vi.resetModules();
    const page = await import("./backend");
    const early = page.backend();
    await expect(early.history()).resolves.toEqual([]);
    expect(page.backend()).not.toBe(early);
  });

  it.each(TOPICS)("walks the %s topic's areas in order, then answers with its sample report", async (topic) => {
    const areas: string[] = [];
    const check = backend().topic_check({ topic }, (area) => areas.push(area));
    await vi.advanceTimersByTimeAsync(259);
    expect(areas).toEqual([]);
    await vi.advanceTimersByTimeAsync(260 * topicAreas[topic].length);
    const report = await check;
    expect(areas).toEqual(topicAreas[topic]);
    expect(report).toEqual(sampleTopicReport(topic));
    expect(report.demo).toBe(true);
  });

  it("shows only the findings of the topic, never antivirus_off", () => {
    const ids = (t: (typeof TOPICS)[number]) => sampleTopicReport(t).findings.map((f) => f.id);
    expect(ids("disk")).toEqual(["disk_low"]);
    expect(ids("slow")).toEqual(["disk_low", "startup_many", "restart_needed", "updates_old"]);
    expect(ids("adware")).toEqual(["browser_extensions"]);
    expect(ids("all")).toEqual(["disk_low", "startup_many", "restart_needed", "updates_old", "browser_extensions"]);
    expect(sampleScanReport().findings.map((f) => f.id)).toContain("antivirus_off");
  });

  it("only uses finding texts the dictionary has", () => {
    const findings = [...sampleScanReport().findings, ...sampleTopicReport("all").findings];
    for (const key of findings.flatMap((f) => [f.title_key, f.body_key]))
      expect(key in en || `${key}_other` in en, key).toBe(true);
  });

  it("records an applied startup fix that History lists and Undo turns to undone", async () => {
    const fix = sampleScanReport().findings.find((f) => f.id === "startup_many")!;
    const report = await backend().apply_fixes({
      fixes: [{ finding_id: "startup_topic", recipe_id: "disable_startup_items", params: fix.params }],
    });
    expect(report.restore_point).toBe(true);
    expect(report.outcomes[0]).toMatchObject({ entry_id: 1, ok: true, undoable: true, freed_bytes: null });
    expect(report.outcomes[0]?.changed).toContain("action.startup_disable.item:Microsoft Teams");

    const [entry] = await backend().history();
    expect(entry).toMatchObject({
      id: 1,
      title_key: "recipe.disable_startup_items",
      status: "applied",
      can_undo: true,
    });
    await backend().undo_fix({ id: 99 });
    expect((await backend().history())[0]?.status).toBe("applied");
    await backend().undo_fix({ id: 1 });
    expect((await backend().history())[0]).toMatchObject({ status: "undone", can_undo: false });
  });

  it("records freed bytes for a clean-up that cannot be undone, newest entry first", async () => {
    await backend().apply_fixes({ fixes: [{ finding_id: "network_dns_broken", recipe_id: "flush_dns", params: {} }] });
    const report = await backend().apply_fixes({
      fixes: [
        {
          finding_id: "disk_topic",
          recipe_id: "free_disk_space",
          params: { areas: ["user_temp", "crash_dumps"], bytes: 1400000000 },
        },
      ],
    });
    expect(report.outcomes[0]).toMatchObject({
      entry_id: 2,
      undoable: false,
      freed_bytes: 1400000000,
      changed: ["action.disk_clean.area.user_temp", "action.disk_clean.area.crash_dumps"],
    });
    const history = await backend().history();
    expect(history.map((h) => [h.id, h.reversible, h.freed_bytes])).toEqual([
      [2, false, 1400000000],
      [1, false, null],
    ]);
    // History hands out copies: changing one does not change the journal.
    history[0]!.status = "failed";
    expect((await backend().history())[0]?.status).toBe("applied");
  });

  it("previews a startup change by the item id's last part, while applying records the display name", async () => {
    const request: FixRequest = {
      finding_id: "startup_topic",
      recipe_id: "disable_startup_items",
      params: { items: ["HKCU:Run:Teams"] },
    };
    expect((await previewChanges(request))?.changes).toEqual(["action.startup_disable.item:Teams"]);
    const report = await backend().apply_fixes({ fixes: [request] });
    expect(report.outcomes[0]?.changed).toEqual(["action.startup_disable.item:Microsoft Teams"]);
  });

  it("previews every recipe with change keys the dictionary can show", async () => {
    for (const recipe_id of RECIPE_IDS) {
      const params = recipe_id === "free_disk_space" ? { areas: ["browser_cache"] } : { items: ["HKCU:Run:Zoom"] };
      const preview = await previewChanges({ finding_id: "assistant", recipe_id, params });
      expect(preview, recipe_id).not.toBeNull();
      for (const change of preview?.changes ?? []) expect(change.split(":")[0]! in en, change).toBe(true);
    }
    await expect(
      previewChanges({ finding_id: "assistant", recipe_id: "disable_startup_items", params: {} }),
    ).resolves.toBeNull();
  });

  it("answers the scan, network check and Defender scan with sample data", async () => {
    const areas: string[] = [];
    const scan = backend().scan((a) => areas.push(a));
    await vi.advanceTimersByTimeAsync(220 * 6);
    expect((await scan).demo).toBe(true);
    expect(areas).toEqual(["disk", "startup", "updates", "security", "uptime", "browsers"]);

    const steps: string[] = [];
    const network = await backend().network_check(({ step, state }) => steps.push(`${step}=${state}`));
    expect(network.problem).toBe("router_unreachable");
    expect(steps).toEqual(network.steps.map(([s, st]) => `${s}=${st}`));

    const defender = backend().defender_scan();
    await vi.advanceTimersByTimeAsync(1500);
    await expect(defender).resolves.toBe(false);
  });
});
