// The host plug-ins' client modules are separate chunks, fetched the first time they are needed.

export const loadNotificationClient = () => import("../plugins/notification");
export const loadOpenerClient = () => import("../plugins/opener");
