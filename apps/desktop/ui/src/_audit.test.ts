import { test } from "vitest";
import fs from "node:fs";
import { redactText } from "./lib/redact";
test("audit", () => {
  const lines = fs.readFileSync("/tmp/audit/in.txt", "utf8").split("\n").filter((l) => l.trim());
  const out = lines.map((l) => `IN : ${l}\nOUT: ${redactText(l.replace(/\\n/g, "\n"))}`).join("\n\n");
  fs.writeFileSync("/tmp/audit/out.txt", out);
});
