// The page's first paint: the first screen committed, its fonts ready and two frames drawn. Work the
// first screen does not need (the start-up entry's sync, the automatic check) waits for it, so it
// neither delays that paint nor competes with it.

let started = false;
let markPainted: () => void = () => undefined;
const painted = new Promise<void>((resolve) => {
  markPainted = resolve;
});

/**
 * One frame later, or at once while the document is hidden: a minimized window draws no frames,
 * and work waiting for its paint must still run (the automatic check of a start at log-in).
 */
function nextFrame(): Promise<void> {
  return new Promise((resolve) => {
    if (document.hidden || typeof requestAnimationFrame !== "function") {
      resolve();
      return;
    }
    const done = () => {
      document.removeEventListener("visibilitychange", hidden);
      resolve();
    };
    const hidden = () => {
      if (document.hidden) done();
    };
    document.addEventListener("visibilitychange", hidden);
    requestAnimationFrame(done);
  });
}

/** Called when the root has committed its first render; later calls change nothing. */
export function noteFirstRender(): void {
  if (started) return;
  started = true;
  const fonts = document.fonts
    ? document.fonts.ready.then(
        () => undefined,
        () => undefined,
      )
    : Promise.resolve();
  void fonts.then(nextFrame).then(nextFrame).then(markPainted);
}

/** Settles once the first screen has been painted. */
export function afterFirstPaint(): Promise<void> {
  return painted;
}
