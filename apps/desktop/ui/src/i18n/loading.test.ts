// Each language's texts come in a chunk of their own, fetched when the language is first shown.
import { vi } from "vitest";

/** A page's i18n as it starts: no language loaded yet. */
async function freshI18n() {
  vi.resetModules();
  return import("./index");
}

describe("language loading", () => {
  it("keeps the language in force until the chosen one's texts have come, never showing keys", async () => {
    const { default: i18n, isLoaded, loadLanguage, switchLanguage } = await freshI18n();
    await loadLanguage("en");
    await i18n.changeLanguage("en");
    expect(isLoaded("uk")).toBe(false);

    const seen: string[] = [];
    i18n.on("languageChanged", () => seen.push(i18n.t("nav.home")));
    const switched = vi.fn();
    const pending = switchLanguage("uk", switched);
    expect(i18n.language).toBe("en");
    expect(switched).not.toHaveBeenCalled();
    await pending;
    expect(i18n.language).toBe("uk");
    expect(switched).toHaveBeenCalledOnce();
    expect(seen).toEqual(["Головна"]);

    // Loaded once, the switch back and forth is immediate.
    void switchLanguage("en");
    expect(i18n.language).toBe("en");
    void switchLanguage("uk");
    expect(i18n.language).toBe("uk");
  });

  it("lets the last choice win when an earlier one's texts arrive later", async () => {
    const { default: i18n, loadLanguage, switchLanguage } = await freshI18n();
    await loadLanguage("en");
    await i18n.changeLanguage("en");
    const ukSwitched = vi.fn();
    const toUk = switchLanguage("uk", ukSwitched);
    await switchLanguage("en");
    await toUk;
    expect(i18n.language).toBe("en");
    expect(ukSwitched).not.toHaveBeenCalled();
  });

  it("fetches a language once however often it is asked for", async () => {
    const { default: i18n, loadLanguage } = await freshI18n();
    const added = vi.fn();
    i18n.store.on("added", added);
    await Promise.all([loadLanguage("uk"), loadLanguage("uk")]);
    await loadLanguage("uk");
    expect(added).toHaveBeenCalledOnce();
    expect(i18n.getFixedT("uk")("nav.settings")).toBe("Налаштування");
  });
});
