import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { backend, unawaited } from "../lib/backend";
import type { SystemPage } from "../lib/types";
import { Button, type ButtonProps } from "./Button";

export interface OpenPageButtonProps extends Omit<ButtonProps, "onClick"> {
  page: SystemPage;
  /** The button's text; by default the page's own ("results.open.<page>"). */
  children?: ReactNode;
}

/** A button that opens a Windows settings page (or a browser's), secondary unless told. */
export function OpenPageButton({ page, children, variant = "secondary", ...rest }: OpenPageButtonProps) {
  const { t } = useTranslation();
  return (
    <Button variant={variant} onClick={() => unawaited(backend().open_system_page({ page }))} {...rest}>
      {children ?? t(`results.open.${page}`)}
    </Button>
  );
}
