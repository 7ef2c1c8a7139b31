// When redaction cannot be loaded, nothing is sent: an unredacted text never leaves.
import { vi } from "vitest";
import { sendChat } from "./assistant";
import { sendFeedback } from "./feedback";

vi.mock("./redact", () => {
  throw new Error("the chunk did not load");
});

afterEach(() => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
});

it("sends neither a chat message nor feedback without redaction", async () => {
  vi.stubEnv("VITE_TOVRIN_API_BASE", "https://api.test");
  const fetch = vi.fn(async () => new Response('{"text":"Hi"}', { status: 200 }));
  vi.stubGlobal("fetch", fetch);
  const chat = await sendChat({ locale: "en", message: "C:\\Users\\Olena\\x", history: [], report: null });
  expect(chat).toEqual({ kind: "error" });
  expect(await sendFeedback("C:\\Users\\Olena\\x", "en")).toBe("error");
  expect(fetch).not.toHaveBeenCalled();
});
