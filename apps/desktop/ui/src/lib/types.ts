// Wire types of the application's commands and events, and the id lists the dictionary is keyed by.

export const TOPICS = ["disk", "slow", "adware", "all"] as const;
export type Topic = (typeof TOPICS)[number];

export const PROBE_AREAS = ["disk", "startup", "updates", "security", "uptime", "browsers"] as const;
export type ProbeArea = (typeof PROBE_AREAS)[number];

/** Areas a report can list as fine (uptime never is). */
export const FINE_AREAS = ["disk", "startup", "updates", "security", "browsers"] as const;
export type FineArea = (typeof FINE_AREAS)[number];

export const CLEAN_AREAS = ["user_temp", "browser_cache", "crash_dumps"] as const;
export type CleanArea = (typeof CLEAN_AREAS)[number];

export const SEVERITIES = ["info", "suggestion", "slows_pc", "security", "urgent"] as const;
export type Severity = (typeof SEVERITIES)[number];

/** In the order in which the application's rules can emit them. */
export const FINDING_IDS = [
  "junk_files",
  "disk_low",
  "disk_failing",
  "startup_many",
  "restart_needed",
  "updates_old",
  "antivirus_off",
  "antivirus_outdated",
  "browser_extensions",
  "search_changed",
  "new_apps",
] as const;
export type FindingId = (typeof FINDING_IDS)[number];

export const RECIPE_IDS = [
  "disable_startup_items",
  "free_disk_space",
  "flush_dns",
  "clear_proxy",
  "turn_on_adapter",
  "renew_ip",
  "use_public_dns",
] as const;
export type RecipeId = (typeof RECIPE_IDS)[number];

export const NETWORK_STEPS = ["adapter", "connection", "address", "router", "names", "internet"] as const;
export type NetworkStep = (typeof NETWORK_STEPS)[number];

export const STEP_STATES = ["ok", "failed", "skipped"] as const;
export type StepState = (typeof STEP_STATES)[number];

export const NETWORK_PROBLEMS = [
  "no_adapter",
  "adapter_off",
  "adapter_disabled",
  "not_connected",
  "no_address",
  "router_unreachable",
  "dns_broken",
  "proxy",
  "no_internet",
] as const;
export type NetworkProblem = (typeof NETWORK_PROBLEMS)[number];

/**
 * Fix requests not made for a finding of a report: the disk view's clean-up, the slow view's
 * start-up programs and the assistant's own offers. The network screen names its problem instead
 * (`network_` and the problem), and the assistant the finding whose fix it proposes. The
 * application only echoes the source in the fix's outcome.
 */
export const FIX_SOURCES = ["disk_topic", "startup_topic", "assistant"] as const;
export type FixSource = (typeof FIX_SOURCES)[number] | `network_${NetworkProblem}` | FindingId;

export const JOURNAL_STATUSES = ["applying", "applied", "failed", "undone"] as const;
export type JournalStatus = (typeof JOURNAL_STATUSES)[number];

export const STARTUP_CLASSES = ["essential", "candidate", "unknown"] as const;
export type StartupClass = (typeof STARTUP_CLASSES)[number];

export const SYSTEM_PAGES = [
  "windows_update",
  "windows_security",
  "storage_settings",
  "network_settings",
  "proxy_settings",
  "chrome_extensions",
  "edge_extensions",
  "chrome_search",
  "edge_search",
  "installed_apps",
  "startup_apps",
  "display",
  "power",
  "battery",
  "sound",
  "bluetooth",
  "printers",
  "notifications",
  "default_apps",
  "troubleshoot",
  "wifi",
  "mouse",
  "date_time",
  "recovery",
  "backup",
  "camera",
  "microphone",
] as const;
export type SystemPage = (typeof SYSTEM_PAGES)[number];

export const SITES = [
  "adwcleaner",
  "malwarebytes",
  "ublock_origin",
  "wiztree",
  "crystaldiskinfo",
  "speedtest",
] as const;
export type Site = (typeof SITES)[number];

