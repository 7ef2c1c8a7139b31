// Shared pieces of the end-to-end suite: building, serving dist/ in preview mode, and Debian's Chromium.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
export const distDir = path.join(uiDir, "dist");

const CHROMIUM = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";
const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

function newestMtime(entry) {
  const stat = fs.statSync(entry);
  if (!stat.isDirectory()) return stat.mtimeMs;
  let newest = stat.mtimeMs;
  for (const name of fs.readdirSync(entry)) newest = Math.max(newest, newestMtime(path.join(entry, name)));
  return newest;
}

/** Builds the page unless dist/ is newer than everything it is built from. */
export function buildIfNeeded() {
  const built = path.join(distDir, "index.html");
  const inputs = ["src", "index.html", "vite.config.ts", "package.json", "package-lock.json", "tsconfig.app.json"];
  const fresh =
    fs.existsSync(built) &&
    fs.statSync(built).mtimeMs >= Math.max(...inputs.map((p) => newestMtime(path.join(uiDir, p))));
  if (fresh) return;
  const result = spawnSync("npm", ["run", "build"], { cwd: uiDir, stdio: "inherit" });
  if (result.status !== 0) throw new Error("the page did not build");
}

/** Serves dist/ as `vite preview` does, on a free loopback port. */
export async function startPreview() {
  const { preview } = await import("vite");
  const server = await preview({
    root: uiDir,
    logLevel: "silent",
    preview: { host: "127.0.0.1", port: 0, strictPort: false, open: false },
  });
  const address = server.httpServer.address();
  return { url: `http://127.0.0.1:${address.port}/`, close: () => server.close() };
}

/** A fresh headless Chromium profile; closing it removes the profile. */
export async function launchBrowser({ locale = "en-US", viewport = { width: 1120, height: 720 } } = {}) {
  const { chromium } = await import("playwright-core");
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tovrin-e2e-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    locale,
    viewport,
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
