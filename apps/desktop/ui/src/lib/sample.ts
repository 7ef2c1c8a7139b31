// Sample data the preview backend answers with when the page runs in an ordinary browser.

import type {
  Finding,
  FixPreview,
  NetworkReport,
  RecipeId,
  ScanReport,
  StartupItem,
  Topic,
  TopicReport,
} from "./types";

export const sampleStartupNames: Readonly<Record<string, string>> = {
  "HKCU:Run:Spotify": "Spotify",
  "HKCU:Run:Discord": "Discord",
  "HKCU:Run:Steam": "Steam",
  "HKCU:Run:Teams": "Microsoft Teams",
  "HKCU:Run:EpicGames": "Epic Games Launcher",
};

function finding(
  id: Finding["id"],
  severity: Finding["severity"],
  args: Finding["args"],
  recipe_id: Finding["recipe_id"] = null,
  params: Finding["params"] = {},
): Finding {
  return { id, severity, title_key: `finding.${id}.title`, body_key: `finding.${id}.body`, args, recipe_id, params };
}

function sampleFindings(): Finding[] {
  return [
    finding("antivirus_off", "security", {}),
    finding("disk_low", "slows_pc", { drive: "C", free_gb: 9, clean_bytes: 1400000000 }, "free_disk_space", {
      areas: ["user_temp", "browser_cache", "crash_dumps"],
      bytes: 1400000000,
    }),
    finding("startup_many", "slows_pc", { count: 7, selected: 5 }, "disable_startup_items", {
      items: Object.keys(sampleStartupNames),
    }),
    finding("restart_needed", "suggestion", { uptime_days: 21, update_waiting: true }),
    finding("updates_old", "suggestion", { days: 61 }),
  ];
}

export function sampleScanReport(): ScanReport {
  return { demo: true, fine: [], defender_scan: false, findings: sampleFindings() };
}

const topicFindings: Record<Topic, readonly Finding["id"][]> = {
  disk: ["disk_low"],
  slow: ["disk_low", "startup_many", "restart_needed", "updates_old"],
  adware: ["browser_extensions"],
  all: ["disk_low", "startup_many", "restart_needed", "updates_old", "browser_extensions"],
};

function startupItem(
  id: string,
  name: string,
  publisher: string | null,
  enabled: boolean,
  cls: StartupItem["class"],
  description: StartupItem["description"],
  can_change: boolean,
): StartupItem {
  return { id, name, publisher, enabled, class: cls, description, can_change };
}

function sampleStartup(): StartupItem[] {
  return [
    startupItem(
      "HKCU:Run:Spotify",
      "Spotify",
      "Spotify AB",
      true,
      "candidate",
      { en: "Music app", uk: "Музична програма" },
      true,
    ),
    startupItem(
      "HKCU:Run:Discord",
      "Discord",
      "Discord Inc.",
      true,
      "candidate",
      { en: "Chat app", uk: "Месенджер" },
      true,
    ),
    startupItem("HKCU:Run:Steam", "Steam", "Valve", true, "candidate", { en: "Game store", uk: "Магазин ігор" }, true),
    startupItem(
      "HKCU:Run:Teams",
      "Microsoft Teams",
      "Microsoft Corporation",
      true,
      "candidate",
      { en: "Video calls for work", uk: "Відеодзвінки для роботи" },
      true,
    ),
    startupItem(
      "HKCU:Run:EpicGames",
      "Epic Games Launcher",
      "Epic Games",
      true,
      "candidate",
      { en: "Game store", uk: "Магазин ігор" },
      true,
    ),
    startupItem(
      "HKLM:Run:SecurityHealth",
      "Windows Security",
      "Microsoft Corporation",
      true,
      "essential",
      { en: "Windows Security", uk: "Безпека Windows" },
      false,
    ),
    startupItem("HKLM:Run:PCOptimizerPro", "PC Optimizer Pro", null, true, "unknown", null, false),
    startupItem(
      "HKCU:Run:Zoom",
      "Zoom",
      "Zoom Video Communications",
      false,
      "candidate",
      { en: "Video calls", uk: "Відеодзвінки" },
      true,
    ),
  ];
}

