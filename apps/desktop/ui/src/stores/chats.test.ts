import { vi } from "vitest";
import { sampleReply } from "../lib/assistant";
import type { ChatEntry } from "./chats";

const KEY = "qvr.chats";

/** A fresh copy of the store, loading whatever local storage holds now. */
async function loadChats() {
  vi.resetModules();
  return import("./chats");
}

const stored = () => JSON.parse(localStorage.getItem(KEY) ?? "null");

const user = (text: string): ChatEntry => ({ from: "user", text });
const reply: ChatEntry = { from: "assistant", reply: sampleReply("en") };
const notice: ChatEntry = { from: "notice", kind: "timeout", retry: "hello" };

describe("conversationTitle", () => {
  it.each([
    ["the first user text", [reply, user("Printer is offline"), user("Second")], "Printer is offline"],
    ["white space folded", [user("  Wi-Fi\n\nkeeps   dropping  ")], "Wi-Fi keeps dropping"],
    ["exactly 60 characters kept", [user("x".repeat(60))], "x".repeat(60)],
    ["61 characters cut to 59 and an ellipsis", [user("x".repeat(61))], `${"x".repeat(59)}…`],
    ["no user entry", [reply], ""],
  ])("%s", async (_name, entries, title) => {
    const { conversationTitle } = await loadChats();
    expect(conversationTitle(entries)).toBe(title);
  });
});

describe("newConversationId", () => {
  it("is c, the time in base 36 and four random digits, different each time", async () => {
    const { newConversationId } = await loadChats();
    vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_000);
    const a = newConversationId();
    const b = newConversationId();
    vi.restoreAllMocks();
    expect(a).toMatch(new RegExp(`^c${(1_700_000_000_000).toString(36)}[0-9a-z]{4}$`));
    expect(a).not.toBe(b);
  });
});

describe("ChatsStore", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => vi.restoreAllMocks());

  it("stores a slimmed conversation as soon as it has a user entry, under version 1", async () => {
    const { useChats } = await loadChats();
    useChats.getState().save("c1", []);
    useChats.getState().save("c1", [reply]);
    expect(localStorage.getItem(KEY)).toBeNull();

    vi.spyOn(Date, "now").mockReturnValue(1000);
    useChats.getState().save("c1", [user("Slow PC"), reply, notice]);
    expect(stored()).toEqual({
      state: {
        chats: [
          {
            id: "c1",
            title: "Slow PC",
            at: 1000,
            msgs: [user("Slow PC"), { from: "assistant", reply: { ...sampleReply("en"), fixes: [] } }],
          },
        ],
      },
      version: 1,
    });
  });

  it("puts the saved conversation first, replacing its older copy, and keeps 30", async () => {
    const { useChats } = await loadChats();
    const save = useChats.getState().save;
    for (let i = 0; i < 30; i += 1) save(`c${i}`, [user(`chat ${i}`)]);
    useChats.getState().archive("c0", true);
    save("c15", [user("chat 15"), reply]);
    expect(
      useChats
        .getState()
        .chats.map((c) => c.id)
        .slice(0, 2),
    ).toEqual(["c15", "c29"]);
    expect(useChats.getState().chats).toHaveLength(30);

    // The 31st drops the one saved longest ago, archived or not.
    save("c30", [user("chat 30")]);
    const ids = useChats.getState().chats.map((c) => c.id);
    expect(ids).toHaveLength(30);
    expect(ids).not.toContain("c0");
    expect(ids.filter((id) => id === "c15")).toHaveLength(1);
  });

  it("keeps a conversation archived when it is saved again, and archives, removes and clears", async () => {
    const { useChats } = await loadChats();
    const s = () => useChats.getState();
    s().save("a", [user("one")]);
    s().save("b", [user("two")]);
    s().archive("a", true);
    s().save("a", [user("one"), reply]);
    expect(s().chats[0]).toMatchObject({ id: "a", archived: true });
    s().archive("a", false);
    expect(s().chats[0]?.archived).toBe(false);
    s().remove("a");
    expect(s().chats.map((c) => c.id)).toEqual(["b"]);
    s().clear();
    expect(s().chats).toEqual([]);
    expect(stored().state.chats).toEqual([]);
  });

  it("reads its conversations back after a reload", async () => {
    (await loadChats()).useChats.getState().save("c1", [user("Hello"), reply]);
    const { useChats } = await loadChats();
    expect(useChats.getState().chats).toMatchObject([{ id: "c1", title: "Hello", msgs: [user("Hello"), {}] }]);
  });

  it("ignores a stored value of another version", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    localStorage.setItem(
      KEY,
      JSON.stringify({ state: { chats: [{ id: "x", title: "t", at: 1, msgs: [] }] }, version: 0 }),
    );
    const { useChats } = await loadChats();
    expect(useChats.getState().chats).toEqual([]);
  });

  it("drops stored conversations and entries it could not show", async () => {
    localStorage.setItem(
      KEY,
      JSON.stringify({
        state: {
          chats: [
            "junk",
            { id: 5, msgs: [] },
            {
              id: "ok",
              title: "Hi",
              at: 5,
              msgs: [
                { from: "user", text: "Hi" },
                { from: "user", text: { html: "<b>" } },
                { from: "assistant", reply: { text: "Yes", steps: [{ title: 1 }], quickReplies: ["Why?", 2] } },
                { from: "alien" },
              ],
            },
          ],
        },
        version: 1,
      }),
    );
    const { useChats } = await loadChats();
    expect(useChats.getState().chats).toEqual([
      {
        id: "ok",
        title: "Hi",
        at: 5,
        msgs: [
          { from: "user", text: "Hi" },
          {
            from: "assistant",
            reply: {
              text: "Yes",
              fixes: [],
              steps: [],
              quickReplies: ["Why?"],
              pages: [],
              software: [],
              needsMoreInfo: false,
            },
          },
        ],
      },
    ]);
  });
});
