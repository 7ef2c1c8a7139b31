// Client of the host's opener plug-in; loaded on first use.
import { invoke } from "../lib/bridge";

/** Opens a web, mail or telephone address with the user's default program. */
export function openUrl(url: string): Promise<null> {
  return invoke("plugin:opener|open_url", { url });
}
