// Types of the stand-in host (standInHost.mjs) for the page's own tests.

/** One recorded call of the contract: its events, then its answer or its rejection text. */
export interface Recording {
  events?: { event: string; payload: unknown }[];
  ok?: boolean;
  answer: unknown;
}

export type CommandHandler = (args: Record<string, unknown> | undefined) => unknown;

export interface StandInHost {
  calls: { cmd: string; args: Record<string, unknown> | undefined }[];
  state: { maximized: boolean; autostart: boolean };
  emit(event: string, payload: unknown): void;
  on(cmd: string, handler: CommandHandler): void;
  listenerCount(event: string): number;
  commands(): string[];
  fail(cmd: string, options?: { after?: number }): void;
  succeed(cmd: string): void;
  hold(cmd: string): void;
  release(cmd: string): void;
  remove(): void;
}

export function installStandInHost(options?: {
  records?: Record<string, Recording>;
  persist?: string | null;
}): StandInHost;
