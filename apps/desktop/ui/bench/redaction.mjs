// Prints the redaction chunk's gzipped size and how long redaction takes on one core: a 2,000-character
// message, and a request's message with a 20-turn history (every text of the request, as the
// assistant client redacts it), seen before, new beside a history sent before, and all new. Runs
// the chunk as built, in Node.
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import zlib from "node:zlib";
import { buildIfNeeded, distDir } from "../e2e/harness.mjs";

const CHUNK_TARGET_KIB = 80;
const TIME_TARGET_MS = 5;
const RUNS = Number(process.env.BENCH_REDACT_RUNS ?? 200);

// Everyday prose of a conversation about a slow PC, in both languages, and sentences that give
// away a name, a folder, a password, an address, a phone number or a computer's name.
const PROSE = [
  "Since last week my laptop takes ages to start and the fan is loud even when nothing is open.",
  "I tried restarting it a few times, but Chrome still freezes when I open more than five tabs.",
  "Yesterday a window popped up saying the disk is almost full, and then Windows Update failed again.",
  "Сайти відкриваються дуже повільно, а іноді взагалі не відкриваються, хоча телефон працює нормально.",
  "Після останнього оновлення ноутбук почав гальмувати, і я не розумію, що саме змінилося.",
  "The assistant suggested clearing the DNS cache, which helped for a day, but the problem came back.",
  "Open Settings, go to Apps, then Startup, and switch off the programs you don't need when the PC starts.",
  "Якщо це не допоможе, перезавантажте роутер: вимкніть його з розетки на 30 секунд і ввімкніть знову.",
];
const PERSONAL = [
  "Hi, I'm Olena Kovalenko, the PC is DESKTOP-7F3K2LQ and my files are in C:\\Users\\Olena\\Documents.",
  "Мене звати Тарас, пароль від вайфаю qwerty2024, живу на Шевченка 15, кв. 8, телефон 050 123 45 67.",
  "Write to olena.k@example.com or call me on 555-0199. Driver 31.0.101.4502, error 0x80070005. Regards, Olena",
];

/** `length` characters of prose, opening with a personal sentence when asked. */
function textOf(length, seed, personal) {
  let out = personal ? `${PERSONAL[seed % PERSONAL.length]} ` : "";
  for (let i = seed; out.length < length; i += 1) out += `${PROSE[i % PROSE.length]} `;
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
  const message = textOf(2000, 0, true);
  // A conversation: the user's turns (every other one giving something away) and the assistant's
  // longer replies.
  const history = Array.from({ length: 20 }, (_, i) => textOf(i % 2 ? 600 : 200, i, i % 4 === 0));
  const historyChars = history.reduce((sum, turn) => sum + turn.length, 0);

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
  report(
    "redacting a 2,000-character message",
    time(() => redactText(message)),
  );
  report(
    "redacting the history alone (20 turns, " + historyChars + " characters)",
    time(() => {
      const redact = redactorFor(history);
      for (const turn of history) redact(turn);
    }),
  );
  report(
    "redacting the message with its 20-turn history",
    time(() => {
      const redact = redactorFor([message, ...history]);
      redact(message);
      for (const turn of history) redact(turn);
    }),
  );
  // The redactor keeps what each text gave on its own, so the lines above time texts it has seen.
  // A conversation goes on with a new message and the history it has already sent; the first
  // request of all has seen nothing. Each run here changes the texts it must read afresh.
  let run = 0;
  report(
    "redacting a new message with a 20-turn history sent before",
    time(() => {
      run += 1;
      const fresh = `Try ${run}. ${message}`;
      const redact = redactorFor([fresh, ...history]);
      redact(fresh);
      for (const turn of history) redact(turn);
    }),
  );
  report(
    "redacting a new message with a 20-turn history never seen",
    time(() => {
      run += 1;
      const texts = [message, ...history].map((text) => `Try ${run}. ${text}`);
      const redact = redactorFor(texts);
      for (const text of texts) redact(text);
    }),
  );
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) await benchRedaction();
