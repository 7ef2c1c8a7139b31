// Layout checks that hold on every screen: no text runs out of its box or is cut off, no text lies
// on other text or on a control, and nothing of the content sits under the window's title bar.

/**
 * Runs in the page. Returns one line per fault, naming the text and what it collides with.
 * Text is measured line by line (Range rectangles); each line is trimmed to its line height,
 * so tightly set headings do not count as touching the next line.
 */
function findLayoutFaults() {
  const faults = [];
  const SLACK = 1;
  const describe = (el) => {
    const text = (el.innerText || el.getAttribute("aria-label") || el.tagName).trim().replace(/\s+/g, " ");
    const cls = typeof el.className === "string" && el.className ? `.${el.className.split(/\s+/).join(".")}` : "";
    return `${el.tagName.toLowerCase()}${cls} "${text.slice(0, 50)}"`;
  };
  const style = (el) => getComputedStyle(el);
  const hidden = (el) => el.closest(".visually-hidden, [hidden]") !== null;
  const scrolls = (s) => /auto|scroll/.test(s.overflowY) || /auto|scroll/.test(s.overflowX);
  const clips = (s) => /hidden|clip/.test(s.overflowX) || /hidden|clip/.test(s.overflowY);
  const ellipsis = (el) => style(el).textOverflow === "ellipsis";

  /** The box a text belongs to: its nearest ancestor that is not an inline element. */
  function boxOf(node) {
    let el = node.parentElement;
    while (el && style(el).display === "inline") el = el.parentElement;
    return el;
  }

  /** Scroll containers and the fixed layer an element sits in, innermost first. */
  function context(el) {
    const scrollers = [];
    let layer = document.documentElement;
    for (let a = el; a; a = a.parentElement) {
      const s = style(a);
      if (a !== el && scrolls(s) && a !== document.documentElement && a !== document.body) scrollers.push(a);
      if (s.position === "fixed") {
        layer = a;
        break;
      }
    }
    return { scrollers, layer };
  }

  const visibleWithin = (rect, scrollers) => {
    let r = { left: rect.left, right: rect.right, top: rect.top, bottom: rect.bottom };
    for (const s of scrollers) {
      const b = s.getBoundingClientRect();
      r = {
        left: Math.max(r.left, b.left),
        right: Math.min(r.right, b.right),
        top: Math.max(r.top, b.top),
        bottom: Math.min(r.bottom, b.bottom),
      };
    }
    return r.right - r.left > SLACK && r.bottom - r.top > SLACK ? r : null;
  };

  // Every line of visible text.
  const lines = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  let id = 0;
  while (walker.nextNode()) {
    const node = walker.currentNode;
    if (!node.data.trim()) continue;
    const box = boxOf(node);
    if (!box || hidden(box) || box.closest("svg, script, style")) continue;
    const s = style(box);
    if (s.visibility === "hidden" || Number(s.opacity) === 0) continue;
    const lineHeight = s.lineHeight === "normal" ? parseFloat(s.fontSize) * 1.2 : parseFloat(s.lineHeight);
    const range = document.createRange();
    range.selectNodeContents(node);
    const ctx = context(box);
    // Text cut short with an ellipsis is drawn only as far as its box.
    const cut = [
      ...(function* () {
        for (let a = box; a; a = a.parentElement) yield a;
      })(),
    ].find(ellipsis);
    const limit = cut?.getBoundingClientRect();
    id += 1;
    for (const r of range.getClientRects()) {
      if (r.width < 1 || r.height < 1) continue;
      const trim = Math.max(0, (r.height - lineHeight) / 2);
      const rect = { left: r.left, right: r.right, top: r.top + trim, bottom: r.bottom - trim };
      if (limit) {
        rect.left = Math.max(rect.left, limit.left);
        rect.right = Math.min(rect.right, limit.right);
        if (rect.right - rect.left < 1) continue;
      }
      lines.push({ id, node, box, rect, ...ctx });
    }
  }

  // Text inside its own box and inside every box around it that clips or stops at the window.
  for (const line of lines) {
    const midY = (line.rect.top + line.rect.bottom) / 2;
    for (let a = line.box; a && a !== document.documentElement; a = a.parentElement) {
      if (ellipsis(a)) break;
      const s = style(a);
      const b = a.getBoundingClientRect();
      const own = a === line.box;
      const scroller = scrolls(s) && a !== line.box;
      const outX = line.rect.left < b.left - SLACK || line.rect.right > b.right + SLACK;
      const outY = midY < b.top || midY > b.bottom;
      // The window itself and scroll areas only stop text sideways; scrolling reaches the rest.
      const sideways = scroller || a === document.body;
      if (own || clips(s) || a === document.body) {
        if (outX || (outY && !sideways)) {
          faults.push(`text ${JSON.stringify(line.node.data.trim().slice(0, 40))} runs out of ${describe(a)}`);
          break;
        }
      } else if (scroller && outX) {
        faults.push(`text ${JSON.stringify(line.node.data.trim().slice(0, 40))} is wider than ${describe(a)}`);
        break;
      }
      if (s.position === "fixed") break;
    }
  }

  const overlap = (a, b) =>
    Math.min(a.right, b.right) - Math.max(a.left, b.left) > SLACK &&
    Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > SLACK;
  const comparable = (a, b) => {
    if (a.layer !== b.layer) return null;
    if (a.scrollers[0] === b.scrollers[0]) return [a.rect, b.rect];
    const ra = visibleWithin(a.rect, a.scrollers);
    const rb = visibleWithin(b.rect, b.scrollers);
    return ra && rb ? [ra, rb] : null;
  };

  // Text on text.
  for (let i = 0; i < lines.length; i++)
    for (let j = i + 1; j < lines.length; j++) {
      const a = lines[i];
      const b = lines[j];
      if (a.id === b.id) continue;
      const pair = comparable(a, b);
      if (pair && overlap(...pair))
        faults.push(
          `text ${JSON.stringify(a.node.data.trim().slice(0, 40))} overlaps ${JSON.stringify(b.node.data.trim().slice(0, 40))}`,
        );
    }

  // Text on a control or an icon it does not belong to.
  const controls = [
    ...document.querySelectorAll("svg, input, textarea, select, button, [role=switch], .chip, img"),
  ].filter((el) => !hidden(el) && el.getClientRects().length > 0 && style(el).visibility !== "hidden");
  for (const el of controls) {
    const r = el.getBoundingClientRect();
    const ctl = { rect: { left: r.left, right: r.right, top: r.top, bottom: r.bottom }, ...context(el) };
    for (const line of lines) {
      if (el.contains(line.node)) continue;
      const pair = comparable(line, ctl);
      if (pair && overlap(...pair))
        faults.push(`text ${JSON.stringify(line.node.data.trim().slice(0, 40))} lies on ${describe(el)}`);
    }
  }
  return [...new Set(faults)];
}

