#!/usr/bin/env node
// A local stand-in for the maker's server API: answers POST /v1/chat and POST /v1/feedback the way
// the page expects, checks each request's shape, keeps a log of what it received, and can be told
// to fail, stall, throttle or drop connections so every result the clients know can be produced.
//
//   node tools/assistant-server/server.mjs [--port N] [--host H] [--status N] [--delay-ms N]
//                                          [--stall] [--drop] [--rate-limit N]
//
// Control (also as functions of startAssistantServer for tests in the same process):
//   POST /__control  {"chat": Mode, "feedback": Mode}   replaces the mode of each named route
//   POST /__reset                                       normal answers, empty log
//   GET  /__requests                                    [{path, body, raw}] received so far; raw is
//                                                       the body exactly as its bytes arrived (UTF-8)
// Mode: {status, body, delayMs, stall, drop, rateLimit, reply}; see applyMode below.

import http from "node:http";
import { fileURLToPath } from "node:url";

const MAX_BODY = 256 * 1024;
const RATE_WINDOW_MS = 60_000;
const ROUTES = { "/v1/chat": "chat", "/v1/feedback": "feedback" };

const cannedReplies = {
  en: {
    websites: {
      text: "Some websites may not open because the computer remembers old addresses for them. Clearing those is safe.",
      explanation: "Clear the remembered website addresses",
      step: {
        title: "Restart the router",
        body: "Unplug it for 30 seconds, then plug it back in.",
      },
      quick: "What else can I try?",
    },
    slow: {
      text: "Several programs start together with Windows. Turning some of them off makes the start faster.",
      explanation:
        "Stop the programs the check picked from starting with Windows",
    },
    space: {
      text: "Temporary files and caches take up space. Deleting them is safe, but cannot be undone.",
      explanation: "",
    },
  },
  uk: {
    websites: {
      text: "Деякі сайти можуть не відкриватися, бо комп'ютер пам'ятає їхні старі адреси. Очистити їх безпечно.",
      explanation: "Очистити збережені адреси сайтів",
      step: {
        title: "Перезавантажте роутер",
        body: "Від'єднайте його від розетки на 30 секунд, потім увімкніть знову.",
      },
      quick: "Що ще можна спробувати?",
    },
    slow: {
      text: "Разом із Windows запускається кілька програм. Якщо вимкнути деякі, комп'ютер запускатиметься швидше.",
      explanation: "Прибрати з автозавантаження програми, які вибрала перевірка",
    },
    space: {
      text: "Тимчасові файли й кеш займають місце. Видалити їх безпечно, але відкотити не можна.",
      explanation: "",
    },
  },
};

/** Why a chat request is malformed, or null when it is fine. */
function chatProblem(body) {
  if (!isObject(body)) return "body is not an object";
  if (body.locale !== "en" && body.locale !== "uk")
    return "locale must be en or uk";
  if (
    typeof body.message !== "string" ||
    body.message.length === 0 ||
    body.message.length > 2000
  )
    return "message must be 1 to 2000 characters";
  if (!Array.isArray(body.history) || body.history.length > 20)
    return "history must be a list of at most 20";
  for (const turn of body.history) {
    if (!isObject(turn) || (turn.role !== "user" && turn.role !== "assistant"))
      return "history role";
    if (typeof turn.text !== "string" || turn.text.length > 4000)
      return "history text";
  }
  if (
    !isObject(body.diagnostics) ||
    typeof body.diagnostics.checked !== "boolean"
  )
    return "diagnostics";
  if (Object.keys(body.diagnostics).length > 40)
    return "diagnostics has more than 40 keys";
  for (const value of Object.values(body.diagnostics))
    if (!["string", "number", "boolean"].includes(typeof value))
      return "diagnostics values must be flat";
  if (
    !Array.isArray(body.catalog) ||
    !body.catalog.every((c) => isObject(c) && typeof c.recipe_id === "string")
  )
    return "catalog";
  if (
    !Array.isArray(body.links) ||
    !body.links.every(
      (l) => isObject(l) && (l.kind === "page" || l.kind === "software"),
    )
  )
    return "links";
  if ("followup" in body && body.followup !== "not_helped") return "followup";
  return null;
}

