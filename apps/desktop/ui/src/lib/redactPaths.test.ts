// Folder paths that used to leave the user's folder behind: a network path through a hidden share
// ("home$", "C$"), also written as a file address, and Explorer's address bar copied as its breadcrumb.
import { redactorFor, redactText } from "./redact";
import { expectShapes, filled, type Shape } from "../test/redactTables";

/** A value with the names in it, each of which must go. */
const named = (value: string, ...names: string[]) => [value, names] as const;

describe("network paths through a hidden share", () => {
  const values: Shape["values"]["en"] = [
    named("\\\\server\\home$\\zoreslav", "zoreslav"),
    named("\\\\server\\home$\\zoreslav\\Documents", "zoreslav"),
    named("\\\\fileserver\\users$\\zoreslav.velykodub\\Desktop\\notes.txt", "zoreslav", "velykodub", "notes"),
    named("\\\\pc\\C$\\Users\\Zoreslav Velykodub\\Desktop", "Zoreslav", "Velykodub"),
    named("\\\\192.168.1.10\\D$\\Backup\\Zoreslav", "Zoreslav", "192.168"),
    named("\\\\NAS\\Share$\\Zoreslav Docs\\report.docx", "Zoreslav", "report"),
    // The same path as a file address.
    named("file://nas/home$/zoreslav/photos", "zoreslav"),
    named("file://fileserver/users$/zoreslav.velykodub/Desktop", "zoreslav", "velykodub"),
  ];
  expectShapes(
    "a hidden share's path",
    {
      templates: {
        en: ["open {}{p}", "the backup goes to {}{p} every night", "I can't reach {} from the laptop{p}"],
        uk: ["не відкривається {}{p}", "копіюю в {}{p} щоночі", "не можу зайти в {} з ноутбука{p}"],
      },
      values: { en: values, uk: values },
      cases: ["as", "lower", "upper"],
    },
    [
      ...filled(
        [
          "the C$ share is hidden{p}",
          "it costs 5$ a month{p}",
          "net share ADMIN$ is on{p}",
          "https://nas.example/photos/family is slow{p}",
        ],
        [""],
        "en",
      ),
      ...filled(["спільна папка C$ прихована{p}"], [""], "uk"),
    ],
  );

  it("masks the whole path as one folder", () => {
    expect(redactText("open \\\\server\\home$\\zoreslav\\Documents now")).toBe("open [folder] now");
  });
});

describe("Explorer's breadcrumb", () => {
  expectShapes(
    "the user's folder in a breadcrumb",
    {
      templates: {
        en: ["I open {}{p}", "{} is empty{p}", "go to {} and nothing is there{p}"],
        uk: ["відкриваю {}{p}", "{} порожня{p}", "заходжу в {} а там нічого немає{p}"],
      },
      values: {
        en: [
          named("This PC > Local Disk (C:) > Users > Zoreslav > Downloads", "Zoreslav"),
          named("Local Disk (C:) > Users > Zoreslav Velykodub > Documents", "Zoreslav", "Velykodub"),
          named("C: > Users > zoreslav > AppData > Local", "zoreslav"),
          named("Users › Zoreslav › Desktop", "Zoreslav"),
          named("This PC > Local Disk (C:) > Users > Zoreslav", "Zoreslav"),
        ],
        uk: [
          named("Цей ПК > Локальний диск (C:) > Користувачі > Зореслав > Завантаження", "Зореслав"),
          named("Этот компьютер > Локальный диск (C:) > Пользователи > Зореслав > Загрузки", "Зореслав"),
          named("Локальний диск (C:) > Користувачі > zoreslav > Робочий стіл", "zoreslav"),
        ],
      },
      cases: ["as", "lower", "title", "upper"],
    },
    [
      ...filled(
        ["I open {}{p}", "{} is empty{p}"],
        [
          "Settings > Apps > Startup",
          "Control Panel > User Accounts > Credential Manager",
          "This PC > Local Disk (C:) > Windows > Temp",
        ],
        "en",
        ["as", "lower", "title", "upper"],
      ),
      ...filled(
        ["відкриваю {}{p}"],
        ["Параметри > Програми > Автозавантаження", "Панель керування > Облікові записи користувачів"],
        "uk",
        ["as", "lower", "title", "upper"],
      ),
      // No folder stands before the profiles' folder nor after the user's.
      ...filled(["Users > 100 complain{p}", "users > admins here{p}"], [""], "en", ["as", "lower", "upper"]),
    ],
  );

  it("keeps the drive and masks from the user's folder on", () => {
    expect(redactText("This PC > Local Disk (C:) > Users > Zoreslav > Downloads. Then what?")).toBe(
      "This PC > Local Disk (C:) > Users > [folder]. Then what?",
    );
  });

  it("masks the user's folder name wherever the other turns repeat it", () => {
    const turns = ["This PC > Local Disk (C:) > Users > Zoreslav > Downloads", "Zoreslav says it was fine"];
    expect(redactorFor(turns)(turns[1] as string)).toBe("[name] says it was fine");
  });
});
