import { autostart, inAppShell } from "../lib/bridge";
import type { Prefs } from "../stores/prefs";

let lastApplied: boolean | null = null;
// Plug-in calls run one sync at a time, so quick toggles cannot interleave their reads and writes.
let queue: Promise<void> = Promise.resolve();

/** Keeps the start-with-Windows entry in line with the preference, once the Welcome is done. */
export function syncAutostart(prefs: Prefs): Promise<void> {
  if (!inAppShell() || !prefs.onboarded || prefs.autostart === lastApplied) return queue;
  const wanted = prefs.autostart;
  lastApplied = wanted;
  queue = queue.then(async () => {
    try {
      const enabled = await autostart.isEnabled();
      if (wanted && !enabled) await autostart.enable();
      else if (!wanted && enabled) await autostart.disable();
    } catch {
      // Nothing is shown; the next change of any preference tries again.
      lastApplied = null;
    }
  });
  return queue;
}
