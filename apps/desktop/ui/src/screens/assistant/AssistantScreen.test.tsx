import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { vi } from "vitest";
import "../../i18n";
import type { AssistantReply, ChatInput, ChatResult } from "../../lib/assistant";
import { sampleScanReport } from "../../lib/sample";
import type { ApplyReport, FixRequest } from "../../lib/types";
import { useChats, type Conversation } from "../../stores/chats";
import { initialChecks, useChecks } from "../../stores/checks";
import { initialNavigation, useNavigation } from "../../stores/navigation";
import { defaultPrefs, usePrefs } from "../../stores/prefs";
import { AssistantScreen } from "./AssistantScreen";
import { deferred, finding } from "../../test/reports";

const mocks = vi.hoisted(() => ({
  sendChat: vi.fn(),
  runScan: vi.fn(),
  applyFixes: vi.fn(),
  openSystemPage: vi.fn(),
  openWebsite: vi.fn(),
}));

vi.mock("../../lib/assistant", async (original) => ({
  ...(await original<typeof import("../../lib/assistant")>()),
  sendChat: mocks.sendChat,
}));

vi.mock("../../lib/backend", async (original) => ({
  ...(await original<typeof import("../../lib/backend")>()),
  backend: () => ({
    scan: mocks.runScan,
    apply_fixes: mocks.applyFixes,
    open_system_page: mocks.openSystemPage,
    open_website: mocks.openWebsite,
  }),
}));

/** Each sendChat call waits for the test to answer it. */
function chatQueue() {
  const pending: { input: ChatInput; answer: (r: ChatResult) => Promise<void> }[] = [];
  mocks.sendChat.mockImplementation((input: ChatInput) => {
    const d = deferred<ChatResult>();
    pending.push({
      input,
      answer: async (result) => {
        await act(async () => d.resolve(result));
      },
    });
    return d.promise;
  });
  return pending;
}

function reply(over: Partial<AssistantReply> = {}): ChatResult {
  return {
    kind: "reply",
    reply: {
      text: "Here is what I think",
      fixes: [],
      steps: [],
      quickReplies: [],
      pages: [],
      software: [],
      needsMoreInfo: false,
      ...over,
    },
  };
}

async function ask(text: string) {
  const input = screen.getByRole("textbox", { name: "Your message" });
  fireEvent.change(input, { target: { value: text } });
  await act(async () => {
    fireEvent.submit(input.closest("form")!);
  });
}

const log = () => screen.getByRole("log", { name: "Conversation with the assistant" });
const userBubbles = () => [...log().querySelectorAll(".bubble-user")].map((b) => b.textContent);

beforeEach(() => {
  localStorage.clear();
  useNavigation.setState({ ...initialNavigation(), screen: "assistant" });
  useChecks.setState({ ...initialChecks(), report: sampleScanReport() });
  useChats.setState({ chats: [] });
  usePrefs.setState(defaultPrefs());
  Object.values(mocks).forEach((m) => m.mockReset());
  mocks.openSystemPage.mockResolvedValue(null);
  mocks.openWebsite.mockResolvedValue(null);
});

