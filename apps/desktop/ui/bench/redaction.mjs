// Prints the redaction chunk's gzipped size and how long redaction takes on one core: a 2,000-character
// message, and a request's message with a 20-turn history (every text of the request, as the
// assistant client redacts it). Runs the chunk as built, in Node.
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import zlib from "node:zlib";
import { buildIfNeeded, distDir } from "../e2e/harness.mjs";

const CHUNK_TARGET_KIB = 80;
const TIME_TARGET_MS = 5;
const RUNS = Number(process.env.BENCH_REDACT_RUNS ?? 200);

/** Everyday text with a bit of everything redaction looks for, cut or repeated to `length`. */
function textOf(length, seed) {
  const sentences = [
    "Hi, I'm Olena Kovalenko, my laptop is slow since the update KB5034441 and build 22631.4602.",
    "Привіт, це Тарас, інтернет зникає, пароль від вайфаю qwerty2024, роутер 192.168.1.1.",
    "I live at 12 Oak Road, Flat 3, call me on 555-0199 or mail olena.k@example.com.",
    "Мене звати Марія Гнатюк, живу на Шевченка 15, кв. 8, телефон 050 123 45 67.",
    "The files are in C:\\Users\\Olena\\Documents\\Report 2024.docx and D:\\Photos.",
    "Disk C: has 12 GB free of 512 GB, the driver version is 31.0.101.4502, error 0x80070005.",
    "my PC is called KOVALENKO-HOME and the wifi is HomeNet, the key is sunshine2020.",
    "Дякую за допомогу! З повагою, Степан. Мій ПК називається STEPAN-PC.",
  ];
  let out = "";
  for (let i = seed; out.length < length; i += 1) out += `${sentences[i % sentences.length]} `;
  return out.slice(0, length);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

export async function benchRedaction() {
  buildIfNeeded();
  const assets = path.join(distDir, "assets");
  const chunk = fs.readdirSync(assets).find((name) => /^redact-[\w-]+\.js$/.test(name));
  if (!chunk) throw new Error("no redaction chunk in dist/assets");
  const bytes = fs.readFileSync(path.join(assets, chunk));
  const gzipKib = zlib.gzipSync(bytes, { level: 9 }).length / 1024;
  console.log(
    `redaction chunk ${chunk}: ${(bytes.length / 1024).toFixed(1)} KiB, ${gzipKib.toFixed(1)} KiB gzip ` +
      `(aim <= ${CHUNK_TARGET_KIB} KiB) ${gzipKib <= CHUNK_TARGET_KIB ? "ok" : "OVER"}`,
  );

  const { redactText, redactorFor } = await import(pathToFileURL(path.join(assets, chunk)).href);
  const message = textOf(2000, 0);
  // A conversation: the user's turns and the assistant's longer replies.
  const history = Array.from({ length: 20 }, (_, i) => textOf(i % 2 ? 600 : 200, i));

  const time = (work) => {
    for (let i = 0; i < 10; i += 1) work();
    const times = [];
    for (let i = 0; i < RUNS; i += 1) {
      const start = performance.now();
      work();
      times.push(performance.now() - start);
    }
    return median(times);
  };
  const report = (name, ms) =>
    console.log(
      `${name}: median ${ms.toFixed(2)} ms over ${RUNS} runs (aim < ${TIME_TARGET_MS} ms) ${ms < TIME_TARGET_MS ? "ok" : "OVER"}`,
    );
  report("redacting a 2,000-character message", time(() => redactText(message)));
  report(
    "redacting a message with a 20-turn history",
    time(() => {
      const redact = redactorFor([message, ...history]);
      redact(message);
      for (const turn of history) redact(turn);
    }),
  );
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) await benchRedaction();