function feedbackProblem(body) {
  if (!isObject(body)) return "body is not an object";
  if (
    typeof body.text !== "string" ||
    body.text.length === 0 ||
    body.text.length > 2000
  )
    return "text must be 1 to 2000 characters";
  if (body.locale !== "en" && body.locale !== "uk")
    return "locale must be en or uk";
  if (typeof body.app_version !== "string") return "app_version";
  return null;
}

const isObject = (v) =>
  typeof v === "object" && v !== null && !Array.isArray(v);

/** A plausible answer built from the message's words and the fixes the page offered. */
export function cannedChatReply(body) {
  const texts = cannedReplies[body.locale];
  const message = body.message.toLowerCase();
  const offered = new Set(body.catalog.map((c) => c.recipe_id));
  if (/slow|повільн/.test(message) && offered.has("disable_startup_items")) {
    const t = texts.slow;
    return {
      text: t.text,
      proposed_fixes: [
        { recipe_id: "disable_startup_items", explanation: t.explanation },
      ],
      settings_pages: ["startup_apps"],
    };
  }
  if (/space|disk|місц|диск/.test(message) && offered.has("free_disk_space")) {
    const t = texts.space;
    return {
      text: t.text,
      proposed_fixes: [
        { recipe_id: "free_disk_space", explanation: t.explanation },
      ],
      software: ["wiztree"],
    };
  }
  const t = texts.websites;
  return {
    text: t.text,
    proposed_fixes: [{ recipe_id: "flush_dns", explanation: t.explanation }],
    user_steps: [t.step],
    quick_replies: [t.quick],
    settings_pages: ["network_settings"],
    software: ["speedtest"],
    needs_more_info: false,
  };
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on("data", (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY) {
        reject(Object.assign(new Error("too large"), { status: 413 }));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    req.on("error", reject);
  });
}

const CORS = {
  "access-control-allow-origin": "*",
  "access-control-allow-methods": "POST, GET, OPTIONS",
  "access-control-allow-headers": "content-type",
  "access-control-max-age": "600",
};

function send(res, status, body, headers = {}) {
  const text =
    body === undefined
      ? ""
      : typeof body === "string"
        ? body
        : JSON.stringify(body);
  res.writeHead(status, {
    ...CORS,
    ...(text
      ? {
          "content-type":
            typeof body === "string" ? "text/plain" : "application/json",
        }
      : {}),
    ...headers,
  });
  res.end(text);
}

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Starts the stand-in. `modes` sets the starting behaviour of "chat" and "feedback".
 * Resolves once it listens; `url` has no trailing slash.
 */
