// Sends the feedback note to the maker's server API.

import { inAppShell } from "./bridge";
import { cutText } from "./cut";
import { APP_VERSION, apiBase, loadRedaction, postJson, wait, type Redaction } from "./serverApi";

export const FEEDBACK_RESULTS = ["sent", "offline", "error", "not_set_up"] as const;
export type FeedbackResult = (typeof FEEDBACK_RESULTS)[number];

export const FEEDBACK_LIMIT = 2000;
export const FEEDBACK_TIMEOUT_MS = 15_000;
const PREVIEW_DELAY_MS = 400;

export interface FeedbackRequest {
  text: string;
  locale: "en" | "uk";
  app_version: string;
}

/** The note is trimmed, redacted, then cut to its limit. */
export function buildFeedbackRequest(text: string, locale: string, { redactText }: Redaction): FeedbackRequest {
  return {
    text: cutText(redactText(text.trim()), FEEDBACK_LIMIT),
    locale: locale === "uk" ? "uk" : "en",
    app_version: APP_VERSION,
  };
}

/** Never throws; the response body is not read. */
export async function sendFeedback(text: string, locale: string): Promise<FeedbackResult> {
  const base = apiBase();
  if (base === "") {
    if (inAppShell()) return "not_set_up";
    await wait(PREVIEW_DELAY_MS);
    return "sent";
  }
  let request: FeedbackRequest;
  try {
    request = buildFeedbackRequest(text, locale, await loadRedaction());
  } catch {
    // Nothing is sent unredacted.
    return "error";
  }
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), FEEDBACK_TIMEOUT_MS);
  try {
    const response = await postJson(`${base}/v1/feedback`, request, controller.signal);
    return response.status >= 200 && response.status <= 299 ? "sent" : "error";
  } catch {
    return "offline";
  } finally {
    clearTimeout(timer);
  }
}
