export { Button, IconButton } from "./Button";
export { Card, Chip, InfoCard } from "./Card";
export { ChangeRow } from "./ChangeRow";
export { ChoiceGroup, type Choice } from "./ChoiceGroup";
export {
  Confirm,
  focusQuietly,
  useConfirmation,
  useFocusHeading,
  useFocusHeadingIfLost,
  useFocusIfLost,
} from "./Confirm";
export { CountUp } from "./CountUp";
export { FailureNotice } from "./FailureNotice";
export { OpenPageButton } from "./OpenPageButton";
export { ProgressBar } from "./ProgressBar";
export { StepList, type StepRow, type StepRowState } from "./StepList";
export { SuccessMark } from "./SuccessMark";
export { Switch } from "./Switch";
export { Toast } from "./Toast";
export { SectionHead, TopicBadge, type Hue } from "./TopicBadge";
