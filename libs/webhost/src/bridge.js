// The page's bridge to the host. Runs before any of the page's scripts, in the main frame of our
// own origin only. Every message carries this document's token; the host drops messages without
// it, so a sub-frame that reaches the message handler cannot call anything.
//
// Two channels: WebKitGTK's script message handler "tovrin" (answers arrive as calls of __reply
// and __event), and WebView2's window.chrome.webview (answers arrive as one posted JSON array per
// batch: {reply, ok, value} and {event, payload} items, in order).
(function () {
  'use strict';
  if (window.__TOVRIN_INTERNALS__) return;
  const webkit = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tovrin;
  const webview = !webkit && window.chrome && window.chrome.webview;
  if (!webkit && !webview) return;
  // WebView2 runs this script in every frame of every document: only our page's main frame may
  // learn the token.
  if (webview && (window.top !== window || location.origin !== '@ORIGIN@')) return;
  const channel = webkit || webview;
  const token = '@TOKEN@';
  // A lone surrogate has no UTF-8 form, so the host could not read a call that carries one: it
  // goes as U+FFFD, in keys and values alike.
  const wellFormed = (text) => {
    if (typeof text.toWellFormed === 'function') return text.toWellFormed();
    let out = '';
    for (let i = 0; i < text.length; i++) {
      const unit = text.charCodeAt(i);
      if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length) {
        const next = text.charCodeAt(i + 1);
        if (next >= 0xdc00 && next <= 0xdfff) {
          out += text[i] + text[i + 1];
          i++;
          continue;
        }
      }
      out += unit >= 0xd800 && unit <= 0xdfff ? '\ufffd' : text[i];
    }
    return out;
  };
  const wellFormedValue = (key, value) => {
    if (typeof value === 'string') return wellFormed(value);
    if (value === null || typeof value !== 'object' || Array.isArray(value)) return value;
    const keys = Object.keys(value);
    if (keys.every((k) => wellFormed(k) === k)) return value;
    const out = {};
    for (const k of keys) out[wellFormed(k)] = value[k];
    return out;
  };
  const post = (message) =>
    channel.postMessage(JSON.stringify(Object.assign({ token }, message), wellFormedValue));

  let nextCall = 1;
  let nextCallback = 1;
  const pending = new Map(); // call id -> {resolve, reject, onResult}
  const callbacks = new Map(); // callback number -> function
  const listeners = new Map(); // event name -> Map(event id -> callback number)

  function send(cmd, args, onResult) {
    return new Promise((resolve, reject) => {
      const id = nextCall++;
      pending.set(id, { resolve, reject, onResult });
      try {
        post({ id, cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (e) {
        pending.delete(id);
        reject(String((e && e.message) || e));
      }
    });
  }

  const internals = {
    invoke(cmd, args) {
      if (cmd === 'plugin:event|listen') {
        const event = args && args.event;
        const handler = args && args.handler;
        // The listener is in place before the promise resolves, so a command sent after it
        // cannot emit an event the page misses.
        return send(cmd, args, (eventId) => {
          if (!listeners.has(event)) listeners.set(event, new Map());
          listeners.get(event).set(eventId, handler);
        });
      }
      if (cmd === 'plugin:event|unlisten' && args) {
        const map = listeners.get(args.event);
        if (map) map.delete(args.eventId);
      }
      return send(cmd, args);
    },
    transformCallback(fn, once) {
      const n = nextCallback++;
      callbacks.set(n, once ? (x) => { callbacks.delete(n); return fn(x); } : fn);
      return n;
    },
    __reply(id, ok, value) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (ok) {
        if (call.onResult) call.onResult(value);
        call.resolve(value);
      } else {
        call.reject(value);
      }
    },
    __event(event, payload) {
      const map = listeners.get(event);
      if (!map) return;
      for (const [id, n] of Array.from(map)) {
        const fn = callbacks.get(n);
        if (!fn) continue;
        try {
          fn({ event, id, payload });
        } catch (e) {
          console.error(e);
        }
      }
    },
  };
  Object.defineProperty(window, '__TOVRIN_INTERNALS__', { value: internals });
  if (webview) {
    webview.addEventListener('message', (e) => {
      if (!Array.isArray(e.data)) return;
      for (const item of e.data) {
        if (item && 'reply' in item) internals.__reply(item.reply, item.ok, item.value);
        else if (item && 'event' in item) internals.__event(item.event, item.payload);
      }
    });
  }
  Object.defineProperty(window, '__TOVRIN_SHELL__', { value: true });

  // Drag regions: pressing the left button on an element with data-tovrin-drag-region (or inside
  // one, outside any control) moves the window; a double click maximizes or restores it.
  const interactive = 'a,button,input,select,textarea,label,[role=button],[contenteditable=true]';
  function inDragRegion(target) {
    for (let el = target; el && el.nodeType === 1; el = el.parentElement) {
      if (el.hasAttribute('data-tovrin-drag-region')) {
        return el.getAttribute('data-tovrin-drag-region') !== 'false';
      }
      if (el.matches(interactive)) return false;
    }
    return false;
  }
  document.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !inDragRegion(e.target)) return;
    e.preventDefault();
    if (e.detail === 2) {
      internals.invoke('plugin:window|internal_toggle_maximize', {}).catch(() => {});
    } else {
      internals.invoke('plugin:window|start_dragging', {}).catch(() => {});
    }
  });

  // Links that ask for a new window (target "_blank", or a click with Ctrl or Shift) to web, mail
  // and telephone addresses open in the user's default program.
  document.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.altKey || e.metaKey) return;
    const link = e.target instanceof Element ? e.target.closest('a[href]') : null;
    if (!link) return;
    if (link.target !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
    let url;
    try {
      url = new URL(link.href, location.href);
    } catch (_) {
      return;
    }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    e.preventDefault();
    internals.invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
  });

  // The page's Notification object shows desktop notifications through the host.
  class HostNotification {
    constructor(title, options = {}) {
      this.title = String(title);
      this.body = options.body === undefined ? '' : String(options.body);
      internals
        .invoke('plugin:notification|notify', { options: { title: this.title, body: this.body } })
        .catch(() => {});
    }
    close() {}
    static async requestPermission(callback) {
      let answer = 'denied';
      try {
        answer = await internals.invoke('plugin:notification|request_permission', {});
      } catch (_) {}
      HostNotification.permission = answer === 'granted' ? 'granted' : answer === 'denied' ? 'denied' : 'default';
      if (typeof callback === 'function') callback(HostNotification.permission);
      return HostNotification.permission;
    }
  }
  HostNotification.permission = 'default';
  Object.defineProperty(window, 'Notification', { value: HostNotification, writable: true, configurable: true });

  // Tells the host once the page has drawn: loaded, fonts ready, two frames later.
  window.addEventListener('load', () => {
    const fonts = document.fonts ? document.fonts.ready : Promise.resolve();
    fonts.then(() => requestAnimationFrame(() => requestAnimationFrame(() => post({ internal: 'rendered' }))));
  });
})();
