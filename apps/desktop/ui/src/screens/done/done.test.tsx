import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { vi } from "vitest";
import i18n from "../../i18n";
import type { FixOutcome, HistoryItem, RecipeId } from "../../lib/types";
import { playSound } from "../../shell/sound";
import { initialChecks, useChecks } from "../../stores/checks";
import { initialNavigation, useNavigation } from "../../stores/navigation";
import { installFakeHost, type FakeHost } from "../../test/fakeHost";
import { deferred, failedShapes, inBothLanguages, outcome } from "../../test/reports";
import { DoneScreen } from "./DoneScreen";
import { historyDate, HistoryScreen } from "./HistoryScreen";

vi.mock("../../shell/sound", () => ({ playSound: vi.fn() }));

let host: FakeHost;

beforeEach(async () => {
  await i18n.changeLanguage("en");
  vi.mocked(playSound).mockClear();
  useNavigation.setState({ ...initialNavigation(), screen: "done" });
  useChecks.setState(initialChecks());
  host = installFakeHost();
  document.documentElement.setAttribute("data-motion", "off");
});
afterEach(async () => {
  await host.remove();
  document.documentElement.removeAttribute("data-motion");
});

const rowOf = (text: string | RegExp) => screen.getAllByText(text)[0]?.closest(".change-row") as HTMLElement;

function showDone(outcomes: FixOutcome[], restorePoint = true) {
  useChecks.setState({ outcomes, restorePoint });
  return render(<DoneScreen />);
}

