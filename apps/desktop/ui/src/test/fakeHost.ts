// A stand-in for the host's page bridge: records every command and delivers events to listeners.
import { chooseBackend } from "../lib/backend";
import type { HostEvent } from "../lib/bridge";

type Handler = (args: Record<string, unknown> | undefined) => unknown;

export interface FakeHost {
  calls: { cmd: string; args: Record<string, unknown> | undefined }[];
  /** Answers a command; a thrown error or rejected promise becomes the command's rejection. */
  on(cmd: string, handler: Handler): void;
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
  commands(): string[];
  /** Leaves the browser's preview chosen; the promise settles once its chunk has loaded. */
  remove(): Promise<void>;
}

export function installFakeHost(): FakeHost {
  const handlers = new Map<string, Handler>();
  const callbacks = new Map<number, (message: HostEvent) => void>();
  const subscriptions = new Map<number, { event: string; callback: number }>();
  let nextId = 1;
  const calls: FakeHost["calls"] = [];

  handlers.set("plugin:event|listen", (args) => {
    const id = nextId++;
    subscriptions.set(id, { event: String(args?.event), callback: Number(args?.handler) });
    return id;
  });
  handlers.set("plugin:event|unlisten", (args) => {
    subscriptions.delete(Number(args?.eventId));
    return null;
  });

  window.__TOVRIN_SHELL__ = true;
  window.__TOVRIN_INTERNALS__ = {
    invoke: async (cmd: string, args?: object) => {
      calls.push({ cmd, args: args as Record<string, unknown> | undefined });
      const handler = handlers.get(cmd);
      if (!handler) return null;
      return handler(args as Record<string, unknown> | undefined);
    },
    transformCallback: (fn) => {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
  };

  // The page chooses its backend once, at start: a host coming or going is a new start.
  void chooseBackend();

  return {
    calls,
    on: (cmd, handler) => handlers.set(cmd, handler),
    emit: (event, payload) => {
      for (const [id, sub] of subscriptions) {
        if (sub.event === event) callbacks.get(sub.callback)?.({ event, id, payload });
      }
    },
    listenerCount: (event) => [...subscriptions.values()].filter((s) => s.event === event).length,
    commands: () => calls.map((c) => c.cmd),
    remove: () => {
      delete window.__TOVRIN_SHELL__;
      delete window.__TOVRIN_INTERNALS__;
      // Awaited by afterEach: an import still loading when the test file's environment is torn
      // down fails the run.
      return chooseBackend().then(() => undefined);
    },
  };
}
