// Client of the maker's chat API: builds the request, reads the reply, and keeps only what the page
// can act on. Every proposed fix is checked against the last report and previewed by the
// application before the user sees it, so the server can neither pick a recipe the page did not
// offer nor choose a fix's parameters.

import { backend } from "./backend";
import { inAppShell } from "./bridge";
import { cutText } from "./cut";
import { apiBase, loadRedaction, postJson, wait, type Redaction } from "./serverApi";
import type { FixPreview, FixRequest, RecipeId, ScanReport, Severity, Site, SystemPage } from "./types";

export type Locale = "en" | "uk";

export interface ChatTurn {
  role: "user" | "assistant";
  text: string;
}

export interface ProposedFix extends FixPreview {
  request: FixRequest;
  /** Empty when the server gave none. */
  explanation: string;
}

export interface UserStep {
  title: string;
  body: string;
}

export interface AssistantReply {
  text: string;
  fixes: ProposedFix[];
  steps: UserStep[];
  quickReplies: string[];
  pages: SystemPage[];
  software: Site[];
  needsMoreInfo: boolean;
}

export const NOTICE_KINDS = ["offline", "timeout", "error", "not_set_up"] as const;
export type NoticeKind = (typeof NOTICE_KINDS)[number];

export type ChatResult = { kind: "reply"; reply: AssistantReply } | { kind: NoticeKind };

export type Followup = "not_helped";

export interface ChatInput {
  locale: Locale;
  message: string;
  /** Earlier turns, oldest first; only the last 20 are sent. */
  history: readonly ChatTurn[];
  report: ScanReport | null;
  followup?: Followup;
}

export const MESSAGE_LIMIT = 2000;
export const HISTORY_TEXT_LIMIT = 4000;
export const HISTORY_TURNS = 20;
export const CHAT_TIMEOUT_MS = 30_000;
const PREVIEW_DELAY_MS = 600;
const DIAGNOSTICS_KEYS = 40;
const ALL_FINE_LIMIT = 100;
const DIAGNOSTICS_KEY = /^[a-z0-9_]{1,64}$/;

// Descriptions go to the server in English whatever the page language.

export const alwaysOfferedRecipes: readonly { recipe_id: RecipeId; description: string }[] = [
  {
    recipe_id: "flush_dns",
    description: "Forget the remembered website addresses. Helps when some websites don't open but others do.",
  },
  {
    recipe_id: "clear_proxy",
    description: "Turn off a proxy setting that stops the internet from working. Does nothing if none is set.",
  },
];

export const findingRecipes: readonly { recipe_id: RecipeId; description: string }[] = [
  {
    recipe_id: "disable_startup_items",
    description:
      "Stop the programs the check picked from starting with Windows, so the PC starts faster. Can be undone.",
  },
  {
    recipe_id: "free_disk_space",
    description:
      "Delete temporary files, browser caches and crash reports the check measured. Frees space; cannot be undone.",
  },
];

export const settingsPageLinks: readonly { id: SystemPage; description: string }[] = [
  { id: "windows_update", description: "Windows Update." },
  { id: "windows_security", description: "Windows Security (antivirus, firewall)." },
  { id: "storage_settings", description: "Storage settings and Storage Sense." },
  { id: "network_settings", description: "Network status and settings." },
  { id: "proxy_settings", description: "Proxy settings." },
  { id: "installed_apps", description: "Installed apps (uninstall a program)." },
  { id: "startup_apps", description: "Apps that start with Windows." },
  { id: "display", description: "Screen: brightness, size of text, resolution." },
  { id: "power", description: "Power and sleep: when the screen turns off and the PC sleeps." },
  { id: "battery", description: "Battery and battery saver." },
  { id: "sound", description: "Sound: speakers, headphones, microphone." },
  { id: "bluetooth", description: "Bluetooth and devices." },
  { id: "printers", description: "Printers and scanners." },
  { id: "notifications", description: "Notifications." },
  { id: "default_apps", description: "Default apps (browser, mail, photos)." },
  { id: "troubleshoot", description: "Windows troubleshooters." },
  { id: "wifi", description: "Wi-Fi networks." },
  { id: "mouse", description: "Mouse and touchpad." },
  { id: "date_time", description: "Date and time." },
  { id: "recovery", description: "Recovery: reset this PC, go back." },
  { id: "backup", description: "Windows Backup." },
  { id: "camera", description: "Which apps may use the camera." },
  { id: "microphone", description: "Which apps may use the microphone." },
];

/** The name is also what the assistant screen shows for a program. */
export const softwareLinks: readonly { id: Site; name: string; description: string }[] = [
  {
    id: "adwcleaner",
    name: "Malwarebytes AdwCleaner",
    description: "Free. Finds and removes adware, unwanted toolbars and browser hijackers.",
  },
  {
    id: "malwarebytes",
    name: "Malwarebytes",
    description: "Free scanner for a second opinion on malware, next to Windows Security.",
  },
  { id: "ublock_origin", name: "uBlock Origin", description: "Free browser extension that blocks ads and pop-ups." },
  { id: "wiztree", name: "WizTree", description: "Free for home use. Shows what takes up space on the disk." },
  {
    id: "crystaldiskinfo",
    name: "CrystalDiskInfo",
    description: "Free. Shows whether the disk is healthy or wearing out.",
  },
  { id: "speedtest", name: "Speedtest", description: "Website that measures internet speed. Nothing to install." },
];

