import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { vi } from "vitest";
import "../../i18n";
import type { FeedbackResult } from "../../lib/feedback";
import { useChats, type Conversation } from "../../stores/chats";
import { defaultPrefs, prefsOf, usePrefs, type Prefs } from "../../stores/prefs";
import { SettingsScreen } from "./SettingsScreen";

const sendFeedback = vi.hoisted(() => vi.fn());
vi.mock("../../lib/feedback", async (original) => ({
  ...(await original<typeof import("../../lib/feedback")>()),
  sendFeedback,
}));

const chat = (id: string, archived = false): Conversation => ({
  id,
  ...(archived ? { archived } : {}),
  title: id,
  at: 1,
  msgs: [{ from: "user", text: id }],
});

const group = (legend: string) => within(screen.getByRole("group", { name: legend }));

beforeEach(() => {
  localStorage.clear();
  usePrefs.setState({ ...defaultPrefs(), onboarded: true });
  useChats.setState({ chats: [] });
  sendFeedback.mockReset();
});

describe("choices", () => {
  it("shows each preference's current value, with null language as the system choice", () => {
    usePrefs.setState({ theme: "dark", autostart: false });
    render(<SettingsScreen />);
    expect(group("Language").getByRole("radio", { name: "Same as Windows" })).toBeChecked();
    expect(group("Appearance").getByRole("radio", { name: "Dark" })).toBeChecked();
    expect(group("Start with Windows").getByRole("radio", { name: "Off" })).toBeChecked();
    expect(group("Sounds").getByRole("radio", { name: "On" })).toBeChecked();
    expect(
      screen.getByText(
        "Opens minimized when the computer starts, so I'm at hand when something goes wrong. Turn it off any time.",
      ),
    ).toBeInTheDocument();
    expect(
      screen.getByText("At start and once a day. The check changes nothing; it only tells you what it found."),
    ).toBeInTheDocument();
  });

  it.each<[string, string, Partial<Prefs>, Partial<Prefs>]>([
    ["Language", "Українська", {}, { language: "uk" }],
    ["Language", "Same as Windows", { language: "en" }, { language: null }],
    ["Appearance", "Light", {}, { theme: "light" }],
    ["Sounds", "Off", {}, { sound: false }],
    ["Start with Windows", "Off", {}, { autostart: false }],
    ["Check automatically", "Off", {}, { autoCheck: false }],
    ["Animations", "Off", {}, { motion: false }],
    ["Animations", "On", { motion: false }, { motion: true }],
    ["Assistant", "Off: nothing is sent anywhere", {}, { assistant: false }],
  ])("%s: choosing %s writes it at once", (legend, choice, before, after) => {
    usePrefs.setState(before);
    const expected = { ...prefsOf(usePrefs.getState()), ...after };
    render(<SettingsScreen />);
    fireEvent.click(group(legend).getByRole("radio", { name: choice }));
    expect(prefsOf(usePrefs.getState())).toEqual(expected);
  });

  it("keeps saved conversations when the assistant is switched off", () => {
    useChats.setState({ chats: [chat("a")] });
    render(<SettingsScreen />);
    fireEvent.click(group("Assistant").getByRole("radio", { name: "Off: nothing is sent anywhere" }));
    expect(useChats.getState().chats).toHaveLength(1);
  });
});

