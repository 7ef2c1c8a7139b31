import { Gauge, HardDrive, ShieldCheck, Sparkles, Wifi } from "lucide-react";
import type { ReactNode } from "react";
import "./TopicBadge.css";

export type Hue = "slow" | "disk" | "adware" | "internet" | "all";

const hueIcons = { slow: Gauge, disk: HardDrive, adware: ShieldCheck, internet: Wifi, all: Sparkles };

export function TopicBadge({ hue, size = 52 }: { hue: Hue; size?: number }) {
  const Icon = hueIcons[hue];
  return (
    <span className={`topic-badge hue-${hue}`} style={{ width: size, height: size }} aria-hidden="true">
      <Icon size={Math.round(size * 0.5)} strokeWidth={2.2} />
    </span>
  );
}

export interface SectionHeadProps {
  hue: Hue;
  banner?: boolean;
  title: ReactNode;
  lead?: ReactNode;
}

export function SectionHead({ hue, banner = false, title, lead }: SectionHeadProps) {
  if (banner) {
    return (
      <header className={`section-banner hue-${hue}`}>
        <TopicBadge hue={hue} size={64} />
        <div>
          <h1>{title}</h1>
          {lead && <p className="lead">{lead}</p>}
        </div>
      </header>
    );
  }
  return (
    <header className="section-head">
      <TopicBadge hue={hue} size={44} />
      <div>
        <h2>{title}</h2>
        {lead && <p className="lead">{lead}</p>}
      </div>
    </header>
  );
}
