import type { ComponentType } from "react";
import type { Screen } from "../stores/navigation";
import {
  AssistantScreen,
  DoneScreen,
  HistoryScreen,
  HomeScreen,
  NetworkScreen,
  SettingsScreen,
  TopicScreen,
} from "./placeholders";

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
