import type { ComponentType } from "react";
import type { Screen } from "../stores/navigation";
import { DoneScreen, HistoryScreen, HomeScreen, NetworkScreen, TopicScreen } from "./placeholders";
import { AssistantScreen } from "./assistant/AssistantScreen";
import { SettingsScreen } from "./settings/SettingsScreen";

export { WelcomeScreen } from "./placeholders";

/** The component each screen id shows in the main area. */
export const screens: Record<Screen, ComponentType> = {
  home: HomeScreen,
  topic: TopicScreen,
  done: DoneScreen,
  network: NetworkScreen,
  assistant: AssistantScreen,
  history: HistoryScreen,
  settings: SettingsScreen,
};
