import { create } from "zustand";
import { createJSONStorage, persist, type StateStorage } from "zustand/middleware";

export type Theme = "system" | "light" | "dark";

export interface Prefs {
  onboarded: boolean;
  assistant: boolean;
  theme: Theme;
  language: "en" | "uk" | null;
  sound: boolean;
  motion: boolean;
  autostart: boolean;
  autoCheck: boolean;
  knownApps: string[];
}

export interface PrefsStore extends Prefs {
  /** Replaces just the given fields. */
  set: (patch: Partial<Prefs>) => void;
}

/** Storage key: its prefix comes from the first builds and stays, so what users saved is still found. */
export const PREFS_KEY = "qvr.prefs";
export const PREFS_VERSION = 0;

/** Field order here is the order of the stored JSON. */
export function defaultPrefs(): Prefs {
  return {
    onboarded: false,
    assistant: true,
    theme: "system",
    language: null,
    sound: true,
    motion: true,
    autostart: true,
    autoCheck: true,
    knownApps: [],
  };
}

export function localStore(): StateStorage {
  // Throws when the web view cannot open its storage; the store then lives in memory only.
  const store = window.localStorage;
  return {
    getItem: (name) => store.getItem(name),
    setItem: (name, value) => {
      try {
        store.setItem(name, value);
      } catch (error) {
        // A full or locked storage must not break the change the user just made.
        console.warn(`could not save ${name}`, error);
      }
    },
    removeItem: (name) => store.removeItem(name),
  };
}

export const usePrefs = create<PrefsStore>()(
  persist(
    (set) => ({
      ...defaultPrefs(),
      set: (patch) => set(patch),
    }),
    {
      name: PREFS_KEY,
      version: PREFS_VERSION,
      // A stored text that is not JSON fails hydration quietly and the defaults stay.
      storage: createJSONStorage(localStore),
      // Stored fields replace the defaults one by one; stored fields the page does not know are kept.
      merge: (persisted, current) =>
        persisted !== null && typeof persisted === "object" && !Array.isArray(persisted)
          ? { ...current, ...(persisted as Partial<Prefs>) }
          : current,
    },
  ),
);

/** The preferences without the store's action. */
export function prefsOf(state: PrefsStore): Prefs {
  const { onboarded, assistant, theme, language, sound, motion, autostart, autoCheck, knownApps } = state;
  return { onboarded, assistant, theme, language, sound, motion, autostart, autoCheck, knownApps };
}
