// Test scenarios, chosen by the host's answer to "test_scenario". Each ends by reporting to the
// host with the "report" command.
const api = window.__TOVRIN_INTERNALS__;

const report = (value) => api.invoke('report', value);
const errorText = async (promise) => {
  try {
    await promise;
    return null;
  } catch (e) {
    return e;
  }
};

const scenarios = {
  async idle() {},

  // The first screen comes late, as on a page that fetches its texts first, and fades in.
  async late_fade() {
    await new Promise((resolve) => setTimeout(resolve, 200));
    const cover = document.createElement('div');
    cover.style.cssText = 'position:fixed;inset:0;background:rgb(255,0,0)';
    document.body.append(cover);
    cover.animate([{ opacity: 0 }, { opacity: 1 }], { duration: 600, fill: 'both' });
  },

  async load() {
    const font = await fetch('/assets/font.woff2');
    const fallback = await fetch('/settings');
    await report({
      href: location.href,
      origin: location.origin,
      shell: window.__TOVRIN_SHELL__ === true,
      background: getComputedStyle(document.body).backgroundColor,
      fontType: font.headers.get('content-type'),
      fallbackIsEntry: (await fallback.text()).includes('<div id="root">'),
    });
  },

  async roundtrip() {
    const echoed = await api.invoke('echo', { n: 41, text: 'Привіт "quoted" \u2028' });
    await report({
      echoed,
      unknown: await errorText(api.invoke('no_such_command')),
      refused: await errorText(api.invoke('plugin:window|set_title', { title: 'x' })),
      failed: await errorText(api.invoke('fail')),
    });
  },

  async events() {
    const seen = [];
    const handler = api.transformCallback((m) => seen.push(m.payload));
    await api.invoke('plugin:event|listen', { event: 'progress', handler });
    const result = await api.invoke('job');
    seen.push(`result ${result}`);
    await report({ seen });
  },

  async storage() {
    const value = localStorage.getItem('count');
    localStorage.setItem('count', String(Number(value || 0) + 1));
    await report({ value });
  },

  async window() {
    const bar = document.createElement('header');
    bar.id = 'titlebar';
    bar.setAttribute('data-tovrin-drag-region', '');
    bar.innerHTML = '<span id="title">Tovrin</span><button id="close">x</button>';
    document.body.prepend(bar);
    await report({ ready: true });
  },

  async navigate() {
    const click = (href, target) => {
      const link = document.createElement('a');
      link.href = href;
      if (target) link.target = target;
      link.textContent = href;
      document.body.append(link);
      link.click();
    };
    click('mailto:help@tovrin.app', '_blank'); // to the opener by the bridge
    click('https://example.invalid/link'); // refused by the host, which hands it to the opener
    await report({ clicked: true });
  },

  async notify() {
    const permission = await Notification.requestPermission();
    new Notification('Tovrin', { body: '2 problems found' });
    await report({ permission, now: Notification.permission });
  },

  async subframe() {
    const seen = new Promise((resolve) => {
      window.addEventListener('message', (e) => resolve(e.data), { once: true });
    });
    const frame = document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-scripts');
    frame.srcdoc = `<script>
      const handlers = window.webkit && window.webkit.messageHandlers;
      if (handlers && handlers.tovrin) {
        handlers.tovrin.postMessage(JSON.stringify({ id: 1, cmd: 'forged', args: {} }));
        handlers.tovrin.postMessage(JSON.stringify({ id: 2, token: 'guess', cmd: 'forged', args: {} }));
      }
      parent.postMessage({ bridge: typeof window.__TOVRIN_INTERNALS__, handler: !!(handlers && handlers.tovrin) }, '*');
    </script>`;
    document.body.append(frame);
    const inFrame = await seen;
    await report({ inFrame });
  },
};

async function main() {
  if (!api) {
    document.getElementById('root').textContent = 'no bridge';
    return;
  }
  const name = await api.invoke('test_scenario');
  await scenarios[name]();
}

main();
