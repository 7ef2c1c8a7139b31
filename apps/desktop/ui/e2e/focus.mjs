// The focus ring as a keyboard user sees it: each tab stop is photographed with and without the
// focus, and the pixels that change must contrast 3:1 or better with what they were, over at least
// the area of a 2 px line around the control.

/** Runs in the page: how many changed pixels reach the contrast, from two PNG screenshots. */
async function strongRingPixels({ on, off }) {
  const pixels = async (base64) => {
    const blob = await (await fetch(`data:image/png;base64,${base64}`)).blob();
    const bitmap = await createImageBitmap(blob);
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    return context.getImageData(0, 0, bitmap.width, bitmap.height).data;
  };
  const [a, b] = await Promise.all([pixels(on), pixels(off)]);
  const channel = (v) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const luminance = (d, i) => 0.2126 * channel(d[i]) + 0.7152 * channel(d[i + 1]) + 0.0722 * channel(d[i + 2]);
  let strong = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]) continue;
    const [l1, l2] = [luminance(a, i), luminance(b, i)];
    if ((Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05) >= 3) strong += 1;
  }
  return strong;
}

/** Runs in the page: what the focused element is, and what it stands on. */
function focusedElement() {
  const el = document.activeElement;
  if (!el || el === document.body) return null;
  let ground = el.parentElement;
  while (ground && ground !== document.documentElement) {
    const s = getComputedStyle(ground);
    if (s.backgroundImage !== "none" || !/rgba\(0, 0, 0, 0\)|transparent/.test(s.backgroundColor)) break;
    ground = ground.parentElement;
  }
  const name = (e) => `${e.tagName.toLowerCase()}.${String(e.className).trim().split(/\s+/).join(".")}`;
  const r = el.getBoundingClientRect();
  return {
    // Controls that look alike on the same ground are photographed once.
    kind: `${name(el)}:${el.getAttribute("type") ?? ""} on ${ground ? name(ground) : "page"}`,
    label: (el.getAttribute("aria-label") || el.textContent || el.getAttribute("placeholder") || "")
      .trim()
      .slice(0, 40),
    ring: el.matches(":focus-visible"),
    rect: { x: r.x, y: r.y, width: r.width, height: r.height },
  };
}

/**
 * Tabs through the page once and returns a line for each stop whose ring is missing or too faint.
 * `seen` carries the kinds of control already photographed (across screens).
 */
export async function focusRingFaults(page, seen = new Set()) {
  const faults = [];
  const viewport = page.viewportSize();
  await page.mouse.move(viewport.width - 1, viewport.height - 1);
  await page.evaluate(() => document.activeElement?.blur?.());
  let first = null;
  for (let stop = 0; stop < 80; stop++) {
    await page.keyboard.press("Tab");
    const el = await page.evaluate(focusedElement);
    if (!el) break;
    const key = `${el.kind}|${el.label}`;
    if (key === first) break;
    first ??= key;
    if (seen.has(el.kind)) continue;
    seen.add(el.kind);
    if (!el.ring) {
      faults.push(`${el.kind} "${el.label}": no focus ring`);
      continue;
    }
    const pad = 8;
    const x = Math.max(0, Math.floor(el.rect.x - pad));
    const y = Math.max(0, Math.floor(el.rect.y - pad));
    const clip = {
      x,
      y,
      width: Math.min(viewport.width, Math.ceil(el.rect.x + el.rect.width + pad)) - x,
      height: Math.min(viewport.height, Math.ceil(el.rect.y + el.rect.height + pad)) - y,
    };
    const on = await page.screenshot({ clip, animations: "disabled", caret: "hide" });
    await page.evaluate(() => {
      window.__ringTarget = document.activeElement;
      window.__ringTarget.blur();
    });
    const off = await page.screenshot({ clip, animations: "disabled", caret: "hide" });
    await page.evaluate(() => window.__ringTarget.focus({ preventScroll: true }));
    const strong = await page.evaluate(strongRingPixels, { on: on.toString("base64"), off: off.toString("base64") });
    const needed = Math.round(4 * (el.rect.width + el.rect.height));
    if (strong < needed) faults.push(`${el.kind} "${el.label}": ${strong} px of ring at 3:1, ${needed} needed`);
  }
  return faults;
}
