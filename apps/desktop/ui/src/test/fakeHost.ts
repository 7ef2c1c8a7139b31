// The stand-in host as the page's tests use it: installed in jsdom, and the backend chosen anew
// when it comes and goes, as a start of the page would.
import { chooseBackend } from "../lib/backend";
import { installStandInHost, type StandInHost } from "./standInHost.mjs";

export interface FakeHost extends Omit<StandInHost, "remove"> {
  /** Leaves the browser's preview chosen; the promise settles once its chunk has loaded. */
  remove(): Promise<void>;
}

export function installFakeHost(): FakeHost {
  const host = installStandInHost();
  // The page chooses its backend once, at start: a host coming or going is a new start.
  void chooseBackend();
  return {
    ...host,
    remove: () => {
      host.remove();
      // Awaited by afterEach: an import still loading when the test file's environment is torn
      // down fails the run.
      return chooseBackend().then(() => undefined);
    },
  };
}
