// Conversations with the assistant, kept only on this computer in local storage.

import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import type { AssistantReply, NoticeKind } from "../lib/assistant";
import { nowMs } from "../lib/clock";
import { cutText } from "../lib/cut";
import { localStore } from "./prefs";

export type ChatEntry =
  | { from: "user"; text: string; local?: boolean }
  | { from: "local"; text: string }
  | { from: "assistant"; reply: AssistantReply }
  | { from: "notice"; kind: NoticeKind; retry: string };

export interface Conversation {
  id: string;
  archived?: boolean;
  title: string;
  /** Milliseconds since 1970 of the last save. */
  at: number;
  msgs: ChatEntry[];
}

export interface ChatsStore {
  /** Newest first, archived ones included. */
  chats: Conversation[];
  save: (id: string, entries: readonly ChatEntry[]) => void;
  remove: (id: string) => void;
  archive: (id: string, archived: boolean) => void;
  clear: () => void;
}

/** Storage key: its prefix comes from the first builds and stays, so what users saved is still found. */
export const CHATS_KEY = "qvr.chats";
export const CHATS_VERSION = 1;
export const MAX_CHATS = 30;
const TITLE_LENGTH = 60;

/** What is stored of a conversation: no notices, and replies without their fix cards. */
export function slimEntries(entries: readonly ChatEntry[]): ChatEntry[] {
  return entries.flatMap((entry): ChatEntry[] => {
    if (entry.from === "notice") return [];
    if (entry.from === "assistant") return [{ from: "assistant", reply: { ...entry.reply, fixes: [] } }];
    return [entry];
  });
}

/** The first user text on one line, at most 60 characters. */
export function conversationTitle(entries: readonly ChatEntry[]): string {
  const first = entries.find((entry) => entry.from === "user");
  if (!first || first.from !== "user") return "";
  const text = first.text.trim().replace(/\s+/g, " ");
  return text.length > TITLE_LENGTH ? `${cutText(text, TITLE_LENGTH - 1)}…` : text;
}

/** "c", the time in base 36 and four random base-36 digits. */
export function newConversationId(): string {
  const random = Array.from({ length: 4 }, () => Math.floor(Math.random() * 36).toString(36)).join("");
  return `c${Date.now().toString(36)}${random}`;
}

// Stored conversations are read back defensively: the page renders them, so an entry of another
// shape is dropped instead of breaking the screen.

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const strings = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];

function storedEntry(value: unknown): ChatEntry | null {
  if (!isRecord(value)) return null;
  if ((value.from === "user" || value.from === "local") && typeof value.text === "string") {
    return value.from === "user" && value.local === true
      ? { from: "user", text: value.text, local: true }
      : ({ from: value.from, text: value.text } as ChatEntry);
  }
  if (value.from === "assistant" && isRecord(value.reply) && typeof value.reply.text === "string") {
    const reply = value.reply;
    const steps = Array.isArray(reply.steps)
      ? reply.steps.filter(
          (s): s is { title: string; body: string } =>
            isRecord(s) && typeof s.title === "string" && typeof s.body === "string",
        )
      : [];
    return {
      from: "assistant",
      reply: {
        text: String(reply.text),
        fixes: [],
        steps: steps.map(({ title, body }) => ({ title, body })),
        quickReplies: strings(reply.quickReplies),
        pages: strings(reply.pages) as AssistantReply["pages"],
        software: strings(reply.software) as AssistantReply["software"],
        needsMoreInfo: reply.needsMoreInfo === true,
      },
    };
  }
  return null;
}

function storedConversation(value: unknown): Conversation | null {
  if (!isRecord(value) || typeof value.id !== "string" || !Array.isArray(value.msgs)) return null;
  const msgs = value.msgs.map(storedEntry).filter((e): e is ChatEntry => e !== null);
  return {
    id: value.id,
    ...(value.archived === true ? { archived: true } : {}),
    title: typeof value.title === "string" ? value.title : conversationTitle(msgs),
    at: typeof value.at === "number" ? value.at : 0,
    msgs,
  };
}

export const useChats = create<ChatsStore>()(
  persist(
    (set) => ({
      chats: [],
      save: (id, entries) => {
        const msgs = slimEntries(entries);
        // A conversation without a user entry is not worth keeping, and nothing is written.
        if (!msgs.some((entry) => entry.from === "user")) return;
        set((state) => {
          const archived = state.chats.find((chat) => chat.id === id)?.archived === true;
          const chat: Conversation = {
            id,
            ...(archived ? { archived: true } : {}),
            title: conversationTitle(msgs),
            at: nowMs(),
            msgs,
          };
          return { chats: [chat, ...state.chats.filter((c) => c.id !== id)].slice(0, MAX_CHATS) };
        });
      },
      remove: (id) => set((state) => ({ chats: state.chats.filter((chat) => chat.id !== id) })),
      archive: (id, archived) =>
        set((state) => ({ chats: state.chats.map((chat) => (chat.id === id ? { ...chat, archived } : chat)) })),
      clear: () => set({ chats: [] }),
    }),
    {
      name: CHATS_KEY,
      version: CHATS_VERSION,
      storage: createJSONStorage(localStore),
      partialize: (state) => ({ chats: state.chats }),
      merge: (persisted, current) => {
        const stored = isRecord(persisted) && Array.isArray(persisted.chats) ? persisted.chats : [];
        const chats = stored
          .map(storedConversation)
          .filter((c): c is Conversation => c !== null)
          .slice(0, MAX_CHATS);
        return { ...current, chats };
      },
    },
  ),
);
