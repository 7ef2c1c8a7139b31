import { vi } from "vitest";
import { installFakeHost } from "../test/fakeHost";
import { buildFeedbackRequest, FEEDBACK_TIMEOUT_MS, sendFeedback } from "./feedback";
import * as redaction from "./redact";
import { APP_VERSION } from "./serverApi";

afterEach(() => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("sendFeedback", () => {
  beforeEach(() => vi.stubEnv("VITE_TOVRIN_API_BASE", "https://api.test/"));

  it.each([
    [200, "sent"],
    [204, "sent"],
    [299, "sent"],
    [301, "error"],
    [429, "error"],
    [500, "error"],
  ])("turns a status of %d into %s", async (status, result) => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response(null, { status })),
    );
    expect(await sendFeedback("Nice", "en")).toBe(result);
  });

  it("is offline when the request fails", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(() => Promise.reject(new TypeError("Failed to fetch"))),
    );
    expect(await sendFeedback("Nice", "en")).toBe("offline");
  });

  it("is offline when the server takes longer than 15 seconds", async () => {
    vi.useFakeTimers();
    vi.stubGlobal(
      "fetch",
      vi.fn(
        (_url: string, init: RequestInit) =>
          new Promise<Response>((resolve, reject) => {
            const late = setTimeout(() => resolve(new Response(null, { status: 200 })), 20_000);
            init.signal?.addEventListener("abort", () => {
              clearTimeout(late);
              reject(new DOMException("aborted", "AbortError"));
            });
          }),
      ),
    );
    const result = sendFeedback("Nice", "en");
    await vi.advanceTimersByTimeAsync(FEEDBACK_TIMEOUT_MS);
    expect(await result).toBe("offline");
  });

  it("posts the trimmed, redacted note with the locale and version", async () => {
    const fetch = vi.fn(async () => new Response(null, { status: 200 }));
    vi.stubGlobal("fetch", fetch);
    await sendFeedback("  My file C:\\Users\\ann\\Desktop\\notes.txt vanished  ", "uk");
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe("https://api.test/v1/feedback");
    expect(init.headers).toEqual({ "content-type": "application/json" });
    expect(APP_VERSION).toMatch(/^\d+\.\d+\.\d+$/);
    expect(init.body).toBe(`{"text":"My file [folder] vanished","locale":"uk","app_version":"${APP_VERSION}"}`);
  });
});

describe("buildFeedbackRequest", () => {
  it("cuts a note that redaction made longer to 2,000 characters", () => {
    const note = "1.2.3.4 ".repeat(250).trim();
    expect(note).toHaveLength(1999);
    const text = buildFeedbackRequest(note, "en", redaction).text;
    expect(text).toHaveLength(2000);
    expect(text).toBe("[address] ".repeat(200));
  });

  it.each([
    ["uk", "uk"],
    ["en", "en"],
    ["de", "en"],
  ])("sends locale %s as %s", (language, locale) => {
    expect(buildFeedbackRequest("x", language, redaction).locale).toBe(locale);
  });
});

describe("sendFeedback without a base address", () => {
  beforeEach(() => vi.stubEnv("VITE_TOVRIN_API_BASE", ""));

  it("is not set up inside the application window", async () => {
    const host = installFakeHost();
    const fetch = vi.fn();
    vi.stubGlobal("fetch", fetch);
    expect(await sendFeedback("Nice", "en")).toBe("not_set_up");
    expect(fetch).not.toHaveBeenCalled();
    await host.remove();
  });

  it("pretends to send in preview mode", async () => {
    vi.useFakeTimers();
    const fetch = vi.fn();
    vi.stubGlobal("fetch", fetch);
    const result = sendFeedback("Nice", "en");
    await vi.advanceTimersByTimeAsync(400);
    expect(await result).toBe("sent");
    expect(fetch).not.toHaveBeenCalled();
  });
});