const pageIds: ReadonlySet<string> = new Set(settingsPageLinks.map((link) => link.id));
const siteIds: ReadonlySet<string> = new Set(softwareLinks.map((link) => link.id));

export function softwareName(id: Site): string {
  return softwareLinks.find((link) => link.id === id)?.name ?? id;
}

export type Diagnostics = Record<string, string | number | boolean>;

/**
 * A flat summary of the report: severities by finding id and the findings' numeric and yes/no
 * arguments. It goes through redaction like every text sent: the areas' names are redacted before
 * they are cut, and a key that redaction would change is left out.
 */
export function buildDiagnostics(report: ScanReport | null, { redactText }: Redaction): Diagnostics {
  // A key of the summary: of the allowed form, and one that redaction leaves as it is.
  const isSummaryKey = (key: string) => DIAGNOSTICS_KEY.test(key) && redactText(key) === key;
  const out: Diagnostics = { checked: report !== null };
  if (!report) return out;
  out.all_fine = cutText(redactText(report.fine.join(",")), ALL_FINE_LIMIT);
  out.defender_scan_available = report.defender_scan;
  const size = () => Object.keys(out).length;
  for (const finding of report.findings) {
    if (size() >= DIAGNOSTICS_KEYS) break;
    // Free text never leaves: ids are checked, and text, list and object arguments are skipped.
    if (typeof finding.id !== "string" || !isSummaryKey(finding.id)) continue;
    out[finding.id] = finding.severity as Severity;
    for (const [name, value] of Object.entries(finding.args ?? {})) {
      const key = `${finding.id}_${name}`;
      if (!isSummaryKey(key)) continue;
      if (typeof value !== "number" && typeof value !== "boolean") continue;
      if (size() >= DIAGNOSTICS_KEYS) continue;
      out[key] = value;
    }
  }
  return out;
}

export interface CatalogEntry {
  recipe_id: string;
  description: string;
  params_schema: Record<string, never>;
}

/** The fixes the server may propose: the two always offered, then those the report's findings carry. */
export function buildCatalog(report: ScanReport | null): CatalogEntry[] {
  const carried = new Set((report?.findings ?? []).map((f) => f.recipe_id));
  return [...alwaysOfferedRecipes, ...findingRecipes.filter((r) => carried.has(r.recipe_id))].map((r) => ({
    recipe_id: r.recipe_id,
    description: r.description,
    params_schema: {},
  }));
}

export interface LinkEntry {
  id: string;
  kind: "page" | "software";
  description: string;
}

export function buildLinks(): LinkEntry[] {
  return [
    ...settingsPageLinks.map(({ id, description }) => ({ id, kind: "page" as const, description })),
    ...softwareLinks.map(({ id, name, description }) => ({
      id,
      kind: "software" as const,
      description: `${name}: ${description}`,
    })),
  ];
}

export interface ChatRequest {
  locale: Locale;
  message: string;
  history: ChatTurn[];
  diagnostics: Diagnostics;
  catalog: CatalogEntry[];
  links: LinkEntry[];
  followup?: Followup;
}

/**
 * The request body, fields in wire order; only the copy sent is redacted, each text before it is
 * cut. A name that any text of the conversation gives away (a profile folder, a computer's name)
 * is masked in all of them, also where a turn names it on its own.
 */
export function buildChatRequest(input: ChatInput, redaction: Redaction): ChatRequest {
  const redact = redaction.redactorFor([input.message, ...input.history.map((turn) => turn.text)]);
  const request: ChatRequest = {
    locale: input.locale,
    message: cutText(redact(input.message), MESSAGE_LIMIT),
    history: input.history.slice(-HISTORY_TURNS).map((turn) => ({
      role: turn.role,
      text: cutText(redact(turn.text), HISTORY_TEXT_LIMIT),
    })),
    diagnostics: buildDiagnostics(input.report, redaction),
    catalog: buildCatalog(input.report),
    links: buildLinks(),
  };
  if (input.followup) request.followup = input.followup;
  return request;
}

/** The request for a proposed recipe, with parameters taken from the report, never from the server. */
export function fixRequestFor(recipeId: string, report: ScanReport | null): FixRequest | null {
  const offered = alwaysOfferedRecipes.find((r) => r.recipe_id === recipeId);
  if (offered) return { finding_id: "assistant", recipe_id: offered.recipe_id, params: {} };
  if (findingRecipes.some((r) => r.recipe_id === recipeId)) {
    const finding = report?.findings.find((f) => f.recipe_id === recipeId);
    return finding?.recipe_id ? { finding_id: finding.id, recipe_id: finding.recipe_id, params: finding.params } : null;
  }
  return null;
}