describe("DoneScreen", () => {
  const startup = outcome({
    recipe_id: "disable_startup_items",
    entry_id: 1,
    changed: ["action.startup_disable.item:Spotify", "action.startup_disable.item:App: v2 (beta)"],
  });
  const proxy = outcome({ recipe_id: "clear_proxy", entry_id: 2, changed: ["action.network.clear_proxy"] });
  const failed = outcome({ recipe_id: "flush_dns", entry_id: null, ok: false, undoable: false });

  // Tried with no answer: the change may have been made.
  const unknown = outcome({ recipe_id: "renew_ip", entry_id: 3, ok: false, undoable: false, result_unknown: true });
  const leftovers = outcome({ recipe_id: "disable_startup_items", entry_id: 4, ok: false, undoable: true });

  it.each([
    ["en", "all fixed", [startup, proxy], "Done, everything is fixed", "success", true, "What changed"],
    ["en", "two of three", [startup, failed, proxy], "Fixed 2 of 3", "success", true, "What changed"],
    [
      "en",
      "nothing",
      [failed, { ...failed, recipe_id: "renew_ip" as const }],
      "Nothing was fixed",
      "error",
      false,
      "What I tried",
    ],
    ["uk", "nothing", [failed], "Нічого не виправлено", "error", false, "Що я спробував"],
    // Neither fixed nor failed: headed as the attempt it was, with neither cue of a result.
    ["en", "an unknown result", [unknown], "I tried, but the result is unknown", "complete", false, "What I tried"],
    ["uk", "an unknown result", [unknown], "Я спробував, але результат невідомий", "complete", false, "Що я спробував"],
    [
      "en",
      "an unknown result and a failure",
      [failed, unknown],
      "I tried, but the result is unknown",
      "complete",
      false,
      "What I tried",
    ],
    // Not "What changed" above a row that may have changed nothing.
    ["en", "a fix and an unknown result", [proxy, unknown], "Fixed 1 of 2", "success", true, "What I tried"],
    ["en", "changes left by a failure", [leftovers], "Nothing was fixed", "error", false, "What changed"],
  ])(
    "%s, %s: title, cue, mark, heading and restore-point hint",
    async (lng, _name, outcomes, title, cue, someOk, heading) => {
      await i18n.changeLanguage(lng);
      const { container } = showDone(outcomes);
      expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent(title);
      expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent(heading);
      expect(playSound).toHaveBeenCalledTimes(1);
      expect(playSound).toHaveBeenCalledWith(cue);
      expect(container.querySelector(".success-mark") !== null).toBe(someOk);
      expect(screen.queryByText(i18n.t("done.restore_point")) !== null).toBe(someOk);
      expect(container.querySelector(".done-footer .hint")?.textContent).toBe(
        outcomes.some((o) => o.undoable) ? i18n.t("done.history_hint") : "",
      );
    },
  );

  // The headline, its mark and the cues follow the rows as they are after each Undo: each step
  // undoes a row and then reads the headline, and whether the success mark is still there.
  const ALL_BACK = "Changes undone";
  it.each([
    ["en", "the only fix", [proxy], [["Turned off the proxy", ALL_BACK, false]], "success"],
    ["uk", "the only fix", [proxy], [["Проксі-сервер вимкнено", "Зміни відкочено", false]], "success"],
    [
      "en",
      "both fixes, one after the other",
      [startup, proxy],
      [
        ["Turned off the proxy", "Fixed 1 of 2", true],
        ["Turned off auto-start for 2 apps", ALL_BACK, false],
      ],
      "success",
    ],
    ["en", "a fix beside a failure", [proxy, failed], [["Turned off the proxy", ALL_BACK, false]], "success"],
    // Not all is back as it was while the changes a failed fix left stay.
    [
      "en",
      "a fix, then what a failure left",
      [proxy, leftovers],
      [
        ["Turned off the proxy", "Nothing was fixed", false],
        ["Couldn't turn off auto-start", ALL_BACK, false],
      ],
      "success",
    ],
    [
      "en",
      "a change of unknown result",
      [{ ...unknown, recipe_id: "use_public_dns" as const, undoable: true }],
      [["Tried to switch to public DNS", ALL_BACK, false]],
      "complete",
    ],
  ] as const)("%s: undoing %s", async (lng, _name, outcomes, steps, cue) => {
    await i18n.changeLanguage(lng);
    host.on("undo_fix", () => null);
    const { container } = showDone([...outcomes]);
    for (const [row, title, mark] of steps) {
      await act(async () => fireEvent.click(within(rowOf(row)).getByRole("button", { name: i18n.t("done.undo") })));
      expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent(title);
      expect(container.querySelector(".success-mark") !== null).toBe(mark);
    }
    // The opening cue once, then one undo cue per Undo; never the opening cue again.
    expect(vi.mocked(playSound).mock.calls.flat()).toEqual([cue, ...steps.map(() => "undo")]);
  });

  it("says so when Windows made no restore point", () => {
    showDone([proxy], false);
    expect(screen.getByText("Windows didn't make a restore point this time.")).toBeInTheDocument();
  });

  it("writes each change in plain words, names with colons kept whole, failures as nothing changed", () => {
    showDone([startup, failed]);
    const row = rowOf("Turned off auto-start for 2 apps");
    expect(row).toHaveTextContent("Spotify, App: v2 (beta)");
    expect(row).toHaveTextContent("They stay installed and you can open them yourself.");
    expect(rowOf("Couldn't clear the DNS cache")).toHaveTextContent("Nothing was changed.");
    expect(within(rowOf("Couldn't clear the DNS cache")).queryByRole("button")).toBeNull();
  });

  it("offers the undo of what a failed fix could not put back, and says when it is done", async () => {
    host.on("undo_fix", () => null);
    showDone([leftovers]);
    const row = rowOf("Couldn't turn off auto-start");
    expect(row).toHaveTextContent("Some changes stayed. Undo them here or in History to set things back as they were.");
    expect(row).not.toHaveTextContent("Nothing was changed.");
    await act(async () => fireEvent.click(within(row).getByRole("button", { name: "Undo" })));
    expect(host.calls.filter((c) => c.cmd === "undo_fix").map((c) => c.args)).toEqual([{ id: 4 }]);
    expect(rowOf("Couldn't turn off auto-start")).toHaveTextContent("Undone. Everything is back as it was.");
    expect(within(rowOf("Couldn't turn off auto-start")).queryByRole("button")).toBeNull();
  });

  // No answer came to a change the fix asked for: the row is headed as an attempt, not a failure,
  // says the result is unknown and offers the undo when there is one, never that nothing changed.
  it.each([
    [
      "en",
      "use_public_dns",
      true,
      "Tried to switch to public DNS",
      "No answer came back in time, so it isn't known whether this was changed. If needed, undo it here or in History; that's safe either way.",
      "Undo",
    ],
    [
      "uk",
      "use_public_dns",
      true,
      "Спроба перейти на публічний DNS",
      "Відповідь не надійшла вчасно, тож невідомо, чи це змінено. Якщо потрібно, це можна відкотити тут або в розділі «Історія»: це безпечно в будь-якому разі.",
      "Відкотити",
    ],
    [
      "en",
      "renew_ip",
      false,
      "Tried to get a new address",
      "No answer came back in time, so it isn't known whether this was changed. History keeps the attempt.",
      null,
    ],
  ])("%s: %s with an unknown result says so (undoable %s)", async (lng, recipe, undoable, title, body, button) => {
    await i18n.changeLanguage(lng);
    host.on("undo_fix", () => null);
    showDone([outcome({ recipe_id: recipe as RecipeId, entry_id: 9, ok: false, undoable, result_unknown: true })]);
    const row = rowOf(title);
    expect(row.querySelector(".change-title")).toHaveTextContent(title);
    expect(row).toHaveTextContent(body);
    expect(row).not.toHaveTextContent(i18n.t("done.nothing_changed"));
    expect(row).not.toHaveTextContent(i18n.t(`recipe.${recipe}.failed`));
    if (button === null) {
      expect(within(row).queryByRole("button")).toBeNull();
      return;
    }
    await act(async () => fireEvent.click(within(row).getByRole("button", { name: button })));
    expect(host.calls.filter((c) => c.cmd === "undo_fix").map((c) => c.args)).toEqual([{ id: 9 }]);
    expect(rowOf(title)).toHaveTextContent(i18n.t("done.undone"));
  });

  // A journal that could not be written is told as such, never as a missing answer from the PC,
  // and never as "nothing changed" while a change is left.
  it.each([
    ["en", null, "The journal of changes couldn't be written (the disk may be full), so nothing was changed."],
    [
      "en",
      7,
      "The journal of changes couldn't be written (the disk may be full), and not all of it could be put back. Tovrin will put it back the next time it starts.",
    ],
    ["uk", null, "Запис про зміну не зберігся (можливо, диск заповнений), тож нічого не змінено."],
    [
      "uk",
      7,
      "Запис про зміну не зберігся (можливо, диск заповнений), і не все вдалося відкотити. Решту я відкочу під час наступного запуску Tovrin.",
    ],
  ])("%s: a journal write that failed (entry %s) says so", async (lng, entryId, body) => {
    await i18n.changeLanguage(lng);
    showDone([
      outcome({ recipe_id: "clear_proxy", entry_id: entryId, ok: false, undoable: false, journal_failed: true }),
    ]);
    const row = rowOf(i18n.t("recipe.clear_proxy.failed"));
    expect(row).toHaveTextContent(body);
    expect(row).not.toHaveTextContent(i18n.t("done.result_unknown"));
  });

  // A fix that did not run because an earlier change to the same setting is still on the PC
  // says so, never that nothing happened for no reason, and offers that change's Undo when it can
  // be undone here.
  it.each([
    ["en", false, true, "done.blocked_undo", "Undo earlier change"],
    ["en", false, false, "done.blocked", null],
    ["en", true, true, "done.blocked_journal", null],
    ["uk", true, true, "done.blocked_journal", null],
    ["uk", false, true, "done.blocked_undo", "Відкотити попередню зміну"],
    ["uk", false, false, "done.blocked", null],
  ])("%s: a fix kept from running (journal failed %s, undoable %s)", async (lng, journal, undoable, key, button) => {
    await i18n.changeLanguage(lng);
    host.on("undo_fix", () => null);
    showDone([
      outcome({
        recipe_id: "use_public_dns",
        entry_id: null,
        ok: false,
        undoable: false,
        journal_failed: journal,
        blocked_by: 6,
        blocked_undoable: undoable,
      }),
    ]);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent(i18n.t("done.title_none"));
    const title = i18n.t("recipe.use_public_dns.failed");
    const row = rowOf(title);
    expect(row).toHaveTextContent(i18n.t(key));
    expect(row).not.toHaveTextContent(i18n.t("done.nothing_changed"));
    if (button === null) {
      expect(within(row).queryByRole("button")).toBeNull();
      return;
    }
    await act(async () => fireEvent.click(within(row).getByRole("button", { name: button })));
    expect(host.calls.filter((c) => c.cmd === "undo_fix").map((c) => c.args)).toEqual([{ id: 6 }]);
    expect(rowOf(title)).toHaveTextContent(i18n.t("done.blocked_cleared"));
    expect(within(rowOf(title)).queryByRole("button")).toBeNull();
  });

  // Every shape of a fix that did not work, told as the internet check tells it, under a heading
  // that says "changed" only of what is known to have changed.
  it.each(inBothLanguages(failedShapes("use_public_dns")))(
    "%s: a fix that did not work, %s, is told by its row",
    async (lng, _name, told, title, body, undo) => {
      await i18n.changeLanguage(lng);
      showDone([told]);
      const row = rowOf(i18n.t(`recipe.use_public_dns.${title}`));
      expect(row).toHaveTextContent(i18n.t(body));
      expect(
        within(row)
          .queryAllByRole("button")
          .map((b) => b.textContent),
      ).toEqual(undo ? [i18n.t(undo)] : []);
      const changed = body === "done.left_changed" || body === "done.journal_failed_left";
      expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent(
        i18n.t(changed ? "done.changed" : "done.tried"),
      );
    },
  );

  // A fix kept from running leaves the earlier change on the PC: all is back as it was only once
  // that change is undone too.
  it("keeps the headline of a fix kept from running until its earlier change is undone", async () => {
    host.on("undo_fix", () => null);
    const blocked = outcome({
      recipe_id: "use_public_dns",
      entry_id: null,
      ok: false,
      blocked_by: 6,
      blocked_undoable: true,
    });
    showDone([proxy, blocked]);
    await act(async () => fireEvent.click(within(rowOf("Turned off the proxy")).getByRole("button", { name: "Undo" })));
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Nothing was fixed");
    const waiting = rowOf(i18n.t("recipe.use_public_dns.failed"));
    await act(async () => fireEvent.click(within(waiting).getByRole("button", { name: "Undo earlier change" })));
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Changes undone");
    expect(host.calls.filter((c) => c.cmd === "undo_fix").map((c) => c.args)).toEqual([{ id: 2 }, { id: 6 }]);
  });

  it("a clean-up that freed space says how much, with its note, the success mark and no Undo", () => {
    const { container } = showDone([
      outcome({
        recipe_id: "free_disk_space",
        undoable: false,
        freed_bytes: 1_400_000_000,
        changed: ["action.disk_clean.area.user_temp"],
      }),
    ]);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Done, everything is fixed");
    expect(container.querySelector(".success-mark")).not.toBeNull();
    const row = rowOf("Freed 1.4 GB");
    expect(row).toHaveClass("change-ok");
    expect(row).toHaveTextContent("Temporary files");
    expect(row).toHaveTextContent("This can't be undone.");
    expect(within(row).queryByRole("button")).toBeNull();
    expect(screen.getByText("", { selector: ".done-footer .hint" })).toBeInTheDocument();
  });

  // Space was offered and nothing could be deleted: the files were in use or protected. That is
  // neither "the disk was already clean" nor the smallest size freed, nor a success.
  it.each([
    ["en", 0, "No space was freed", "The files couldn't be deleted", "They're in use or protected."],
    ["en", null, "No space was freed", "The files couldn't be deleted", "They're in use or protected."],
    ["uk", 0, "Місця не звільнено", "Не вдалося видалити файли", "Ними користуються програми, або їх захищено."],
  ])("%s: a clean-up that freed %s bytes says the files could not be deleted", async (lng, freed, h1, title, note) => {
    await i18n.changeLanguage(lng);
    const cleanup = outcome({
      recipe_id: "free_disk_space",
      undoable: false,
      freed_bytes: freed,
      changed: ["action.disk_clean.area.user_temp"],
    });
    const { container } = showDone([cleanup]);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent(h1);
    expect(container.querySelector(".success-mark")).toBeNull();
    expect(playSound).toHaveBeenCalledWith("error");
    const row = rowOf(title);
    expect(row).toHaveClass("change-failed");
    expect(row).toHaveTextContent(note);
    expect(row).not.toHaveTextContent(i18n.t("recipe.free_disk_space.note"));
    expect(within(row).queryByRole("button")).toBeNull();
  });

  it("does not count a clean-up that freed nothing among the fixes", () => {
    const cleanup = outcome({ recipe_id: "free_disk_space", undoable: false, freed_bytes: 0 });
    showDone([proxy, cleanup]);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Fixed 1 of 2");
  });

  it("counts the freed size up from 0 when animations are on", async () => {
    document.documentElement.removeAttribute("data-motion");
    let now = 0;
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((cb) => frames.push(cb));
    vi.spyOn(performance, "now").mockImplementation(() => now);
    showDone([outcome({ recipe_id: "free_disk_space", undoable: false, freed_bytes: 2_000_000_000 })]);
    const shown = () => document.querySelector(".count-up [aria-hidden='true']")?.textContent;
    expect(shown()).toBe("Freed 0 MB");
    const step = (ms: number) =>
      act(() => {
        now = ms;
        frames.shift()?.(ms);
      });
    step(450);
    expect(shown()).toBe("Freed 1.8 GB");
    step(900);
    expect(shown()).toBe("Freed 2 GB");
    expect(frames).toHaveLength(0);
    // Screen readers get the final text only.
    expect(document.querySelector(".count-up .visually-hidden")).toHaveTextContent("Freed 2 GB");
    vi.restoreAllMocks();
  });

  it("undoes one row at a time and shows each row's own result", async () => {
    const undos = new Map<number, ReturnType<typeof deferred<null>>>();
    host.on("undo_fix", (args) => {
      const call = deferred<null>();
      undos.set(Number(args?.id), call);
      return call.promise;
    });
    showDone([startup, proxy]);
    vi.mocked(playSound).mockClear();
    fireEvent.click(within(rowOf("Turned off the proxy")).getByRole("button", { name: "Undo" }));
    expect(within(rowOf("Turned off the proxy")).getByRole("button", { name: "Undoing…" })).toBeDisabled();
    expect(within(rowOf("Turned off auto-start for 2 apps")).getByRole("button", { name: "Undo" })).toBeEnabled();

    await act(async () => undos.get(2)?.reject("this fix can no longer be undone"));
    // Announced as a failed fix is, in its row, with the focus back on the row's Undo.
    expect(within(rowOf("Turned off the proxy")).getByRole("alert")).toHaveTextContent(
      "Couldn't undo. Please try again.",
    );
    expect(screen.getAllByRole("alert")).toHaveLength(1);
    expect(within(rowOf("Turned off the proxy")).getByRole("button", { name: "Undo" })).toHaveFocus();
    expect(playSound).toHaveBeenLastCalledWith("error");

    fireEvent.click(within(rowOf("Turned off the proxy")).getByRole("button", { name: "Undo" }));
    await act(async () => undos.get(2)?.resolve(null));
    const row = rowOf("Turned off the proxy");
    expect(row).toHaveClass("change-undone");
    expect(row).toHaveTextContent("Undone. Everything is back as it was.");
    expect(row).not.toHaveTextContent("Couldn't undo");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(within(row).queryByRole("button")).toBeNull();
    expect(row).toHaveFocus();
    expect(playSound).toHaveBeenLastCalledWith("undo");
    expect(host.calls.filter((c) => c.cmd === "undo_fix").map((c) => c.args)).toEqual([{ id: 2 }, { id: 2 }]);
    expect(rowOf("Turned off auto-start for 2 apps")).toHaveClass("change-ok");
  });

  it("shows the sample-data notice for a sample report and goes home on Done", () => {
    useChecks.setState({ report: { findings: [], fine: [], defender_scan: false, demo: true } });
    showDone([proxy]);
    expect(screen.getByText(/Sample data, not your computer/)).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(useNavigation.getState().screen).toBe("home");
  });
});

