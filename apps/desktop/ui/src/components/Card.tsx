import type { ComponentPropsWithRef, ReactNode } from "react";
import "./Card.css";

export function Card({ className, ...rest }: ComponentPropsWithRef<"section">) {
  return <section className={["card", className].filter(Boolean).join(" ")} {...rest} />;
}

export function Chip({ tone, children }: { tone: "ok" | "info" | "warn"; children: ReactNode }) {
  return <span className={`chip chip-${tone}`}>{children}</span>;
}

export interface InfoCardProps {
  icon: ReactNode;
  title: ReactNode;
  body: ReactNode;
  actions?: ReactNode;
  className?: string;
}

export function InfoCard({ icon, title, body, actions, className }: InfoCardProps) {
  return (
    <Card className={["info-card", className].filter(Boolean).join(" ")}>
      <div className="info-card-icon" aria-hidden="true">
        {icon}
      </div>
      <div className="info-card-text">
        <h2>{title}</h2>
        <p>{body}</p>
      </div>
      {actions && <div className="info-card-actions">{actions}</div>}
    </Card>
  );
}
