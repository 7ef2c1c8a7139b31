// Builds the page if needed, serves it in preview mode and runs the end-to-end suite with node's
// test runner; results go to test-results/e2e.xml as JUnit XML.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { buildIfNeeded, startPreview, uiDir } from "./harness.mjs";

const reportPath = path.join(uiDir, "test-results", "e2e.xml");
fs.mkdirSync(path.dirname(reportPath), { recursive: true });

let server;
try {
  buildIfNeeded();
  server = await startPreview();
} catch (error) {
  // Still leave a report, so a broken build counts as a failure rather than as no tests.
  const text = String(error?.stack ?? error).replace(/[<>&"]/g, (c) => `&#${c.charCodeAt(0)};`);
  fs.writeFileSync(
    reportPath,
    `<?xml version="1.0" encoding="utf-8"?>\n<testsuites tests="1" failures="1">\n` +
      `<testsuite name="e2e setup" tests="1" failures="1" errors="0" skipped="0">\n` +
      `<testcase name="build and serve the page" classname="setup"><failure message="setup failed">${text}</failure></testcase>\n` +
      `</testsuite>\n</testsuites>\n`,
  );
  console.error(error);
  console.log("0 passed, 1 failed");
  process.exit(1);
}
const e2eDir = path.join(uiDir, "e2e");
const files = fs
  .readdirSync(e2eDir)
  .filter((name) => name.endsWith(".test.mjs"))
  .map((name) => path.join("e2e", name));

const child = spawn(
  process.execPath,
  [
    "--test",
    "--test-concurrency=1",
    "--test-reporter=spec",
    "--test-reporter-destination=stdout",
    "--test-reporter=junit",
    "--test-reporter-destination=test-results/e2e.xml",
    ...files,
  ],
  { cwd: uiDir, stdio: "inherit", env: { ...process.env, E2E_URL: server.url } },
);
const code = await new Promise((resolve) => child.on("close", (status) => resolve(status ?? 1)));
await server.close();
process.exit(code);
