// A stand-in for the application window's host, the one both test runners use: Vitest calls it in
// jsdom, the Chromium suite injects it into every page before the page's own script (so it uses
// nothing from outside itself). It sets the in-shell flag, subscribes and delivers events, plays
// the window and start-up entry plug-ins, and answers the application's commands as the recorded
// contract of one simulated PC does, or as a test tells it.

/**
 * Installs the stand-in on `window` and returns its controls, also at `window.__standIn`.
 * `records` are the recorded calls of one PC by file name ("scan", "topic_check.disk",
 * "apply_fixes.clear_proxy"); `persist` names the session-storage key that keeps the window and
 * start-up entry across reloads.
 */
export function installStandInHost({ records = {}, persist = null } = {}) {
  const fresh = { maximized: false, autostart: false };
  const state = persist ? JSON.parse(sessionStorage.getItem(persist) ?? JSON.stringify(fresh)) : fresh;
  const save = () => persist && sessionStorage.setItem(persist, JSON.stringify(state));
  const calls = [];
  const handlers = new Map();
  const callbacks = new Map();
  const subscriptions = new Map();
  const failing = new Map();
  const holding = new Map();
  // What undo_fix changed in the recorded history.
  let journal = null;
  let next = 1;

  const emit = (event, payload) => {
    for (const [id, sub] of subscriptions) {
      if (sub.event === event) callbacks.get(sub.handler)?.({ event, id, payload });
    }
  };
  const record = (cmd, args) => {
    if (cmd === "topic_check") return records[`topic_check.${args.topic}`];
    if (cmd === "apply_fixes") return records[`apply_fixes.${args.fixes[0]?.recipe_id}`];
    return records[cmd];
  };
  const clone = (value) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));

  function answer(cmd, args) {
    switch (cmd) {
      case "plugin:event|listen": {
        const id = next++;
        subscriptions.set(id, { event: args.event, handler: args.handler });
        return id;
      }
      case "plugin:event|unlisten":
        subscriptions.delete(args.eventId);
        return null;
      case "plugin:window|is_maximized":
        return state.maximized;
      case "plugin:window|toggle_maximize":
        state.maximized = !state.maximized;
        save();
        setTimeout(() => emit("window-resized", { width: 1920, height: 1040 }), 0);
        return null;
      case "plugin:window|set_language":
        state.language = args.language;
        save();
        return null;
      case "plugin:autostart|is_enabled":
        return state.autostart;
      case "plugin:autostart|enable":
      case "plugin:autostart|disable":
        state.autostart = cmd === "plugin:autostart|enable";
        save();
        return null;
    }
    if (records.history && cmd === "history") return clone(journal ?? records.history.answer);
    if (records.history && cmd === "undo_fix") {
      journal = (journal ?? clone(records.history.answer)).map((item) =>
        item.id === args.id ? { ...item, status: "undone", can_undo: false } : item,
      );
      return null;
    }
    const rec = record(cmd, args ?? {});
    if (!rec) return null;
    for (const { event, payload } of rec.events ?? []) emit(event, payload);
    if (rec.ok === false) throw rec.answer;
    return clone(rec.answer);
  }

  const host = {
    calls,
    state,
    emit,
    /** Answers `cmd` with `handler(args)` from now on; a throw or a rejection rejects the call. */
    on: (cmd, handler) => handlers.set(cmd, handler),
    listenerCount: (event) => [...subscriptions.values()].filter((sub) => sub.event === event).length,
    commands: () => calls.map((call) => call.cmd),
    /** Rejects the next calls of `cmd`, after sending `after` of their recorded progress events. */
    fail: (cmd, { after = 0 } = {}) => failing.set(cmd, after),
    succeed: (cmd) => failing.delete(cmd),
    /** Keeps the next calls of `cmd` pending until release(cmd). */
    hold(cmd) {
      let release;
      const gate = new Promise((resolve) => (release = resolve));
      holding.set(cmd, { gate, release });
    },
    release(cmd) {
      holding.get(cmd)?.release();
      holding.delete(cmd);
    },
    remove() {
      delete window.__TOVRIN_SHELL__;
      delete window.__TOVRIN_INTERNALS__;
      delete window.__standIn;
    },
  };

  window.__standIn = host;
  window.__TOVRIN_SHELL__ = true;
  window.__TOVRIN_INTERNALS__ = {
    transformCallback(fn) {
      const id = next++;
      callbacks.set(id, fn);
      return id;
    },
    async invoke(cmd, args) {
      calls.push({ cmd, args });
      const held = holding.get(cmd);
      if (held) await held.gate;
      if (failing.has(cmd)) {
        const rec = record(cmd, args ?? {});
        for (const { event, payload } of (rec?.events ?? []).slice(0, failing.get(cmd))) emit(event, payload);
        throw `${cmd} failed`;
      }
      const handler = handlers.get(cmd);
      return handler ? handler(args) : answer(cmd, args);
    },
  };
  return host;
}