export async function startAssistantServer({
  host = "127.0.0.1",
  port = 0,
  modes = {},
} = {}) {
  let mode = { chat: { ...modes.chat }, feedback: { ...modes.feedback } };
  const requests = [];
  const served = { chat: [], feedback: [] };
  const sockets = new Set();

  /**
   * Applies the route's mode; returns true when it has answered (or deliberately not answered).
   * drop: close the connection without a response. rateLimit: N requests per minute, then 429.
   * delayMs: wait first. status/body: answer with them. stall: send the headers and half a body,
   * then nothing.
   */
  async function applyMode(route, req, res) {
    const m = mode[route];
    if (m.drop) {
      req.socket.destroy();
      return true;
    }
    if (m.rateLimit !== undefined) {
      const now = Date.now();
      served[route] = served[route].filter((t) => now - t < RATE_WINDOW_MS);
      if (served[route].length >= m.rateLimit) {
        send(res, 429, { error: "rate limited" }, { "retry-after": "60" });
        return true;
      }
      served[route].push(now);
    }
    if (m.delayMs) await wait(m.delayMs);
    if (res.destroyed) return true;
    if (m.stall) {
      res.writeHead(200, { ...CORS, "content-type": "application/json" });
      res.write('{"text": "Still thin');
      return true;
    }
    if (m.status !== undefined || m.body !== undefined) {
      send(res, m.status ?? 200, m.body ?? { error: "stand-in failure" });
      return true;
    }
    return false;
  }

  const server = http.createServer(async (req, res) => {
    const path = new URL(req.url, "http://stand-in").pathname;
    try {
      if (req.method === "OPTIONS") return send(res, 204);
      if (req.method === "GET" && path === "/__requests")
        return send(res, 200, requests);
      if (req.method === "POST" && path === "/__reset") {
        api.reset();
        return send(res, 204);
      }
      if (req.method === "POST" && path === "/__control") {
        api.setModes(JSON.parse(await readBody(req)));
        return send(res, 204);
      }
      const route = ROUTES[path];
      if (!route) return send(res, 404, { error: "not found" });
      if (req.method !== "POST")
        return send(
          res,
          405,
          { error: "method not allowed" },
          { allow: "POST" },
        );
      if (!/^application\/json\b/i.test(req.headers["content-type"] ?? ""))
        return send(res, 415, {
          error: "content-type must be application/json",
        });

      let raw;
      let body;
      try {
        raw = await readBody(req);
        body = JSON.parse(raw);
      } catch (error) {
        if (error.status)
          return send(res, error.status, { error: error.message });
        return send(res, 400, { error: "body is not JSON" });
      }
      requests.push({ path, body, raw });
      if (await applyMode(route, req, res)) return;

      const problem =
        route === "chat" ? chatProblem(body) : feedbackProblem(body);
      if (problem) return send(res, 400, { error: problem });
      if (route === "feedback") return send(res, 204);
      return send(res, 200, mode.chat.reply ?? cannedChatReply(body));
    } catch (error) {
      if (!res.headersSent)
        send(res, 500, { error: String(error?.message ?? error) });
    }
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });

  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, resolve);
  });
  const address = server.address();

  const api = {
    url: `http://${host}:${address.port}`,
    /** What the server received, oldest first: [{path, body, raw}]. */
    requests,
    chatRequests: () =>
      requests.filter((r) => r.path === "/v1/chat").map((r) => r.body),
    feedbackRequests: () =>
      requests.filter((r) => r.path === "/v1/feedback").map((r) => r.body),
    /** Replaces the mode of each route named; routes not named keep theirs. */
    setModes(next) {
      for (const route of ["chat", "feedback"])
        if (next[route]) mode[route] = { ...next[route] };
      served.chat = [];
      served.feedback = [];
    },
    reset() {
      mode = { chat: {}, feedback: {} };
      requests.length = 0;
      served.chat = [];
      served.feedback = [];
    },
    /** Stops listening and ends open connections, stalled ones included. */
    close: () =>
      new Promise((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(() => resolve());
      }),
  };
  return api;
}

function parseArgs(argv) {
  const opts = { host: "127.0.0.1", port: 0, mode: {} };
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    const value = () => {
      const v = argv[++i];
      if (v === undefined) throw new Error(`${arg} needs a value`);
      return v;
    };
    if (arg === "--port") opts.port = Number(value());
    else if (arg === "--host") opts.host = value();
    else if (arg === "--status") opts.mode.status = Number(value());
    else if (arg === "--delay-ms") opts.mode.delayMs = Number(value());
    else if (arg === "--rate-limit") opts.mode.rateLimit = Number(value());
    else if (arg === "--stall") opts.mode.stall = true;
    else if (arg === "--drop") opts.mode.drop = true;
    else throw new Error(`unknown argument ${arg}`);
  }
  return opts;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const opts = parseArgs(process.argv.slice(2));
  const server = await startAssistantServer({
    host: opts.host,
    port: opts.port,
    modes: { chat: opts.mode, feedback: opts.mode },
  });
  console.log(`assistant stand-in listening on ${server.url}`);
  const stop = () => server.close().then(() => process.exit(0));
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
}
