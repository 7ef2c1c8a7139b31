import type { ButtonHTMLAttributes, ReactNode, Ref } from "react";
import "./Button.css";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: "primary" | "secondary" | "ghost";
  size?: "md" | "lg";
  ref?: Ref<HTMLButtonElement>;
}

export function Button({ variant = "primary", size = "md", type = "button", className, ...rest }: ButtonProps) {
  const classes = ["btn", `btn-${variant}`, `btn-${size}`, className].filter(Boolean).join(" ");
  return <button type={type} className={classes} {...rest} />;
}

export interface IconButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  label: string;
  primary?: boolean;
  children: ReactNode;
  ref?: Ref<HTMLButtonElement>;
}

/** Square icon button; the label is its accessible name and tooltip. */
export function IconButton({ label, primary = false, type = "button", className, ...rest }: IconButtonProps) {
  const classes = ["icon-btn", primary && "icon-btn-primary", className].filter(Boolean).join(" ");
  return <button type={type} className={classes} aria-label={label} title={label} {...rest} />;
}
