import { vi } from "vitest";
import { installFakeHost, type FakeHost } from "../test/fakeHost";

describe("notification client", () => {
  let host: FakeHost;
  beforeEach(() => {
    vi.resetModules();
    host = installFakeHost();
  });
  afterEach(() => host.remove());

  it("asks the host while the permission is undecided, and not once it is granted", async () => {
    const client = await import("./notification");
    host.on("plugin:notification|is_permission_granted", () => null);
    expect(await client.isPermissionGranted()).toBe(false);
    host.on("plugin:notification|request_permission", () => "granted");
    expect(await client.requestPermission()).toBe("granted");
    expect(await client.isPermissionGranted()).toBe(true);
    expect(host.commands().filter((c) => c.endsWith("is_permission_granted"))).toHaveLength(1);
  });

  it("takes a prompt answer as undecided", async () => {
    const client = await import("./notification");
    host.on("plugin:notification|request_permission", () => "prompt-with-rationale");
    expect(await client.requestPermission()).toBe("default");
  });

  it("sends the title and body as the notification's options", async () => {
    const client = await import("./notification");
    await client.sendNotification({ title: "The check found 2 things worth a look", body: "a\nb" });
    expect(host.calls).toEqual([
      {
        cmd: "plugin:notification|notify",
        args: { options: { title: "The check found 2 things worth a look", body: "a\nb" } },
      },
    ]);
  });
});