/** Every layout fault of what the page shows now, as lines of text (empty when there is none). */
export function layoutFaults(page) {
  return page.evaluate(findLayoutFaults);
}

/**
 * Content under the title bar: points of the bar that hit something else, and interactive content
 * whose visible part reaches into the bar's strip. Checked at the top and the bottom of the scroll.
 */
export function titleBarFaults(page) {
  return page.evaluate(async () => {
    const bar = document.querySelector("[data-tovrin-drag-region]");
    if (!bar) return ["no title bar"];
    const faults = [];
    const scroller = document.querySelector(".main, .welcome-scroll");
    for (const top of [0, 1e6]) {
      if (scroller) scroller.scrollTop = top;
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const b = bar.getBoundingClientRect();
      for (let x = b.left + 2; x < b.right - 1; x += 24)
        for (const y of [b.top + 1, b.top + b.height / 2, b.bottom - 1]) {
          const hit = document.elementFromPoint(x, y);
          if (hit && !bar.contains(hit))
            faults.push(`(${Math.round(x)}, ${Math.round(y)}) hits ${hit.outerHTML.slice(0, 80)}`);
        }
      for (const el of document.querySelectorAll("button, a, input, textarea, select, [tabindex]")) {
        if (bar.contains(el) || el.getClientRects().length === 0) continue;
        const r = el.getBoundingClientRect();
        let visibleTop = r.top;
        for (let a = el.parentElement; a; a = a.parentElement) {
          const s = getComputedStyle(a);
          if (/auto|scroll|hidden/.test(s.overflowY)) visibleTop = Math.max(visibleTop, a.getBoundingClientRect().top);
        }
        const overlaps = r.right > b.left && r.left < b.right && visibleTop < b.bottom && r.bottom > visibleTop;
        if (overlaps) faults.push(`${el.outerHTML.slice(0, 80)} reaches under the title bar`);
      }
    }
    if (scroller) scroller.scrollTop = 0;
    return faults;
  });
}
