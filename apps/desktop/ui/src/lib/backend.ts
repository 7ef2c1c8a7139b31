// The application's commands as the page calls them. One backend answers them for the whole page:
// inside the application window the application itself, in an ordinary browser the preview, whose
// sample data is a chunk of its own that the application window never fetches.

import { inAppShell, invoke, listen } from "./bridge";
import { PROGRESS_EVENTS, type AppCommand, type ArgList, type ProgressArg, type ResultOf } from "./commands";

/** Each command with its arguments, then a callback for its progress events where it sends any. */
export type Backend = {
  readonly [C in AppCommand]: (...call: [...ArgList<C>, ...ProgressArg<C>]) => Promise<ResultOf<C>>;
};

type AnyCall = (...call: unknown[]) => Promise<unknown>;

/** A backend whose every command is `call` for that command. */
function backendOf(call: (command: AppCommand) => AnyCall): Backend {
  const commands = Object.keys(PROGRESS_EVENTS) as AppCommand[];
  return Object.fromEntries(commands.map((command) => [command, call(command)])) as unknown as Backend;
}

/**
 * The application, through the host's bridge. A command with progress events subscribes first and
 * is sent only once the subscription stands, so no event is missed; the subscription ends when
 * the command settles, whichever way.
 */
export const appBackend: Backend = backendOf((command) => async (...call) => {
  const event = PROGRESS_EVENTS[command];
  const onProgress = event === null ? null : (call.pop() as (payload: unknown) => void);
  // What is left is the arguments, whose types were checked where the backend was called.
  const args = call[0];
  const send = () => (invoke as (command: AppCommand, args?: unknown) => Promise<unknown>)(command, args);
  if (event === null || onProgress === null) return send();
  const unlisten = await listen(event, onProgress);
  try {
    return await send();
  } finally {
    unlisten();
  }
});

let chosen: Backend | null = null;
let choosing: Promise<Backend> | null = null;

/**
 * Picks the page's backend: the application inside its window, otherwise a fresh preview. The
 * page calls it once at start; until then the first command makes the choice.
 */
export function chooseBackend(): Promise<Backend> {
  if (inAppShell()) {
    chosen = appBackend;
    choosing = Promise.resolve(appBackend);
    return choosing;
  }
  chosen = null;
  const pending = import("./preview").then(({ previewBackend }) => {
    const preview = previewBackend();
    if (choosing === pending) chosen = preview;
    return preview;
  });
  choosing = pending;
  return pending;
}

/** Sends each command to the backend once it is chosen. */
const onceChosen = backendOf(
  (command) =>
    (...call) =>
      (choosing ?? chooseBackend()).then((b) => (b[command] as AnyCall)(...call)),
);

/** The page's backend; before it is chosen, its commands wait for the choice. */
export function backend(): Backend {
  return chosen ?? onceChosen;
}

/** For the commands nobody waits for and whose failure has nothing to show: opening and restarting. */
export function unawaited(call: Promise<unknown>): void {
  call.catch(() => undefined);
}
