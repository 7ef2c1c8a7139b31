// Every command the page sends to the host, with what it sends and what it gets back, and every
// event it listens to. The bridge accepts only these names, so a caller gets the result's type
// from the command and cannot send arguments the command does not take.

import type * as wire from "./types";

type Command<Args, Result> = { args: Args; result: Result };
/** A command sent without arguments. */
type Bare<Result> = Command<undefined, Result>;

/** The application's own commands. */
export interface AppCommands {
  scan: Bare<wire.ScanReport>;
  topic_check: Command<{ topic: wire.Topic }, wire.TopicReport>;
  network_check: Bare<wire.NetworkReport>;
  /** True when the scan found threats. */
  defender_scan: Bare<boolean>;
  apply_fixes: Command<{ fixes: wire.FixRequest[] }, wire.ApplyReport>;
  history: Bare<wire.HistoryItem[]>;
  undo_fix: Command<{ id: number }, null>;
  preview_fix: Command<{ recipeId: wire.RecipeId; params: Record<string, unknown> }, wire.FixPreview>;
  open_system_page: Command<{ page: wire.SystemPage }, null>;
  open_website: Command<{ site: wire.Site }, null>;
  restart_computer: Bare<null>;
}

/**
 * The event each command reports its progress with, null for none; listened to from before the
 * command is sent until it settles. It also lists every application command for run time.
 */
export const PROGRESS_EVENTS = {
  scan: "scan-step",
  topic_check: "topic-step",
  network_check: "network-step",
  defender_scan: null,
  apply_fixes: null,
  history: null,
  undo_fix: null,
  preview_fix: null,
  open_system_page: null,
  open_website: null,
  restart_computer: null,
} as const satisfies Record<AppCommand, EventName | null>;

/** The one window the plug-in commands address. */
export const MAIN_WINDOW = { label: "main" } as const;
type MainWindow = typeof MAIN_WINDOW;

/** The host's plug-ins: events, the window, the start-up entry, notifications and the opener. */
export interface PluginCommands {
  "plugin:event|listen": Command<{ event: EventName; handler: number }, number>;
  "plugin:event|unlisten": Command<{ event: EventName; eventId: number }, null>;
  "plugin:window|is_maximized": Command<MainWindow, boolean>;
  "plugin:window|minimize": Command<MainWindow, null>;
  "plugin:window|toggle_maximize": Command<MainWindow, null>;
  "plugin:window|close": Command<MainWindow, null>;
  /** Kept by the host for its own dialogs (a failed start), which then speak the page's language. */
  "plugin:window|set_language": Command<{ language: "en" | "uk" }, null>;
  "plugin:autostart|is_enabled": Bare<boolean>;
  "plugin:autostart|enable": Bare<null>;
  "plugin:autostart|disable": Bare<null>;
  /** Null when the host cannot tell. */
  "plugin:notification|is_permission_granted": Bare<boolean | null>;
  "plugin:notification|request_permission": Bare<string>;
  "plugin:notification|notify": Command<{ options: { title: string; body: string } }, null>;
  "plugin:opener|open_url": Command<{ url: string }, null>;
}

export type Commands = AppCommands & PluginCommands;
export type CommandName = keyof Commands;
export type AppCommand = keyof AppCommands;
export type ArgsOf<C extends CommandName> = Commands[C]["args"];
export type ResultOf<C extends CommandName> = Commands[C]["result"];
/** The arguments as the bridge takes them: none for a command without arguments. */
export type ArgList<C extends CommandName> = ArgsOf<C> extends undefined ? [] : [args: ArgsOf<C>];
type ProgressOf<C extends AppCommand> = (typeof PROGRESS_EVENTS)[C];
/** The callback that takes a command's progress events, for the commands that send any. */
export type ProgressArg<C extends AppCommand> =
  ProgressOf<C> extends EventName ? [onProgress: (payload: Events[ProgressOf<C>]) => void] : [];

/** The host's events and their payloads. */
export interface Events {
  "scan-step": wire.ProbeArea;
  "topic-step": wire.ProbeArea;
  "network-step": { step: wire.NetworkStep; state: wire.StepState };
  "window-resized": { width: number; height: number };
}
export type EventName = keyof Events;