export function sampleTopicReport(topic: Topic): TopicReport {
  const covers = (t: Topic) => topic === t || topic === "all";
  const diskOrSlow = covers("disk") || covers("slow");
  const all = [...sampleFindings(), finding("browser_extensions", "suggestion", { browser: "chrome", count: 1 })];
  const wanted = topicFindings[topic];
  const apps = [
    { name: "PC Optimizer Pro", publisher: null, days_ago: 3 },
    { name: "Zoom", publisher: "Zoom Video Communications", days_ago: 12 },
  ];
  return {
    topic,
    findings: wanted.flatMap((id) => all.filter((f) => f.id === id)),
    system_drive: diskOrSlow
      ? { letter: "C:", total_bytes: 256000000000, free_bytes: 9000000000, is_system: true }
      : null,
    cleanable: diskOrSlow
      ? [
          ["user_temp", { bytes: 900000000, files: 4200 }],
          ["browser_cache", { bytes: 450000000, files: 3100 }],
          ["crash_dumps", { bytes: 50000000, files: 3 }],
        ]
      : [],
    clean_minimum: 100000000,
    startup: covers("slow") ? sampleStartup() : [],
    uptime_days: covers("slow") ? 21 : null,
    security: covers("adware")
      ? { defender_enabled: true, realtime_protection: true, definitions_age_days: 1, other_antivirus: [] }
      : null,
    browsers: covers("adware")
      ? [
          {
            browser: "chrome",
            search_host: "search.bestfinder.example",
            extensions: [
              {
                id: "a",
                name: "Google Docs Offline",
                enabled: true,
                from_store: true,
                all_sites: false,
                by_other_program: false,
              },
              {
                id: "b",
                name: "Super Coupons Finder",
                enabled: true,
                from_store: false,
                all_sites: true,
                by_other_program: true,
              },
            ],
          },
          { browser: "edge", search_host: null, extensions: [] },
        ]
      : [],
    recent_apps: covers("adware") ? apps.map((a) => ({ ...a })) : [],
    new_apps: covers("adware") ? apps.map((a) => ({ ...a })) : [],
    defender_scan: covers("adware"),
    fine: topic === "all" ? ["security"] : [],
    demo: true,
  };
}

export function sampleNetworkReport(): NetworkReport {
  return {
    steps: [
      ["adapter", "ok"],
      ["connection", "ok"],
      ["address", "ok"],
      ["router", "failed"],
      ["names", "failed"],
      ["internet", "failed"],
    ],
    problem: "router_unreachable",
    wifi: true,
    vpn_active: false,
    admin_helper: false,
    demo: true,
  };
}

export function stringList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
}

/** Whether a fix of each recipe can be undone, as the application's recipes say. */
export const sampleReversible: Readonly<Record<RecipeId, boolean>> = {
  disable_startup_items: true,
  free_disk_space: false,
  flush_dns: false,
  clear_proxy: true,
  turn_on_adapter: true,
  renew_ip: false,
  use_public_dns: true,
};

/** What preview_fix would answer for a request, built from the request alone. */
export function samplePreview(recipeId: RecipeId, params: Record<string, unknown>): FixPreview {
  return { changes: sampleChangeKeys(recipeId, params), reversible: sampleReversible[recipeId] };
}

function sampleChangeKeys(recipeId: RecipeId, params: Record<string, unknown>): string[] {
  switch (recipeId) {
    case "disable_startup_items":
      return stringList(params.items).map((id) => `action.startup_disable.item:${id.slice(id.lastIndexOf(":") + 1)}`);
    case "free_disk_space":
      return stringList(params.areas).map((area) => `action.disk_clean.area.${area}`);
    case "turn_on_adapter":
      // The recipe's one action is enable_adapters; its change key is named after the action.
      return ["action.network.enable_adapters"];
    default:
      return [`action.network.${recipeId}`];
  }
}
