import i18n from "./index";
import { detectLanguage, formatSize, splitChangeKey } from "./format";

describe("formatSize", () => {
  it.each([
    // Nothing is never rounded up to the smallest size; a little always is.
    [0, "0 MB"],
    [1, "1 MB"],
    [499_999, "1 MB"],
    [1_500_000, "2 MB"],
    [350_000_000, "350 MB"],
    [999_999_999, "1,000 MB"],
    [1_000_000_000, "1 GB"],
    [1_400_000_000, "1.4 GB"],
    [1_250_000_000, "1.3 GB"],
    [2_000_000_000, "2 GB"],
    [1_234_500_000_000, "1,234.5 GB"],
  ])("English %d bytes -> %s", (bytes, text) => {
    expect(formatSize(bytes, "en")).toBe(text);
  });

  it("uses the Ukrainian decimal sign, grouping and unit names", () => {
    // Grouping uses a no-break space; compare with plain spaces.
    const uk = (bytes: number) => formatSize(bytes, "uk").replace(/\s/g, " ");
    expect(uk(1_400_000_000)).toBe("1,4 ГБ");
    expect(uk(350_000_000)).toBe("350 МБ");
    expect(uk(999_999_999)).toBe("1 000 МБ");
  });
});

describe("detectLanguage", () => {
  it.each([
    [["en-US", "uk-UA"], "uk"],
    [["UK"], "uk"],
    [["uk"], "uk"],
    [["ru-UA"], "en"],
    [["en-GB", "de-DE"], "en"],
    [[], "en"],
  ])("%j -> %s", (list, language) => {
    expect(detectLanguage(list)).toBe(language);
  });
});

describe("splitChangeKey", () => {
  it.each([
    ["action.startup_disable.item:Spotify", "action.startup_disable.item", "Spotify"],
    ["action.startup_disable.item:My App: Helper 2", "action.startup_disable.item", "My App: Helper 2"],
    ["action.startup_disable.item:", "action.startup_disable.item", ""],
    ["action.network.flush_dns", "action.network.flush_dns", ""],
  ])("%s", (change, key, name) => {
    expect(splitChangeKey(change)).toEqual({ key, name });
  });

  it("shows the whole name part of a change", () => {
    const en = i18n.getFixedT("en");
    const change = (c: string) => {
      const { key, name } = splitChangeKey(c);
      return en(key, { name });
    };
    expect(change("action.startup_disable.item:Tool: Updater x64")).toBe("Tool: Updater x64");
    expect(change("action.network.flush_dns")).toBe("DNS cache");
  });
});

describe("lookup", () => {
  const en = i18n.getFixedT("en");
  const uk = i18n.getFixedT("uk");

  it("formats byte counts through the size formatter in the text's language", () => {
    expect(en("finding.junk_files.title", { clean_bytes: 1_400_000_000 })).toBe("Temporary files take up 1.4 GB");
    expect(uk("recipe.free_disk_space.done", { freed: 350_000_000 })).toBe("Звільнено 350 МБ");
  });

  it("keeps a placeholder whose argument is missing and empties a null one", () => {
    expect(en("finding.junk_files.title")).toBe("Temporary files take up {{clean_bytes, size}}");
    expect(en("finding.junk_files.title", { clean_bytes: null })).toBe("Temporary files take up ");
    expect(en("finding.disk_low.title")).toBe("Your disk {{drive}} is almost full");
    expect(en("finding.disk_low.title", { drive: null })).toBe("Your disk  is almost full");
  });

  it("uses a key without plural forms as it is when a count is passed", () => {
    expect(en("finding.startup_many.body", { count: 7 })).toBe(
      "7 apps start together with Windows, so the computer takes longer to get ready.",
    );
  });

  it("takes a text missing in Ukrainian from English", () => {
    i18n.addResource("en", "translation", "test_only.fallback", "From English");
    expect(uk("test_only.fallback")).toBe("From English");
  });

  it("shows an unknown key as itself and tells whether a key exists", () => {
    expect(uk("finding.brand_new.title")).toBe("finding.brand_new.title");
    expect(i18n.exists("recipe.flush_dns.no_undo")).toBe(true);
    expect(i18n.exists("recipe.clear_proxy.no_undo")).toBe(false);
  });

  it("leaves markup-like arguments unescaped", () => {
    expect(en("finding.search_changed.title", { host: "a<b>&c" })).toBe("Your browser searches with a<b>&c");
  });
});
