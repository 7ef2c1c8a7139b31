// The words the Ukrainian texts use for things Windows and the page name, so that a user who
// follows an instruction into Windows finds the same word there. Tests hold every Ukrainian text
// to it: no text may use a rejected variant, except the keys listed with a term.

export interface Term {
  /** The English term. */
  en: string;
  /** The accepted Ukrainian term. */
  uk: string;
  /** What it means, and where Windows shows it. */
  means: string;
  /** Variants no Ukrainian text may use. */
  rejected: readonly RegExp[];
  /** Keys that may use a rejected variant, and why. */
  except?: Readonly<Record<string, string>>;
}

// Cyrillic letters are not word characters for \b, so word edges are spelled out.
const word = (stem: string) => new RegExp(`(?<![\\p{L}'])${stem}`, "iu");

export const ukTerms: readonly Term[] = [
  {
    en: "restart",
    uk: "перезавантажити, перезавантаження",
    means:
      "Restarting the computer or the router; Windows says «Перезавантажити» in the power menu and «Перезавантажити зараз» in Центр оновлення Windows.",
    rejected: [word("перезапуск"), word("перезапуст")],
  },
  {
    en: "startup apps; turn off at startup",
    uk: "програми автозавантаження; прибрати з автозавантаження",
    means:
      "Apps that start when the user signs in; the Windows settings page and the Task Manager tab are called «Автозавантаження».",
    rejected: [word("автозапуск")],
  },
  {
    en: "start together with Windows",
    uk: "запускатися разом із Windows",
    means: "«із» between consonants, as the norm asks.",
    rejected: [/разом з Windows/iu, /запуска\p{L}* з Windows/iu],
    except: { "topic.slow.lead": "a text given as it stands" },
  },
  {
    en: "Windows Update",
    uk: "Центр оновлення Windows",
    means: "The Windows page for updates; its button is «Перевірити наявність оновлень».",
    rejected: [/Windows Update/u],
  },
  {
    en: "Windows Security",
    uk: "«Безпека Windows»",
    means: "The Windows app for virus protection; the name is quoted and declined inside the quotes.",
    rejected: [/Windows Security/u, word("захисник Windows")],
  },
  {
    en: "airplane mode",
    uk: "режим польоту",
    means: "The Windows switch that turns every radio off.",
    rejected: [/(?<!\p{L})[ув] літаку/iu],
  },
  {
    en: "connect, connected",
    uk: "підключитися, підключено",
    means: "As the Windows network menu says: «Підключено», «Немає підключення».",
    rejected: [/під'єдн/iu],
  },
  {
    en: "proxy server",
    uk: "проксі-сервер",
    means: "The Windows setting «Проксі-сервер». The short «проксі» only on the button that turns it off.",
    rejected: [/(?<!\p{L})проксі(?!-сервер)/iu],
    except: {
      "network.fix.clear_proxy": "the button, «Вимкнути проксі»",
      "network.problem.proxy.step1": "names that button",
    },
  },
  {
    en: "undo",
    uk: "відкотити (button «Відкотити», busy «Відкочую…», done «Відкочено»)",
    means: "Putting a change back as it was, for 30 days; its own verb, never the one of cancel.",
    rejected: [word("скас")],
    except: { "results.restart.cancel": "the cancel button" },
  },
  {
    en: "cancel",
    uk: "Скасувати",
    means: "Closing a question without doing anything; used by the cancel button alone.",
    rejected: [],
  },
  {
    en: "Storage",
    uk: "Пам'ять",
    means: "The Windows settings page Система → Пам'ять.",
    rejected: [word("сховищ")],
  },
  {
    en: "Troubleshoot",
    uk: "Виправлення неполадок",
    means: "The Windows settings page with the troubleshooters («Інші засоби виправлення неполадок»).",
    rejected: [word("несправност"), /усунення неполадок/iu],
  },
  {
    en: "Windows Settings",
    uk: "Параметри Windows (the app); параметри … (a page of it: «параметри мережі»)",
    means:
      "Windows 10 and 11 call their settings app «Параметри» in Start, and their menus say «Параметри дисплея», «Відкрити параметри звуку» and «Параметри мережі та Інтернету». «Налаштування» is left for this app's own section and for the browsers' settings, so that one word names one place.",
    rejected: [
      /налаштуванн\p{L}* Windows/iu,
      // The browsers' pages keep their own word: «Відкрити налаштування пошуку Chrome».
      /відкри\p{L}* налаштуванн\p{L}*(?!\p{L})(?! пошуку)/iu,
      // Whose settings, ours or Windows'? A section is named in quotes, the app as above.
      /(?<!\p{L})[ув] налаштуваннях/iu,
    ],
  },
  {
    en: "Display",
    uk: "Дисплей; параметри дисплея",
    means: "The Windows settings page Система → Дисплей.",
    rejected: [/налаштування екрана/iu],
  },
  {
    en: "sleep",
    uk: "сплячий режим",
    means: "As the Windows power menu and the power settings say: «Сплячий режим».",
    rejected: [/(?<![\p{L}'])(сон|сну|сні)(?!\p{L})/iu],
  },
  {
    en: "battery",
    uk: "акумулятор",
    means: "Windows 10 has Система → Акумулятор; Windows 11 has «Живлення й акумулятор».",
    rejected: [word("батаре")],
  },
  {
    en: "touchpad",
    uk: "сенсорна панель",
    means: "The Windows settings page «Сенсорна панель».",
    rejected: [word("тачпад")],
  },
  {
    en: "camera access, microphone access",
    uk: "дозволи для камери / мікрофона",
    means:
      "The privacy pages, which Windows 11 lists under «Дозволи програм»; «відкрити доступ» would mean granting it.",
    rejected: [/відкрити доступ/iu],
  },
  {
    en: "Privacy",
    uk: "Конфіденційність",
    means: "As in the Windows settings section «Конфіденційність і захист».",
    rejected: [word("приватн")],
  },
  {
    en: "History, Settings (sections of this app)",
    uk: "розділ «Історія», розділ «Налаштування»",
    means: "A section is named with its title in quotes; a bare «в історії» reads as “in the past”.",
    rejected: [/(?<!\p{L})[ув] історії/iu],
  },
  {
    en: "search engine",
    uk: "пошукова система",
    means: "As the browsers' own settings say.",
    rejected: [word("пошуковик")],
  },
  {
    en: "pop-ups",
    uk: "спливні вікна",
    means: "Windows that a site or an app opens by itself.",
    rejected: [word("спливаюч")],
  },
  {
    en: "has access to every site",
    uk: "має доступ до всіх сайтів",
    means: "The browsers' wording for an extension's permission.",
    rejected: [/читати кожен сайт/iu, /бачить усі сайти/iu],
  },
  {
    en: "security holes",
    uk: "вразливості",
    means: "What updates close.",
    rejected: [/діри в безпеці/iu],
  },
  {
    en: "online, offline",
    uk: "з'єднання з інтернетом, без зв'язку",
    means: "Plain words rather than jargon.",
    rejected: [word("онлайн"), word("офлайн")],
  },
  {
    en: "router",
    uk: "роутер",
    means: "The box at home that the computer connects to.",
    rejected: [word("маршрутизатор")],
  },
  {
    en: "too long",
    uk: "надто довго, надто забарилася",
    means: "«Задовго» means “long before”.",
    rejected: [word("задовго")],
  },
  {
    en: "looks good, everything is fine",
    uk: "усе гаразд",
    means: "«Виглядає добре» is a calque.",
    rejected: [/виглядає добре/iu],
  },
  {
    en: "nothing to check / undo / clean",
    uk: "нема чого перевіряти / відкочувати / чистити",
    means: "«Нічого перевіряти» is a calque.",
    rejected: [/нічого (перевіряти|скасовувати|відкочувати|чистити)/iu],
  },
  {
    en: "day, days",
    uk: "день, дні, днів (by the plural forms)",
    means: "A number of days is always written out through the plural forms.",
    rejected: [/(?<!\p{L})дн\./iu],
  },
  {
    en: "Wi-Fi",
    uk: "Wi-Fi",
    means: "Written with the ordinary hyphen everywhere.",
    rejected: [/Wi\u2011Fi/u],
  },
  {
    en: "apostrophe",
    uk: "' (as in «комп'ютер»)",
    means: "One apostrophe, the one of the texts given as they stand.",
    rejected: [/[\u2019\u02BC`]/u],
  },
  {
    en: "temporary files, browser cache, crash reports",
    uk: "тимчасові файли, кеш браузера, звіти про збої",
    means: "The cleaning areas.",
    rejected: [],
  },
  {
    en: "free up space; delete files",
    uk: "звільнити місце; видалити файли",
    means: "",
    rejected: [],
  },
  {
    en: "restore point",
    uk: "точка відновлення",
    means: "Made by Windows before changes.",
    rejected: [],
  },
  {
    en: "virus protection",
    uk: "захист від вірусів",
    means: "",
    rejected: [],
  },
  {
    en: "network adapter, network card",
    uk: "мережевий адаптер, мережева карта",
    means: "",
    rejected: [],
  },
  {
    en: "extension; official store",
    uk: "розширення; офіційний магазин",
    means: "",
    rejected: [],
  },
  {
    en: "install, uninstall",
    uk: "встановити, видалити",
    means: "",
    rejected: [],
  },
  {
    en: "adware",
    uk: "рекламні програми (рекламне ПЗ)",
    means: "",
    rejected: [],
  },
  {
    en: "assistant; helper; AI service",
    uk: "асистент; помічник; служба ШІ",
    means: "The chat assistant; the app calls itself a helper on the welcome screen.",
    rejected: [],
  },
];
