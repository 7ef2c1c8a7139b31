import type { ComponentType } from "react";
import type { Screen } from "../stores/navigation";
import { AssistantScreen } from "./assistant/AssistantScreen";
import { DoneScreen } from "./done/DoneScreen";
import { HistoryScreen } from "./done/HistoryScreen";
import { HomeScreen } from "./home/HomeScreen";
import { NetworkScreen } from "./network/NetworkScreen";
import { SettingsScreen } from "./settings/SettingsScreen";
import { TopicScreen } from "./topic/TopicScreen";

export { WelcomeScreen } from "./home/WelcomeScreen";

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
