/** Whether the user asked for no animation: in Tovrin's settings or in the system's. */
export function motionIsOff(): boolean {
  if (document.documentElement.getAttribute("data-motion") === "off") return true;
  return typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}
