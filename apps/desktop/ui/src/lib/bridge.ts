// The one module that talks to the host. Everything else reaches the application through here.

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

/** Sends one command; rejects with the host's plain error text. */
export async function invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return (await internals().invoke(cmd, args)) as T;
}

export type UnlistenFn = () => void;

/**
 * Subscribes to a host event. Resolves once the subscription is in place, so a command sent
 * afterwards cannot emit events the handler misses.
 */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  const callbackId = internals().transformCallback((message) => handler(message.payload as T));
  const eventId = await invoke<number>("plugin:event|listen", { event, handler: callbackId });
  return () => {
    invoke("plugin:event|unlisten", { event, eventId }).catch(() => undefined);
  };
}

const MAIN = { label: "main" };

export const appWindow = {
  isMaximized: () => invoke<boolean>("plugin:window|is_maximized", MAIN),
  minimize: () => invoke<null>("plugin:window|minimize", MAIN),
  toggleMaximize: () => invoke<null>("plugin:window|toggle_maximize", MAIN),
  close: () => invoke<null>("plugin:window|close", MAIN),
  onResized: (handler: () => void) => listen("window-resized", handler),
};

export const autostart = {
  isEnabled: () => invoke<boolean>("plugin:autostart|is_enabled"),
  enable: () => invoke<null>("plugin:autostart|enable"),
  disable: () => invoke<null>("plugin:autostart|disable"),
};
