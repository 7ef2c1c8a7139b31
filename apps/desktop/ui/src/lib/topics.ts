import type { ProbeArea, Topic } from "./types";

/** Probe areas a topic check runs, in the order its steps are shown. */
export const topicAreas: Record<Topic, readonly ProbeArea[]> = {
  disk: ["disk"],
  slow: ["startup", "uptime", "updates", "disk"],
  adware: ["security", "browsers"],
  all: ["disk", "startup", "updates", "security", "uptime", "browsers"],
};
