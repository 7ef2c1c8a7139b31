import { usePrefs } from "../stores/prefs";

export type SoundCue = "complete" | "success" | "message" | "undo" | "error";

type Note = readonly [frequency: number, offset: number, length: number];

const cues: Record<SoundCue, { peak: number; notes: readonly Note[] }> = {
  complete: {
    peak: 0.035,
    notes: [
      [523, 0, 0.9],
      [784, 0.06, 0.9],
      [659, 0.12, 0.8],
    ],
  },
  success: {
    peak: 0.06,
    notes: [
      [784, 0, 0.14],
      [988, 0.09, 0.14],
      [1319, 0.18, 0.32],
    ],
  },
  message: {
    peak: 0.05,
    notes: [
      [988, 0, 0.09],
      [1319, 0.07, 0.16],
    ],
  },
  undo: {
    peak: 0.05,
    notes: [
      [988, 0, 0.1],
      [740, 0.08, 0.18],
    ],
  },
  error: {
    peak: 0.05,
    notes: [
      [440, 0, 0.16],
      [370, 0.12, 0.26],
    ],
  },
};

let context: AudioContext | null = null;

function audioContext(): AudioContext | null {
  if (context) return context;
  try {
    const Ctor = window.AudioContext;
    context = Ctor ? new Ctor() : null;
  } catch {
    context = null;
  }
  return context;
}

/** Plays a short synthesized cue, unless sounds are off or the page has no audio. */
export function playSound(cue: SoundCue): void {
  if (!usePrefs.getState().sound) return;
  const ctx = audioContext();
  if (!ctx) return;
  if (ctx.state === "suspended") void ctx.resume().catch(() => undefined);
  const { peak, notes } = cues[cue];
  const t0 = ctx.currentTime + 0.01;
  for (const [frequency, offset, length] of notes) {
    const start = t0 + offset;
    const oscillator = ctx.createOscillator();
    const gain = ctx.createGain();
    oscillator.type = "sine";
    oscillator.frequency.value = frequency;
    gain.gain.setValueAtTime(0, start);
    gain.gain.linearRampToValueAtTime(peak, start + 0.012);
    gain.gain.exponentialRampToValueAtTime(0.0001, start + length);
    oscillator.connect(gain).connect(ctx.destination);
    oscillator.start(start);
    oscillator.stop(start + length + 0.02);
  }
}
