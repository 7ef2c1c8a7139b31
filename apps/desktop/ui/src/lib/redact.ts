// Masks folders, e-mail and device addresses, and card and phone numbers in text that leaves the
// computer. Only the copy that is sent is redacted; what the page shows and stores stays as written.

/**
 * Applied in this order, each to the output of the one before. No token holds a digit, colon,
 * hyphen, percent sign, backslash or "@", so a later rule never matches inside an earlier token.
 * No "u" flag: \b, \w and \d must stay ASCII-only.
 */
const RULES: readonly (readonly [RegExp, string])[] = [
  // A file in a user profile: blanks allowed, up to the extension.
  [/[A-Za-z]:\\Users\\[^\n"<>|]{0,200}?\.[A-Za-z0-9]{2,5}\b/gi, "[folder]"],
  // Any other user-profile path, up to white space or a quote.
  [/[A-Za-z]:\\Users\\[^\s"'<>|]*/gi, "[folder]"],
  [/%(?:USERPROFILE|APPDATA|LOCALAPPDATA|HOMEPATH)%[^\s"'<>|]*/gi, "[folder]"],
  // A network path: server and share at least.
  [/\\\\[^\s\\]+\\[^\s"'<>|]*/g, "[folder]"],
  // A file on any drive, then any other drive path.
  [/\b[A-Za-z]:\\[^\n"<>|]{0,200}?\.[A-Za-z0-9]{2,5}\b/g, "[folder]"],
  [/\b[A-Za-z]:\\[^\s"'<>|]*/g, "[folder]"],
  // A backslash path of two or more parts without a drive.
  [/(?:\\[^\s\\"<>|]+){2,}/g, "[folder]"],
  [/[\w.+-]+@[\w-]+(?:\.[\w-]+)+/g, "[email]"],
  [/\b(?:[0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}\b/g, "[device id]"],
  [/\b(?:\d{1,3}\.){3}\d{1,3}\b/g, "[address]"],
  [/\b(?:[0-9A-Fa-f]{1,4}:){3,7}[0-9A-Fa-f]{1,4}\b/g, "[address]"],
  // Card-like: 12 to 19 digits, each optionally followed by one blank or hyphen.
  [/\b(?:\d[ -]?){12,19}\b/g, "[number]"],
  // Phone-like.
  [/\+?\d[\d ()-]{8,}\d/g, "[number]"],
];

export function redactText(text: string): string {
  let out = text;
  for (const [pattern, token] of RULES) out = out.replace(pattern, token);
  return out;
}

/**
 * The first `max` UTF-16 units of a text, one fewer when the cut would split a surrogate pair,
 * so the text sent never ends in half a character.
 */
export function cutText(text: string, max: number): string {
  if (text.length <= max) return text;
  const last = text.charCodeAt(max - 1);
  return text.slice(0, last >= 0xd800 && last <= 0xdbff ? max - 1 : max);
}