describe("HistoryScreen", () => {
  const day = 86400;
  const now = Math.floor(Date.now() / 1000);
  const item = (patch: Partial<HistoryItem> & { id: number }): HistoryItem => ({
    created_at: now - day,
    title_key: "recipe.clear_proxy",
    status: "applied",
    can_undo: true,
    reversible: true,
    freed_bytes: null,
    result_unknown: false,
    left_undone: false,
    ...patch,
  });

  function serve(...lists: (HistoryItem[] | "fail")[]) {
    let call = 0;
    host.on("history", () => {
      const list = lists[Math.min(call++, lists.length - 1)];
      return list === "fail" ? Promise.reject("journal unavailable") : list;
    });
  }
  const rows = () => [...document.querySelectorAll(".change-row")] as HTMLElement[];

  it("shows the empty state", async () => {
    serve([]);
    render(<HistoryScreen />);
    expect(await screen.findByText(/Nothing changed yet/)).toBeInTheDocument();
  });

  it("shows each entry by its status, with why it can no longer be undone", async () => {
    serve([
      item({ id: 7, status: "undone", can_undo: false }),
      item({ id: 6, status: "failed", can_undo: false }),
      item({ id: 9, title_key: "recipe.flush_dns", status: "applying", can_undo: false, reversible: false }),
      item({ id: 10, status: "applying", can_undo: true }),
      item({ id: 5, title_key: "recipe.renew_ip", can_undo: false, reversible: false }),
      item({ id: 4, title_key: "recipe.free_disk_space", can_undo: false, reversible: false, freed_bytes: 2.5e9 }),
      item({ id: 8, title_key: "recipe.free_disk_space", can_undo: false, reversible: false, freed_bytes: 0 }),
      item({ id: 3, can_undo: false, created_at: now - 31 * day }),
      item({ id: 2 }),
    ]);
    render(<HistoryScreen />);
    await screen.findByText("Freed 2.5 GB on the disk");
    const date = historyDate(now - day, "en");
    expect(rows().map((r) => [r.className.replace("change-row ", ""), r.textContent])).toEqual([
      ["change-undone", `Turned off the proxy${date}Undone`],
      // What did not get done is not headed by what it would have done.
      ["change-failed", `Couldn't turn off the proxy${date} · Nothing was changed.Didn't work`],
      // Cut short, days ago: headed as the attempt it was, and only what can be undone is promised back.
      [
        "change-failed",
        `Tried to clear the DNS cache${date} · If it was cut short, what it managed to change can't be put back.Not finished`,
      ],
      [
        "change-failed",
        `Tried to turn off the proxy${date} · If it was cut short, I'll undo what it managed to change the next time Tovrin starts.Not finished`,
      ],
      ["change-ok", `Asked the router for a new address${date}${i18n.t("recipe.renew_ip.no_undo")}`],
      ["change-ok", `Freed 2.5 GB on the disk${date}Can't be undone: deleted files are gone`],
      // Nothing freed: no success, no smallest size, and no files said to be gone.
      [
        "change-failed",
        `Disk clean-up: the files couldn't be deleted${date}${i18n.t("recipe.free_disk_space.note_nothing")}`,
      ],
      [
        "change-ok",
        `Turned off the proxy${historyDate(now - 31 * day, "en")}Can no longer be undone (older than 30 days)`,
      ],
      ["change-ok", `Turned off the proxy${date}Undo`],
    ]);
  });

  // The journal keeps such an entry failed once what it left is put back, and marks that the user
  // undid it: it reads as undone, as the Done screen says.
  it("offers the undo of what a failed fix left, and reads as undone once it is undone", async () => {
    host.on("undo_fix", () => null);
    serve(
      [item({ id: 3, status: "failed", can_undo: true })],
      [item({ id: 3, status: "failed", can_undo: false, left_undone: true })],
    );
    render(<HistoryScreen />);
    const undo = await screen.findByRole("button", { name: "Undo" });
    expect(rows()[0]).toHaveTextContent("Some changes stayed.");
    expect(rows()[0]).toHaveTextContent("Didn't work");
    await act(async () => fireEvent.click(undo));
    expect(host.calls.filter((c) => c.cmd === "undo_fix").map((c) => c.args)).toEqual([{ id: 3 }]);
    expect(rows()[0]).toHaveClass("change-undone");
    expect(rows()[0]).toHaveTextContent(`Tried to turn off the proxy${historyDate(now - day, "en")}Undone`);
    expect(within(rows()[0] as HTMLElement).queryByRole("button")).toBeNull();
  });

  it("tells as undone a failed entry whose leftovers the user undid, and only that one", async () => {
    serve([
      item({ id: 3, status: "failed", can_undo: false, left_undone: true }),
      item({ id: 2, status: "failed", can_undo: false }),
    ]);
    render(<HistoryScreen />);
    await screen.findAllByText("Undone");
    expect(rows().map((r) => r.className.replace("change-row ", ""))).toEqual(["change-undone", "change-failed"]);
    expect(rows()[1]).toHaveTextContent("Couldn't turn off the proxy");
  });

  it.each([
    [
      "en",
      "Tried to switch to public DNS",
      "Result unknown",
      "No answer came back in time, so it isn't known whether this was changed. If needed, undo it here or in History",
      "Undo",
    ],
    [
      "uk",
      "Спроба перейти на публічний DNS",
      "Результат невідомий",
      "Відповідь не надійшла вчасно, тож невідомо, чи це змінено. Якщо потрібно, це можна відкотити тут",
      "Відкотити",
    ],
  ])(
    "%s: an entry whose result is unknown is headed %s and offers its undo",
    async (lng, title, chip, body, button) => {
      await i18n.changeLanguage(lng);
      host.on("undo_fix", () => null);
      serve(
        [item({ id: 4, title_key: "recipe.use_public_dns", status: "failed", can_undo: true, result_unknown: true })],
        [item({ id: 4, title_key: "recipe.use_public_dns", status: "failed", can_undo: false, left_undone: true })],
      );
      render(<HistoryScreen />);
      const undo = await screen.findByRole("button", { name: button });
      expect(rows()[0]?.querySelector(".change-title")).toHaveTextContent(title);
      expect(rows()[0]).toHaveTextContent(chip);
      expect(rows()[0]).toHaveTextContent(body);
      expect(rows()[0]).not.toHaveTextContent(i18n.t("done.nothing_changed"));
      await act(async () => fireEvent.click(undo));
      expect(host.calls.filter((c) => c.cmd === "undo_fix").map((c) => c.args)).toEqual([{ id: 4 }]);
      expect(rows()[0]).toHaveTextContent(`${title}${historyDate(now - day, lng)}${i18n.t("history.undone")}`);
    },
  );

  // An entry that never finished is an attempt, however long ago it was cut short, never a job
  // under way ("Clearing the DNS cache" days later).
  it.each([
    ["en", "Tried to clear the DNS cache", "Not finished"],
    ["uk", "Спроба очистити кеш DNS", "Не завершено"],
  ])("%s: an unfinished entry is headed %s", async (lng, title, chip) => {
    await i18n.changeLanguage(lng);
    serve([
      item({ id: 9, title_key: "recipe.flush_dns", status: "applying", can_undo: false, created_at: now - 3 * day }),
    ]);
    render(<HistoryScreen />);
    await screen.findByText(chip);
    expect(rows()[0]?.querySelector(".change-title")).toHaveTextContent(title);
    expect(rows()[0]).not.toHaveTextContent(i18n.t("recipe.flush_dns.history"));
  });

  it("undoes an entry, disables every Undo meanwhile, and reloads the list", async () => {
    const undo = deferred<null>();
    host.on("undo_fix", () => undo.promise);
    serve([item({ id: 2 }), item({ id: 1 })], [item({ id: 2, status: "undone", can_undo: false }), item({ id: 1 })]);
    render(<HistoryScreen />);
    await screen.findAllByRole("button", { name: "Undo" });
    fireEvent.click(within(rows()[0] as HTMLElement).getByRole("button", { name: "Undo" }));
    expect(within(rows()[0] as HTMLElement).getByRole("button", { name: "Undoing…" })).toBeDisabled();
    expect(within(rows()[1] as HTMLElement).getByRole("button", { name: "Undo" })).toBeDisabled();
    await act(async () => undo.resolve(null));
    expect(rows()[0]).toHaveTextContent("Undone");
    // Its button gone, the row keeps the focus and tells what became of it.
    expect(rows()[0]).toHaveFocus();
    expect(within(rows()[1] as HTMLElement).getByRole("button", { name: "Undo" })).toBeEnabled();
    expect(host.commands().filter((c) => c === "history")).toHaveLength(2);
    expect(playSound).not.toHaveBeenCalled();
  });

  it("keeps a failed undo's note after the reload, until another undo starts", async () => {
    let fail = true;
    host.on("undo_fix", () => (fail ? Promise.reject("this fix can no longer be undone") : null));
    serve([item({ id: 2 }), item({ id: 1 })]);
    render(<HistoryScreen />);
    await screen.findAllByRole("button", { name: "Undo" });
    await act(async () => fireEvent.click(within(rows()[0] as HTMLElement).getByRole("button", { name: "Undo" })));
    // Announced as a failed fix is, in its row, with the focus back on the row's Undo.
    expect(within(rows()[0] as HTMLElement).getByRole("alert")).toHaveTextContent("Couldn't undo. Please try again.");
    expect(within(rows()[0] as HTMLElement).getByRole("button", { name: "Undo" })).toHaveFocus();
    expect(host.commands().filter((c) => c === "history")).toHaveLength(2);
    fail = false;
    await act(async () => fireEvent.click(within(rows()[1] as HTMLElement).getByRole("button", { name: "Undo" })));
    expect(rows()[0]).not.toHaveTextContent("Couldn't undo");
  });

  it("says when the history cannot be read, and keeps the list shown when only a reload fails", async () => {
    serve("fail");
    const { unmount } = render(<HistoryScreen />);
    expect(await screen.findByRole("alert")).toHaveTextContent("Couldn't open the history. Please try again.");
    expect(rows()).toEqual([]);
    unmount();

    // Try again loads it anew; Back goes home.
    serve("fail", [item({ id: 1 })]);
    const again = render(<HistoryScreen />);
    const alert = await screen.findByRole("alert");
    await act(async () => fireEvent.click(within(alert).getByRole("button", { name: "Try again" })));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(rows()).toHaveLength(1);
    expect(screen.getByRole("heading", { level: 1, name: "History of changes" })).toHaveFocus();
    again.unmount();
    serve("fail");
    const back = render(<HistoryScreen />);
    fireEvent.click(within(await screen.findByRole("alert")).getByRole("button", { name: "Back" }));
    expect(useNavigation.getState().screen).toBe("home");
    back.unmount();

    serve([item({ id: 1 })], "fail");
    render(<HistoryScreen />);
    const undo = await screen.findByRole("button", { name: "Undo" });
    await act(async () => fireEvent.click(undo));
    expect(screen.getByRole("alert")).toHaveTextContent("Couldn't open the history.");
    expect(rows()).toHaveLength(1);
  });
});
