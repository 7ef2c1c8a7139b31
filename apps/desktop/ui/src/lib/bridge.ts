// The one module that talks to the host. Everything else reaches the application through here.

import { MAIN_WINDOW, type ArgList, type CommandName, type EventName, type Events, type ResultOf } from "./commands";

export interface HostEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

interface HostInternals {
  invoke(cmd: string, args?: object): Promise<unknown>;
  transformCallback(fn: (message: HostEvent) => void): number;
}

declare global {
  interface Window {
    __TOVRIN_SHELL__?: boolean;
    __TOVRIN_INTERNALS__?: HostInternals;
  }
}

/** Attribute that makes an element a handle for moving the window. */
export const DRAG_REGION_ATTR = "data-tovrin-drag-region";

/** True when the page runs inside the application window; checked at every call. */
export function inAppShell(): boolean {
  return window.__TOVRIN_SHELL__ === true;
}

function internals(): HostInternals {
  const host = window.__TOVRIN_INTERNALS__;
  if (!host) throw new Error("not running inside the application window");
  return host;
}

/**
 * Sends one command; rejects with the host's plain error text. The result is the command's result
 * type (see commands.ts): the host answers each command with that shape, as the recorded contract
 * pins down.
 */
export async function invoke<C extends CommandName>(cmd: C, ...args: ArgList<C>): Promise<ResultOf<C>> {
  return (await internals().invoke(cmd, args[0])) as ResultOf<C>;
}

export type UnlistenFn = () => void;

/**
 * Subscribes to a host event. Resolves once the subscription is in place, so a command sent
 * afterwards cannot emit events the handler misses.
 */
export async function listen<E extends EventName>(
  event: E,
  handler: (payload: Events[E]) => void,
): Promise<UnlistenFn> {
  const callbackId = internals().transformCallback((message) => handler(message.payload as Events[E]));
  const eventId = await invoke("plugin:event|listen", { event, handler: callbackId });
  return () => {
    invoke("plugin:event|unlisten", { event, eventId }).catch(() => undefined);
  };
}

export const appWindow = {
  isMaximized: () => invoke("plugin:window|is_maximized", MAIN_WINDOW),
  minimize: () => invoke("plugin:window|minimize", MAIN_WINDOW),
  toggleMaximize: () => invoke("plugin:window|toggle_maximize", MAIN_WINDOW),
  close: () => invoke("plugin:window|close", MAIN_WINDOW),
  onResized: (handler: () => void) => listen("window-resized", handler),
  setLanguage: (language: "en" | "uk") => invoke("plugin:window|set_language", { language }),
};

export const autostart = {
  isEnabled: () => invoke("plugin:autostart|is_enabled"),
  enable: () => invoke("plugin:autostart|enable"),
  disable: () => invoke("plugin:autostart|disable"),
};
