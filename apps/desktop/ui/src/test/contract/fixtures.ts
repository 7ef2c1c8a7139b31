// What the application answered on simulated PCs, one file per call: written by the shell's
// contract test (apps/desktop/shell/tests/contract_test.cpp, TOVRIN_UPDATE_CONTRACT=1 rewrites
// them), which also fails while the application would answer differently.
import type { FakeHost } from "../fakeHost";

export interface Exchange {
  command: string;
  args: Record<string, unknown>;
  /** The events the call brought, before its answer. */
  events: { event: string; payload: unknown }[];
  ok: boolean;
  /** The result, or the rejection's text when ok is false. */
  answer: unknown;
}

const files = import.meta.glob<Exchange>("./*/*.json", { eager: true, import: "default" });

/** Every recorded call by "<pc>/<name>", such as "sample/topic_check.disk". */
export const exchanges: ReadonlyMap<string, Exchange> = new Map(
  Object.entries(files).map(([path, exchange]) => [path.replace(/^\.\//, "").replace(/\.json$/, ""), exchange]),
);

export function exchange(name: string): Exchange {
  const found = exchanges.get(name);
  if (!found) throw new Error(`no recorded call ${name}`);
  return found;
}

/** A recorded result, typed as the page reads it. */
export function answerOf<T>(name: string): T {
  const found = exchange(name);
  if (!found.ok) throw new Error(`${name} was rejected`);
  return found.answer as T;
}

/**
 * Answers the page's commands from recorded calls, as the application did: the call's events
 * first, then its result or its rejection text. Several calls of one command are answered in the
 * order given; the last one answers every further call.
 */
export function serve(host: FakeHost, ...names: string[]): void {
  const queues = new Map<string, Exchange[]>();
  for (const name of names) {
    const recorded = exchange(name);
    queues.set(recorded.command, [...(queues.get(recorded.command) ?? []), recorded]);
  }
  for (const [command, queue] of queues) {
    host.on(command, () => {
      const recorded = queue.length > 1 ? queue.shift()! : queue[0]!;
      for (const { event, payload } of recorded.events) host.emit(event, payload);
      return recorded.ok ? structuredClone(recorded.answer) : Promise.reject(recorded.answer);
    });
  }
}

/** The arguments the page sent with each call of `command`. */
export function sentArgs(host: FakeHost, command: string): unknown[] {
  return host.calls.filter((call) => call.cmd === command).map((call) => call.args);
}