/** A finding's message argument; a list (the failing disks' names) or null (an uptime not known) too. */
export type FindingArg = string | number | boolean | null | string[];

export interface Finding {
  id: FindingId;
  severity: Severity;
  title_key: string;
  body_key: string;
  args: Record<string, FindingArg>;
  recipe_id: RecipeId | null;
  params: Record<string, unknown>;
}

export interface ScanReport {
  findings: Finding[];
  fine: string[];
  defender_scan: boolean;
  demo: boolean;
}

export interface SystemDrive {
  letter: string;
  total_bytes: number;
  free_bytes: number;
  is_system: boolean;
}

export interface AreaSize {
  bytes: number;
  files: number;
}

export interface StartupItem {
  id: string;
  name: string;
  publisher: string | null;
  enabled: boolean;
  class: StartupClass;
  description: { en: string; uk: string } | null;
  can_change: boolean;
}

export interface SecurityView {
  defender_enabled: boolean;
  realtime_protection: boolean;
  definitions_age_days: number | null;
  other_antivirus: string[];
}

export interface ExtensionView {
  id: string;
  name: string;
  enabled: boolean;
  from_store: boolean;
  all_sites: boolean;
  by_other_program: boolean;
}

export interface BrowserView {
  browser: "chrome" | "edge";
  extensions: ExtensionView[];
  search_host: string | null;
}

export interface AppView {
  name: string;
  publisher: string | null;
  days_ago: number | null;
}

export interface TopicReport {
  topic: Topic;
  findings: Finding[];
  system_drive: SystemDrive | null;
  cleanable: [CleanArea, AreaSize][];
  /** The least the cleanable areas must hold in all to be worth offering to clean, in bytes. */
  clean_minimum: number;
  startup: StartupItem[];
  uptime_days: number | null;
  security: SecurityView | null;
  browsers: BrowserView[];
  recent_apps: AppView[];
  new_apps: AppView[];
  defender_scan: boolean;
  fine: string[];
  demo: boolean;
}

export interface NetworkReport {
  steps: [NetworkStep, StepState][];
  problem: NetworkProblem | null;
  wifi: boolean;
  vpn_active: boolean;
  admin_helper: boolean;
  demo: boolean;
}

export interface FixRequest {
  finding_id: FixSource;
  recipe_id: RecipeId;
  params: Record<string, unknown>;
}

/** What a fix would do, asked before it is offered. */
export interface FixPreview {
  /** The change keys of all its steps, in step order. */
  changes: string[];
  /** Its journal entry could be undone. */
  reversible: boolean;
}

export interface FixOutcome {
  finding_id: FixSource;
  recipe_id: RecipeId;
  entry_id: number | null;
  ok: boolean;
  changed: string[];
  undoable: boolean;
  freed_bytes: number | null;
  /**
   * The fix failed without an answer to a change it asked for: that change may have been made.
   * For a fix kept from running (blocked_by), no answer came to putting the earlier change back.
   */
  result_unknown: boolean;
  /**
   * The fix failed because the journal could not be written: with no entry_id nothing is
   * changed; with one, what could not be put back is put back at the next start.
   */
  journal_failed: boolean;
  /**
   * The fix did not run: an earlier fix left a change to the same setting that couldn't be put
   * back first. The earlier fix's entry; null otherwise.
   */
  blocked_by: number | null;
  /** That earlier fix's change can be undone from here. */
  blocked_undoable: boolean;
}

export interface ApplyReport {
  outcomes: FixOutcome[];
  restore_point: boolean;
}

export interface HistoryItem {
  id: number;
  created_at: number;
  title_key: string;
  status: JournalStatus;
  can_undo: boolean;
  reversible: boolean;
  freed_bytes: number | null;
  result_unknown: boolean;
  /** A failed fix whose changes left on the PC the user undid: tried, then undone. */
  left_undone: boolean;
}