/** What the fix would do, or null when it changes nothing or the application refused the request. */
export async function previewChanges(request: FixRequest): Promise<FixPreview | null> {
  try {
    const preview = await backend().preview_fix({ recipeId: request.recipe_id, params: request.params });
    return preview.changes.length > 0 ? preview : null;
  } catch {
    return null;
  }
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** Known ids of a reply value: texts only, first occurrence kept, at most three. */
export function pickKnownIds<T extends string>(value: unknown, known: ReadonlySet<string>): T[] {
  if (!Array.isArray(value)) return [];
  const out: T[] = [];
  for (const entry of value) {
    if (out.length === 3) break;
    if (typeof entry === "string" && known.has(entry) && !out.includes(entry as T)) out.push(entry as T);
  }
  return out;
}

/** Proposed fixes that the page offers and the application can preview; previews run one after another. */
export async function checkProposedFixes(proposed: unknown, report: ScanReport | null): Promise<ProposedFix[]> {
  const entries = Array.isArray(proposed) ? proposed : [];
  const kept: ProposedFix[] = [];
  for (const entry of entries) {
    const recipeId = isRecord(entry) ? entry.recipe_id : undefined;
    const request = typeof recipeId === "string" ? fixRequestFor(recipeId, report) : null;
    const preview = request ? await previewChanges(request) : null;
    if (request && preview) {
      const explanation = isRecord(entry) && typeof entry.explanation === "string" ? entry.explanation : "";
      kept.push({ request, explanation, ...preview });
    } else {
      console.warn("assistant: dropped proposed fix", String(recipeId).slice(0, 64));
    }
  }
  return kept;
}

// The page renders these lists as text, so elements of another form are left out rather than shown.

function userSteps(value: unknown): UserStep[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((step) =>
    isRecord(step) && typeof step.title === "string" && step.title !== ""
      ? [{ title: step.title, body: typeof step.body === "string" ? step.body : "" }]
      : [],
  );
}

function quickReplies(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return value.filter((reply): reply is string => typeof reply === "string" && reply.trim() !== "");
}

export async function readReply(body: Record<string, unknown>, report: ScanReport | null): Promise<AssistantReply> {
  return {
    text: body.text as string,
    fixes: await checkProposedFixes(body.proposed_fixes, report),
    steps: userSteps(body.user_steps),
    quickReplies: quickReplies(body.quick_replies),
    pages: pickKnownIds<SystemPage>(body.settings_pages, pageIds),
    software: pickKnownIds<Site>(body.software, siteIds),
    needsMoreInfo: body.needs_more_info === true,
  };
}

/** What preview mode answers when the build has no server. */
export function sampleReply(locale: Locale): AssistantReply {
  const uk = locale === "uk";
  return {
    text: uk
      ? "Схоже, деякі сайти не відкриваються через збережені старі адреси. Я можу їх очистити, це безпечно. Якщо не допоможе, перезавантажте роутер."
      : "It looks like some websites don't open because of old saved addresses. I can clear them; it's safe. If that doesn't help, restart your router.",
    fixes: [
      {
        request: { finding_id: "assistant", recipe_id: "flush_dns", params: {} },
        // Named as something to do, as every fix card is: nothing has been done yet.
        explanation: uk ? "Очистити збережені адреси сайтів" : "Clear the saved website addresses",
        changes: ["action.network.flush_dns"],
        reversible: false,
      },
    ],
    steps: [
      uk
        ? { title: "Перезавантажте роутер", body: "Від'єднайте його від розетки на 30 секунд, потім увімкніть знову." }
        : { title: "Restart your router", body: "Unplug it for 30 seconds, then plug it back in." },
    ],
    quickReplies: [uk ? "Як перезавантажити роутер?" : "How do I restart the router?"],
    pages: ["network_settings"],
    software: ["speedtest"],
    needsMoreInfo: false,
  };
}

/** Asks the server; never throws for network, server or reply faults. */
export async function sendChat(input: ChatInput): Promise<ChatResult> {
  const base = apiBase();
  if (base === "") {
    if (inAppShell()) return { kind: "not_set_up" };
    await wait(PREVIEW_DELAY_MS);
    return { kind: "reply", reply: sampleReply(input.locale) };
  }

  let request: ChatRequest;
  try {
    request = buildChatRequest(input, await loadRedaction());
  } catch {
    // Nothing is sent unredacted.
    return { kind: "error" };
  }

  const controller = new AbortController();
  let timedOut = false;
  // The limit covers the whole exchange, body included: a server that stalls after its headers
  // must not leave the conversation waiting for ever.
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, CHAT_TIMEOUT_MS);

  let body: unknown;
  try {
    let response: Response;
    try {
      response = await postJson(`${base}/v1/chat`, request, controller.signal);
    } catch {
      return { kind: timedOut ? "timeout" : "offline" };
    }
    if (response.status === 504) return { kind: "timeout" };
    if (response.status < 200 || response.status > 299) return { kind: "error" };
    try {
      body = JSON.parse(await response.text());
    } catch {
      return { kind: timedOut ? "timeout" : "error" };
    }
  } finally {
    clearTimeout(timer);
  }

  if (!isRecord(body) || typeof body.text !== "string" || body.text === "") return { kind: "error" };
  return { kind: "reply", reply: await readReply(body, input.report) };
}