describe("asking", () => {
  it("runs a quiet full check first when there is no report, then shows the reply's parts", async () => {
    useChecks.setState({ report: null, lastCheck: null });
    const scan = deferred<ReturnType<typeof sampleScanReport>>();
    mocks.runScan.mockReturnValue(scan.promise);
    const chats = chatQueue();
    render(<AssistantScreen />);

    await ask("  Websites don't open  ");
    expect(userBubbles()).toEqual(["Websites don't open"]);
    expect(within(log()).getByText("Thinking…")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Send" })).toBeDisabled();
    expect(chats).toHaveLength(0);

    await act(async () => scan.resolve({ ...sampleScanReport(), demo: false }));
    expect(useChecks.getState().report?.findings).toHaveLength(5);
    expect(useChecks.getState().lastCheck).toBeNull();
    expect(chats[0]?.input).toEqual({
      locale: "en",
      message: "Websites don't open",
      history: [],
      report: { ...sampleScanReport(), demo: false },
      followup: undefined,
    });

    await chats[0]!.answer(
      reply({
        fixes: [
          {
            request: { finding_id: "disk_low", recipe_id: "free_disk_space", params: { bytes: 1_400_000_000 } },
            explanation: "",
            changes: ["action.disk_clean.area.user_temp", "action.disk_clean.area.crash_dumps"],
            reversible: false,
          },
          {
            request: { finding_id: "assistant", recipe_id: "clear_proxy", params: {} },
            explanation: "",
            changes: ["action.network.clear_proxy"],
            reversible: true,
          },
        ],
        steps: [{ title: "Restart the router", body: "Off for 30 seconds." }],
        pages: ["network_settings"],
        software: ["speedtest"],
        quickReplies: ["How long?"],
      }),
    );
    expect(within(log()).queryByText("Thinking…")).toBeNull();
    expect(within(log()).getByText("Here is what I think")).toBeInTheDocument();

    // Fix cards: the recipe's own words when the server gave none, as something to do, not as
    // done; the disk card warns it is final.
    expect(within(log()).getByText("Free 1.4 GB")).toBeInTheDocument();
    expect(within(log()).getAllByText("This can't be undone.")).toHaveLength(1);
    expect(within(log()).getByText("Turn off the proxy")).toBeInTheDocument();
    expect(within(log()).queryByText("Turned off the proxy")).toBeNull();
    const what = within(log()).getAllByRole("button", { name: "What changes?" })[0]!;
    const list = document.getElementById(what.getAttribute("aria-controls")!)!;
    expect(what).toHaveAttribute("aria-expanded", "false");
    expect(list).not.toBeVisible();
    fireEvent.click(what);
    expect(what).toHaveAttribute("aria-expanded", "true");
    expect(list).toBeVisible();
    expect([...list.querySelectorAll("li")].map((li) => li.textContent)).toEqual(["Temporary files", "Crash reports"]);

    expect(within(log()).getByText("Things only you can do")).toBeInTheDocument();
    expect(within(log()).getByText("Restart the router")).toBeInTheDocument();
    fireEvent.click(within(log()).getByRole("button", { name: "Open network settings" }));
    expect(mocks.openSystemPage).toHaveBeenCalledWith({ page: "network_settings" });
    expect(within(log()).getByText("Speedtest")).toBeInTheDocument();
    fireEvent.click(within(log()).getByRole("button", { name: "Open the Speedtest website" }));
    expect(mocks.openWebsite).toHaveBeenCalledWith({ site: "speedtest" });

    for (const name of ["How long?", "It helped", "Didn't help"])
      expect(within(log()).getByRole("button", { name })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Send" })).toBeEnabled();
  });

  it("sends with no report when the quiet check fails", async () => {
    useChecks.setState({ report: null });
    mocks.runScan.mockRejectedValue("journal unavailable");
    const chats = chatQueue();
    render(<AssistantScreen />);
    await ask("Hi");
    expect(chats[0]?.input.report).toBeNull();
  });

  it.each([
    ["programs alone", [], reply({ software: ["wiztree"] })],
    [
      "a reply that needs more information",
      ["Yes", "No"],
      reply({ needsMoreInfo: true, steps: [{ title: "a", body: "" }], quickReplies: ["Yes", "No"] }),
    ],
    ["a step", ["It helped", "Didn't help"], reply({ steps: [{ title: "a", body: "b" }] })],
    ["a page", ["It helped", "Didn't help"], reply({ pages: ["wifi"] })],
    ["nothing to act on", [], reply()],
  ])("after %s offers %j", async (_name, buttons, result) => {
    const chats = chatQueue();
    render(<AssistantScreen />);
    await ask("Hi");
    await chats[0]!.answer(result);
    const row = log().querySelector(".quick-replies");
    expect(
      row
        ? within(row as HTMLElement)
            .getAllByRole("button")
            .map((b) => b.textContent)
        : [],
    ).toEqual(buttons);
  });

  it("shows the follow-up buttons only under the last entry", async () => {
    const chats = chatQueue();
    render(<AssistantScreen />);
    await ask("Hi");
    await chats[0]!.answer(reply({ quickReplies: ["Tell me more"], pages: ["wifi"] }));
    screen.getByRole("button", { name: "Tell me more" }).focus();
    fireEvent.click(screen.getByRole("button", { name: "Tell me more" }));
    await act(async () => undefined);
    expect(userBubbles()).toEqual(["Hi", "Tell me more"]);
    expect(screen.queryByRole("button", { name: "Tell me more" })).toBeNull();
    expect(screen.queryByRole("button", { name: "It helped" })).toBeNull();
    // The pressed reply is gone: the focus waits in the ask box, which stays in the tab order.
    expect(screen.getByRole("textbox", { name: "Your message" })).toHaveFocus();
    expect(screen.getByRole("textbox", { name: "Your message" })).not.toHaveAttribute("tabindex");
    expect(chats[1]?.input.history).toEqual([
      { role: "user", text: "Hi" },
      { role: "assistant", text: "Here is what I think" },
    ]);
  });

  it("answers 'It helped' locally and sends 'Didn't help' as a follow-up", async () => {
    const chats = chatQueue();
    render(<AssistantScreen />);
    await ask("Slow PC");
    await chats[0]!.answer(reply({ pages: ["startup_apps"] }));
    screen.getByRole("button", { name: "It helped" }).focus();
    fireEvent.click(screen.getByRole("button", { name: "It helped" }));
    expect(
      within(log()).getByText("Great, glad it helped! If anything else comes up, just write."),
    ).toBeInTheDocument();
    expect(screen.getByRole("textbox", { name: "Your message" })).toHaveFocus();
    expect(chats).toHaveLength(1);

    await ask("Still slow");
    await chats[1]!.answer(reply({ pages: ["startup_apps"] }));
    fireEvent.click(screen.getByRole("button", { name: "Didn't help" }));
    await act(async () => undefined);
    expect(chats[2]?.input).toMatchObject({
      message: "Didn't help",
      followup: "not_helped",
      history: [
        { role: "user", text: "Slow PC" },
        { role: "assistant", text: "Here is what I think" },
        { role: "user", text: "Still slow" },
        { role: "assistant", text: "Here is what I think" },
      ],
    });
  });
});

describe("notices", () => {
  it("retries a timed-out question in its own place with the same history", async () => {
    const chats = chatQueue();
    render(<AssistantScreen />);
    await ask("First");
    await chats[0]!.answer(reply());
    await ask("Second");
    await chats[1]!.answer({ kind: "timeout" });
    expect(within(log()).getByText("That took too long. Please try again.")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await act(async () => undefined);
    expect(userBubbles()).toEqual(["First", "Second"]);
    expect(chats[2]?.input.message).toBe("Second");
    expect(chats[2]?.input.history).toEqual(chats[1]?.input.history);
    await chats[2]!.answer(reply({ text: "Now it worked" }));
    expect(within(log()).queryByText("That took too long. Please try again.")).toBeNull();
    expect(screen.queryByRole("button", { name: "Try again" })).toBeNull();
  });

  it.each([
    ["offline", "I'm offline right now, but I can still check your connection.", "Check the connection"],
    ["error", "Something went wrong on my side. Please try again in a minute.", "Try again"],
    ["not_set_up", "The assistant isn't connected in this version yet. Checks and fixes still work as usual.", null],
  ] as const)("shows the %s notice in the page's own words", async (kind, text, button) => {
    const chats = chatQueue();
    render(<AssistantScreen />);
    await ask("Hi");
    await chats[0]!.answer({ kind });
    const group = within(log()).getByText(text).closest(".reply-group") as HTMLElement;
    expect(
      within(group)
        .queryAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(button ? [button] : []);
    if (kind === "offline") {
      fireEvent.click(within(group).getByRole("button"));
      expect(useNavigation.getState().screen).toBe("network");
    }
  });

  it("never stores a notice, so a reopened conversation ends with the question", async () => {
    const chats = chatQueue();
    render(<AssistantScreen />);
    await ask("Hi");
    await chats[0]!.answer({ kind: "error" });
    expect(useChats.getState().chats[0]?.msgs).toEqual([{ from: "user", text: "Hi" }]);
  });
});

describe("the check summary", () => {
  it("counts new programs only while some are not confirmed as the user's", async () => {
    const newApps = finding("new_apps", { count: 2, names: "Alpha, Bravo", days: 14 });
    useChecks.setState({ report: { findings: [newApps], fine: [], defender_scan: false, demo: false } });
    usePrefs.setState({ knownApps: ["Alpha"] });
    const chats = chatQueue();
    render(<AssistantScreen />);
    await ask("Is this program safe?");
    expect(chats[0]?.input.report?.findings).toEqual([
      { ...newApps, args: { ...newApps.args, count: 1, names: "Bravo" } },
    ]);
    await chats[0]!.answer(reply());

    act(() => usePrefs.setState({ knownApps: ["Alpha", "Bravo"] }));
    await ask("And now?");
    expect(chats[1]?.input.report?.findings).toEqual([]);
  });
});

describe("applying a proposed fix", () => {
  it("applies the one fix and opens the done screen; a failed apply leaves the conversation as it was", async () => {
    const chats = chatQueue();
    render(<AssistantScreen />);
    await ask("Websites don't open");
    const flush: FixRequest = { finding_id: "assistant", recipe_id: "flush_dns", params: {} };
    await chats[0]!.answer(
      reply({
        fixes: [
          {
            request: flush,
            explanation: "Clear the saved addresses",
            changes: ["action.network.flush_dns"],
            reversible: false,
          },
          { request: flush, explanation: "Once more", changes: ["action.network.flush_dns"], reversible: false },
        ],
      }),
    );
    const first = deferred<ApplyReport>();
    mocks.applyFixes.mockReturnValueOnce(first.promise);
    const buttons = () => within(log()).getAllByRole("button", { name: "Do it" });
    fireEvent.click(buttons()[0]!);
    expect(buttons().every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
    await act(async () => first.reject("journal unavailable"));
    expect(buttons().every((b) => !(b as HTMLButtonElement).disabled)).toBe(true);
    expect(useNavigation.getState().screen).toBe("assistant");
    // The refusal is said in the conversation, under the card.
    expect([...log().querySelectorAll(".bubble")].at(-1)).toHaveTextContent(
      "Something went wrong. Nothing was changed.",
    );

    const report: ApplyReport = {
      outcomes: [
        {
          finding_id: "assistant",
          recipe_id: "flush_dns",
          entry_id: 4,
          ok: true,
          changed: [],
          undoable: false,
          freed_bytes: null,
          result_unknown: false,
          journal_failed: false,
          blocked_by: null,
          blocked_undoable: false,
        },
      ],
      restore_point: false,
    };
    mocks.applyFixes.mockResolvedValueOnce(report);
    await act(async () => fireEvent.click(buttons()[1]!));
    expect(mocks.applyFixes).toHaveBeenLastCalledWith({ fixes: [flush] });
    expect(useNavigation.getState().screen).toBe("done");
    expect(useChecks.getState()).toMatchObject({ outcomes: report.outcomes, restorePoint: false });
  });

  // The refusal belongs to the conversation whose card was pressed: one the user opened or
  // started meanwhile neither shows it nor is saved under the other's name.
  it.each([
    ["a past conversation is opened", () => fireEvent.click(screen.getByText("Wi-Fi drops")), ["Wi-Fi drops"]],
    [
      "a new conversation is started",
      () => fireEvent.click(screen.getByRole("button", { name: "New conversation" })),
      [],
    ],
  ])("says a refused fix in its own conversation only, when %s while it runs", async (_name, leave, shown) => {
    useChats.setState({ chats: [conversation("a", "Wi-Fi drops")] });
    const chats = chatQueue();
    render(<AssistantScreen />);
    await ask("Websites don't open");
    const flush: FixRequest = { finding_id: "assistant", recipe_id: "flush_dns", params: {} };
    await chats[0]!.answer(
      reply({ fixes: [{ request: flush, explanation: "", changes: ["action.network.flush_dns"], reversible: false }] }),
    );
    const pressed = useChats.getState().chats.find((c) => c.title === "Websites don't open")!;
    const refused = deferred<ApplyReport>();
    mocks.applyFixes.mockReturnValueOnce(refused.promise);
    fireEvent.click(within(log()).getByRole("button", { name: "Do it" }));
    if (shown.length > 0) fireEvent.click(screen.getByRole("button", { name: "Past conversations (1)" }));
    leave();
    await act(async () => refused.reject("journal unavailable"));

    expect(userBubbles()).toEqual(shown);
    expect(log()).not.toHaveTextContent("Something went wrong.");
    expect(useChats.getState().chats.map(({ id, msgs }) => ({ id, msgs }))).toEqual(
      expect.arrayContaining([
        { id: pressed.id, msgs: pressed.msgs },
        { id: "a", msgs: conversation("a", "Wi-Fi drops").msgs },
      ]),
    );
  });
});

describe("drafts and the assistant switch", () => {
  it("sends a draft at once, whole in the bubble, and takes only one per visit", async () => {
    const chats = chatQueue();
    const long = "x".repeat(2500);
    useNavigation.setState({ draft: long });
    render(<AssistantScreen />);
    await act(async () => undefined);
    expect(useNavigation.getState().draft).toBe("");
    expect(userBubbles()).toEqual([long]);
    expect(chats[0]?.input.message).toBe(long);
    await chats[0]!.answer(reply());

    await act(async () => useNavigation.setState({ draft: "later" }));
    expect(chats).toHaveLength(1);
    expect(useNavigation.getState().draft).toBe("later");
  });

  it("holds a draft while the assistant is off and sends it once it is turned on", async () => {
    const chats = chatQueue();
    usePrefs.setState({ assistant: false });
    useChats.setState({ chats: [conversation("old", "Earlier question")] });
    useNavigation.setState({ draft: "Printer" });
    render(<AssistantScreen />);
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(
      screen.getByText(
        "The assistant is turned off, so nothing is sent anywhere. Checks and fixes still work as usual.",
      ),
    ).toBeInTheDocument();
    // Saved conversations stay readable.
    fireEvent.click(screen.getByRole("button", { name: "Past conversations (1)" }));
    expect(screen.getByText("Earlier question")).toBeInTheDocument();
    expect(chats).toHaveLength(0);

    fireEvent.click(screen.getByRole("button", { name: "Turn the assistant on" }));
    await act(async () => undefined);
    expect(usePrefs.getState().assistant).toBe(true);
    expect(chats[0]?.input.message).toBe("Printer");
    expect(screen.getByRole("textbox", { name: "Your message" })).toBeInTheDocument();
  });
});

function conversation(id: string, title: string, extra: Partial<Conversation> = {}): Conversation {
  return {
    id,
    title,
    at: Date.UTC(2025, 2, 7, 14, 5),
    msgs: [
      { from: "user", text: title },
      { from: "assistant", reply: (reply() as { reply: AssistantReply }).reply },
    ],
    ...extra,
  };
}

describe("conversations", () => {
  it("saves as soon as the question exists, and keeps the question when the user leaves before the reply", async () => {
    const chats = chatQueue();
    const { unmount } = render(<AssistantScreen />);
    expect(useChats.getState().chats).toEqual([]);
    await ask("Where did my space go?");
    expect(useChats.getState().chats).toMatchObject([{ title: "Where did my space go?", msgs: [{ from: "user" }] }]);
    unmount();
    await chats[0]!.answer(reply());
    expect(useChats.getState().chats[0]?.msgs).toEqual([{ from: "user", text: "Where did my space go?" }]);
  });

  it("starts a new conversation on demand and lists the others, archived ones counted", async () => {
    const chats = chatQueue();
    render(<AssistantScreen />);
    expect(screen.queryByRole("button", { name: "New conversation" })).toBeNull();
    await ask("One");
    await chats[0]!.answer(reply());
    fireEvent.click(screen.getByRole("button", { name: "New conversation" }));
    expect(userBubbles()).toEqual([]);
    await ask("Two");
    expect(screen.getByRole("button", { name: "New conversation" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Past conversations (1)" })).toBeDisabled();
    await chats[1]!.answer(reply());
    expect(useChats.getState().chats.map((c) => c.title)).toEqual(["Two", "One"]);
  });

  it("opens, archives, brings back and deletes past conversations", async () => {
    useChats.setState({
      chats: [
        conversation("a", "Wi-Fi drops"),
        conversation("b", "Printer", { archived: true }),
        conversation("c", "Slow start"),
      ],
    });
    render(<AssistantScreen />);
    fireEvent.click(screen.getByRole("button", { name: "Past conversations (3)" }));
    expect(screen.getByRole("heading", { name: "Past conversations" })).toBeInTheDocument();
    const titles = () => [...document.querySelectorAll(".past-title")].map((el) => el.textContent);
    expect(titles()).toEqual(["Wi-Fi drops", "Slow start"]);
    expect(document.querySelector(".past-time")?.textContent).toMatch(/March/);
    expect(screen.getByText("Conversations are kept only on this computer.")).toBeInTheDocument();

    // Delete asks first, with the focus on the question; Cancel keeps it and gives the focus back.
    const deleteSlow = () => screen.getByRole("button", { name: "Delete the conversation “Slow start”" });
    fireEvent.click(deleteSlow());
    expect(screen.getByRole("group", { name: "Delete this conversation for good?" })).toHaveFocus();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(deleteSlow()).toHaveFocus();
    // Deleting moves the focus to the row now in its place (for the last row, the one before it).
    fireEvent.click(deleteSlow());
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(useChats.getState().chats.map((c) => c.id)).toEqual(["a", "b"]);
    expect(screen.getByRole("button", { name: /^Wi-Fi drops/ })).toHaveFocus();

    fireEvent.click(screen.getByRole("button", { name: "Archive the conversation “Wi-Fi drops”" }));
    expect(titles()).toEqual([]);
    // Archiving the last row shown leaves the focus on the list's heading.
    expect(screen.getByRole("heading", { name: "Past conversations" })).toHaveFocus();
    expect(screen.getByText("Nothing here yet.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Archive (2)" }));
    expect(screen.getByRole("heading", { name: "Archived conversations" })).toBeInTheDocument();
    expect(titles()).toEqual(["Wi-Fi drops", "Printer"]);
    fireEvent.click(screen.getByRole("button", { name: "Bring back “Wi-Fi drops” from the archive" }));
    expect(titles()).toEqual(["Printer"]);

    // Reopening an archived one shows its entries, moves it to the top and keeps it archived.
    fireEvent.click(screen.getByText("Printer"));
    expect(userBubbles()).toEqual(["Printer"]);
    expect(within(log()).getByText("Here is what I think")).toBeInTheDocument();
    expect(useChats.getState().chats[0]).toMatchObject({ id: "b", archived: true });
  });

  it("closes the list and shows the open conversation again once the last other one is deleted", async () => {
    const chats = chatQueue();
    useChats.setState({ chats: [conversation("a", "Wi-Fi drops")] });
    render(<AssistantScreen />);
    await ask("Printer is offline");
    await chats[0]!.answer(reply());
    fireEvent.click(screen.getByRole("button", { name: "Past conversations (1)" }));
    expect(screen.queryByRole("log")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Delete the conversation “Wi-Fi drops”" }));
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(screen.queryByRole("heading", { name: "Past conversations" })).toBeNull();
    expect(userBubbles()).toEqual(["Printer is offline"]);
    expect(screen.getByRole("heading", { level: 1, name: "Assistant" })).toHaveFocus();
  });
});
