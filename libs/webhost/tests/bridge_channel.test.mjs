// bridge.js on WebView2's channel (window.chrome.webview), run in a bare script context: where it
// installs itself, what it posts, and how it hands the host's batches to the page.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const TOKEN = '0123456789abcdef0123456789abcdef';
const ORIGIN = 'http://tovrin.localhost';
const source = readFileSync(process.env.TOVRIN_BRIDGE_JS, 'utf8')
  .replaceAll('@TOKEN@', TOKEN)
  .replaceAll('@ORIGIN@', ORIGIN);

// A document of `origin`, the top frame unless `subFrame`; answers what the bridge posted and a
// function that delivers a host batch.
function documentAt(origin, { subFrame = false, withoutToWellFormed = false } = {}) {
  const posted = [];
  const listeners = [];
  const win = {
    location: { origin, href: origin + '/' },
    document: { addEventListener() {} },
    addEventListener() {},
    chrome: {
      webview: {
        postMessage: (text) => posted.push(text),
        addEventListener: (type, fn) => type === 'message' && listeners.push(fn),
      },
    },
  };
  win.window = win;
  win.top = subFrame ? {} : win;
  vm.createContext(win);
  // As an engine older than String.prototype.toWellFormed.
  if (withoutToWellFormed) vm.runInContext('delete String.prototype.toWellFormed;', win);
  vm.runInContext(source, win);
  const deliver = (batch) => listeners.forEach((fn) => fn({ data: batch }));
  return { win, posted, deliver };
}

test('in our main frame, calls carry the token and batches settle them in order', async () => {
  const { win, posted, deliver } = documentAt(ORIGIN);
  const api = win.__TOVRIN_INTERNALS__;
  assert.equal(win.__TOVRIN_SHELL__, true);

  const handler = api.transformCallback((m) => seen.push(`event ${m.payload}`));
  const seen = [];
  const listening = api.invoke('plugin:event|listen', { event: 'topic-step', handler });
  const scan = api.invoke('topic_check', { topic: 'disk' }).then((r) => seen.push(`result ${r.ok}`));
  const missing = api.invoke('nothing');
  assert.deepEqual(
    posted.map((p) => JSON.parse(p)),
    [
      { token: TOKEN, id: 1, cmd: 'plugin:event|listen', args: { event: 'topic-step', handler } },
      { token: TOKEN, id: 2, cmd: 'topic_check', args: { topic: 'disk' } },
      { token: TOKEN, id: 3, cmd: 'nothing', args: {} },
    ],
  );

  deliver([{ reply: 1, ok: true, value: 7 }]);
  assert.equal(await listening, 7);
  deliver([
    { event: 'topic-step', payload: 'disk' },
    { event: 'window-resized', payload: { width: 1, height: 1 } },
    { event: 'topic-step', payload: 'startup' },
    { reply: 2, ok: true, value: { ok: true } },
    { reply: 3, ok: false, value: 'command nothing not found' },
  ]);
  await scan;
  await assert.rejects(missing, (e) => e === 'command nothing not found');
  assert.deepEqual(seen, ['event disk', 'event startup', 'result true']);

  // Anything that is not a batch is ignored.
  deliver({ reply: 9, ok: true });
  deliver('text');
});

test('a sub-frame or another origin gets no bridge and posts nothing', () => {
  for (const [origin, subFrame] of [
    [ORIGIN, true],
    ['https://evil.example', false],
    ['http://tovrin.localhost.evil.example', false],
  ]) {
    const { win, posted } = documentAt(origin, { subFrame });
    assert.equal(win.__TOVRIN_INTERNALS__, undefined, origin);
    assert.equal(win.__TOVRIN_SHELL__, undefined, origin);
    assert.equal(posted.length, 0, origin);
  }
});

test('a call posts only well-formed text: a lone surrogate goes as U+FFFD', () => {
  for (const withoutToWellFormed of [false, true]) {
    const { win, posted } = documentAt(ORIGIN, { withoutToWellFormed });
    win.__TOVRIN_INTERNALS__.invoke('preview_fix', {
      recipeId: 'a\ud800b',
      params: { ['k\udc00']: ['\udbff', 'ok \ud83d\ude00', 5, null], 'x\ud800': { y: '\udfff' } },
    });
    assert.equal(posted.length, 1);
    assert.ok(posted[0].isWellFormed(), withoutToWellFormed);
    // JSON.stringify would escape a lone surrogate as \udXXX, which no UTF-8 reader takes.
    assert.doesNotMatch(posted[0], /\\ud[89a-f]/i, String(withoutToWellFormed));
    assert.deepEqual(JSON.parse(posted[0]).args, {
      recipeId: 'a\ufffdb',
      params: { 'k\ufffd': ['\ufffd', 'ok \ud83d\ude00', 5, null], 'x\ufffd': { y: '\ufffd' } },
    });
  }
});
