/** Milliseconds since 1970, or 0 while the clock stands before it: no time the page keeps is negative. */
export function nowMs(): number {
  return Math.max(0, Date.now());
}
