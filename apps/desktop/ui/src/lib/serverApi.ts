// The maker's server API, used by the assistant and the feedback form. Checks and fixes never need it.

import type { redactorFor, redactText } from "./redact";

/** The build's base address with one trailing "/" removed; empty when the build has none. */
export function apiBase(): string {
  const base = (import.meta.env.VITE_TOVRIN_API_BASE ?? "").trim();
  return base.endsWith("/") ? base.slice(0, -1) : base;
}

/** The version sent with feedback. */
export const APP_VERSION: string = __APP_VERSION__;

export const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Sends a JSON body by POST; the signal ends the request, including the reading of its body. */
export function postJson(url: string, body: unknown, signal: AbortSignal): Promise<Response> {
  return fetch(url, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
    signal,
  });
}

/** What the clients use of redaction. */
export interface Redaction {
  redactText: typeof redactText;
  redactorFor: typeof redactorFor;
}

/**
 * Redaction is a chunk of its own, fetched when the first text is sent: most sessions never send
 * one, and the page starts without it.
 */
export const loadRedaction = (): Promise<Redaction> => import("./redact");