describe("privacy", () => {
  it("asks before deleting every saved conversation, archived ones too, and keeps the focus in place", () => {
    useChats.setState({ chats: [chat("a"), chat("b", true), chat("c")] });
    render(<SettingsScreen />);
    expect(screen.getByText("3 conversations with the assistant are kept on this computer.")).toBeInTheDocument();
    const open = () => fireEvent.click(screen.getByRole("button", { name: "Delete conversation history" }));

    // Cancel, and Escape, keep everything and give the focus back to the button.
    for (const close of [
      () => fireEvent.click(screen.getByRole("button", { name: "Cancel" })),
      () => fireEvent.keyDown(document.activeElement as Element, { key: "Escape" }),
    ]) {
      open();
      const question = screen.getByRole("group", { name: "Delete every conversation with the assistant for good?" });
      expect(question).toHaveFocus();
      expect(useChats.getState().chats).toHaveLength(3);
      close();
      expect(screen.queryByText("Delete every conversation with the assistant for good?")).toBeNull();
      expect(screen.getByRole("button", { name: "Delete conversation history" })).toHaveFocus();
      expect(useChats.getState().chats).toHaveLength(3);
    }

    open();
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(useChats.getState().chats).toEqual([]);
    const status = screen.getByText("Conversation history deleted.");
    expect(status).toHaveAttribute("role", "status");
    expect(status).toHaveFocus();
    expect(screen.queryByRole("button", { name: "Delete conversation history" })).toBeNull();
  });

  it.each([
    [0, null],
    [1, "1 conversation with the assistant is kept on this computer."],
  ])("with %d saved shows %s", (count, text) => {
    useChats.setState({ chats: Array.from({ length: count }, (_, i) => chat(`c${i}`)) });
    render(<SettingsScreen />);
    if (text) expect(screen.getByText(text)).toBeInTheDocument();
    else expect(screen.queryByRole("button", { name: "Delete conversation history" })).toBeNull();
  });
});

describe("feedback", () => {
  const field = () => screen.getByRole("textbox", { name: "What worked, what didn't, what was confusing?" });
  const send = () => screen.getByRole("button", { name: /Send feedback|Sending…/ });

  function answerWith() {
    let resolve!: (r: FeedbackResult) => void;
    sendFeedback.mockImplementation(() => new Promise<FeedbackResult>((r) => (resolve = r)));
    return async (result: FeedbackResult) => act(async () => resolve(result));
  }

  it("cannot send a blank note, and is described by its hint", () => {
    render(<SettingsScreen />);
    expect(field()).toHaveAccessibleDescription(/This is a test version\./);
    expect(field()).toHaveAttribute("maxLength", "2000");
    expect(send()).toBeDisabled();
    fireEvent.change(field(), { target: { value: "   " } });
    expect(send()).toBeDisabled();
    fireEvent.submit(field().closest("form")!);
    expect(sendFeedback).not.toHaveBeenCalled();
  });

  it("sends once, shows the result, and empties the field only after success", async () => {
    const answer = answerWith();
    render(<SettingsScreen />);
    fireEvent.change(field(), { target: { value: "  The check was quick  " } });
    fireEvent.click(send());
    expect(send()).toHaveTextContent("Sending…");
    expect(send()).toBeDisabled();
    fireEvent.submit(field().closest("form")!);
    expect(sendFeedback).toHaveBeenCalledTimes(1);
    expect(sendFeedback).toHaveBeenCalledWith("  The check was quick  ", "en");

    await answer("offline");
    const status = screen.getByRole("status");
    expect(status).toHaveTextContent("No internet connection. Try again when you're online.");
    // The result reads under the note, before the button.
    expect(field().compareDocumentPosition(status) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(status.compareDocumentPosition(send()) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(field()).toHaveValue("  The check was quick  ");
    expect(send()).toHaveTextContent("Send feedback");

    fireEvent.click(send());
    await answer("error");
    expect(screen.getByText("Something went wrong. Please try again later.")).toBeInTheDocument();

    fireEvent.click(send());
    await answer("sent");
    expect(screen.getByText("Thank you! We got your note.")).toBeInTheDocument();
    expect(field()).toHaveValue("");
  });

  it("says so when the build cannot send feedback", async () => {
    const answer = answerWith();
    render(<SettingsScreen />);
    fireEvent.change(field(), { target: { value: "Hi" } });
    fireEvent.click(send());
    await answer("not_set_up");
    expect(screen.getByText("Sending feedback isn't available in this build yet.")).toBeInTheDocument();
  });
});
