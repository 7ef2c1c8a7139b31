// Client of the host's notification plug-in; loaded the first time a notification is due.
import { invoke } from "../lib/bridge";

type Permission = "default" | "granted" | "denied";

// Decided once asked; until then the host is asked each time.
let permission: Permission = "default";

export async function isPermissionGranted(): Promise<boolean> {
  if (permission !== "default") return permission === "granted";
  return (await invoke("plugin:notification|is_permission_granted")) === true;
}

export async function requestPermission(): Promise<Permission> {
  const answer = await invoke("plugin:notification|request_permission");
  permission = answer === "granted" || answer === "denied" ? answer : "default";
  return permission;
}

export function sendNotification(options: { title: string; body: string }): Promise<null> {
  return invoke("plugin:notification|notify", { options: { title: options.title, body: options.body } });
}
