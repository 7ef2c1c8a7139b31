// People's names in running text, found by what they are: a common given name or surname from
// the lists, or any word that a cue presents as a name ("I'm", "regards,", «мене звати», "my wife",
// "Dr."), in any letter case. A name's neighbours that are names too go with it ("Olena
// Kovalenko", "Степан Гнатюк").
import { isNotAName, lowerCase, placeholder, WORD_CHAR } from "./common";
import { AMBIGUOUS, EN_GIVEN, EN_SURNAMES, UK_GIVEN, UK_SURNAMES } from "./lists";
import { nameKey } from "./key";
import { wordSpans, wordSpansIn } from "./words";

const EN_GIVEN_SET = new Set(EN_GIVEN);
const EN_SURNAME_SET = new Set(EN_SURNAMES);
const UK_GIVEN_SET = new Set(UK_GIVEN);
const UK_SURNAME_SET = new Set(UK_SURNAMES);
const keysOf = (names: readonly string[]) => new Set(names.map(nameKey).filter((key) => key.length >= 3));
const UK_GIVEN_KEYS = keysOf(UK_GIVEN);
const UK_SURNAME_KEYS = keysOf(UK_SURNAMES);
const AMBIGUOUS_KEYS = keysOf([...AMBIGUOUS].filter((word) => /\p{Script=Cyrillic}/u.test(word)));

// Surnames that their ending gives away: Коваленко, Гнатюк, Ковальчук, Поліщук, and the
// patronymics Петрович, Іванівна; in Latin letters too. Cyrillic ones also in other cases. A
// patronymic ends in «-івна» or «-ївна»: «-ивна» is an adjective's («Оперативна пам'ять»).
const CYR_SURNAME =
  /^\p{L}{3,}(?:[еє]нк[оаиуі]|[еє]нком|[чщ]ук(?:[аиуі]|ом)?|юк(?:[аиуі]|ом)?|[ое]вич(?:[аиуі]|ем)?|[ії]вн(?:[аиіоу]|ою))$/u;
const LATIN_SURNAME = /^[a-z'’]{3,}(?:enko|chuk|iuk|yuk|ovych|ovich|evych|ivna)$/;
// The same endings that a word in lower case may carry and still be a surname for sure.
const LOWER_SURNAME = /^\p{L}{3,}(?:[еє]нк[оаиуі]|[еє]нком|enko)$/u;
// Ordinary words with those endings.
const NOT_SURNAMES = new Set(["ноутбук", "макбук", "нетбук", "хромбук", "фейсбук", "бурундук", "чарівна", "нерівна"]);

const CYRILLIC = /\p{Script=Cyrillic}/u;
const UA_STREET_WORD =
  /^(?:вул|вулиц\p{L}*|просп\p{L}*|пр|пров|провул\p{L}*|бульв\p{L}*|пл|площ\p{L}*|наб|набережн\p{L}*|узвіз|шосе|ул|улиц\p{L}*|місто|міста|місті|м|село|села|селі|с|смт)$/u;
const EN_STREET_WORD =
  /^(?:street|st|road|rd|avenue|ave|lane|ln|boulevard|blvd|drive|dr|way|place|pl|court|ct|square|sq|close|crescent|terrace|highway|hwy|parade|row|gardens)$/;
const UPPER = /^\p{Lu}/u;

// Case endings of Ukrainian names, longest first, and what the nominative ends in instead.
const ENDINGS = [
  "ією",
  "ею",
  "єю",
  "ою",
  "ові",
  "еві",
  "єві",
  "ом",
  "ем",
  "єм",
  "ії",
  "ію",
  "и",
  "і",
  "ї",
  "у",
  "ю",
  "е",
  "є",
  "о",
  "а",
  "я",
];
const NOMINATIVE = ["", "а", "я", "о", "ь", "й", "ія"];

/** The nominative forms a declined Ukrainian word may come from: "Оленою" → "олена". */
function lemmas(lower: string): string[] {
  const out: string[] = [];
  for (const ending of ENDINGS) {
    if (!lower.endsWith(ending) || lower.length - ending.length < 2) continue;
    const stem = lower.slice(0, lower.length - ending.length);
    for (const tail of NOMINATIVE) out.push(stem + tail);
  }
  return out;
}

export interface NameWord {
  /** Lower case, without a possessive "'s". */
  lower: string;
  given: boolean;
  surname: boolean;
  /** Also an ordinary word: a name only with a cue or beside another part of the name. */
  ambiguous: boolean;
  /** Starts with a capital (or is all capitals). */
  capital: boolean;
  /** Found in another case than the lists' ("Тараса"): no name at the start of a sentence. */
  declined: boolean;
  /** In lower case, another case of a listed name ("оксани"): a name only beside another one. */
  nearName: boolean;
  /** An ordinary word, a product's or a maker's (`isCommonWord`). */
  common: boolean;
  /** A word that a cue may start with. */
  cueStart: boolean;
  /** A word that starts what `HERE_AFTER` finds. */
  here: boolean;
  /** A device's owner after its word, as a word may be one: «телефон Олени», "navushnyky Tarasa". */
  owner: boolean;
}

const CLASSIFIED = new Map<string, NameWord>();

/** What the lists say of one word. */
export function classify(word: string): NameWord {
  let info = CLASSIFIED.get(word);
  if (info) return info;
  info = classifyWord(word);
  if (CLASSIFIED.size > 20000) CLASSIFIED.clear();
  CLASSIFIED.set(word, info);
  return info;
}

function classifyWord(word: string): NameWord {
  const lower = word.toLowerCase().replace(/['’ʼ]s$/, "");
  const capital = UPPER.test(word);
  const key = nameKey(lower);
  const cyrillic = CYRILLIC.test(lower);
  let given: boolean;
  let surname: boolean;
  let declined = false;
  let nearName = false;
  if (cyrillic) {
    given = UK_GIVEN_SET.has(lower) || UK_GIVEN_KEYS.has(key);
    surname = UK_SURNAME_SET.has(lower) || UK_SURNAME_KEYS.has(key);
    if (!given && !surname) {
      const forms = lemmas(lower);
      const declinedGiven = forms.some((form) => UK_GIVEN_SET.has(form));
      const declinedSurname = forms.some((form) => UK_SURNAME_SET.has(form));
      if (capital) {
        given = declinedGiven;
        surname = declinedSurname;
        declined = given || surname;
      } else nearName = declinedGiven || declinedSurname;
    }
    if (!surname && !NOT_SURNAMES.has(lower)) surname = capital ? CYR_SURNAME.test(lower) : LOWER_SURNAME.test(lower);
  } else {
    given = EN_GIVEN_SET.has(lower) || (key.length >= 3 && UK_GIVEN_KEYS.has(key));
    surname =
      EN_SURNAME_SET.has(lower) ||
      (key.length >= 3 && UK_SURNAME_KEYS.has(key)) ||
      (capital ? LATIN_SURNAME.test(lower) : LOWER_SURNAME.test(lower));
  }
  const ambiguous = AMBIGUOUS.has(lower) || AMBIGUOUS_KEYS.has(key) || isNotAName(lower);
  const common = isCommonWord(lower);
  const cueStart = CUE_STARTS.has(lower) || CUE_STEM.test(lower);
  const here = HERE_START.test(lower);
  // A Cyrillic word in the genitive's ending; in Latin letters only a listed name's genitive.
  const owner =
    lower.charCodeAt(0) >= 0x400 && lower.charCodeAt(0) < 0x500
      ? GENITIVE_ENDINGS.includes(lower[lower.length - 1] ?? "")
      : isLatinCaseOfListed(lower, LATIN_GENITIVE);
  return { lower, given, surname, ambiguous, capital, declined, nearName, common, cueStart, here, owner };
}

/** Whether a word alone is a listed name, with no cue needed. */
export const isListedName = (word: NameWord) => (word.given || word.surname) && !word.ambiguous;

// How strongly a cue says that a name follows.
const enum Cue {
  /** "I'm", "this is", «я», «це»: a listed name, or capitalised words that end the clause. */
  Weak = 1,
  /** "regards,", «з повагою,»: a listed or capitalised name; one in lower case only at the end. */
  SignOff,
  /** "my wife", "Dr.", "Dear", «пані»: any capitalised word. */
  Namey,
  /** "my name is", «мене звати»: the next word, whatever its case, unless it is a common word. */
  Strong,
}

const APOS = "['’ʼ]";
const CUES: readonly [Cue, RegExp][] = (
  [
    [
      Cue.Strong,
      String.raw`my name(?:${APOS}s| is)|name${APOS}s|call me|they call me|i${APOS}?m called|i am called|known as|(?:signed|logged) in as|from:|мене (?:звати|звуть)|звати мене|мо[єя] ім${APOS}я|ім${APOS}я моє|пише вам|вас турбує|на зв${APOS}язку|пишу вам,? це|мене зовуть|меня (?:зовут|звать)|мо[её] имя|имя мо[её]|mene (?:zvaty|zvuty|zovut)|men[iy]a (?:zovut|zvat)|moie imia|moye imya`,
    ],
    [
      Cue.Namey,
      String.raw`dear|(?:mr|mrs|ms|mx|dr|prof)\.?|sir|madam|(?:my|our|his|her) (?:wife|husband|son|daughter|mom|mum|mother|dad|father|brother|sister|friend|colleague|co-?worker|boss|neighbou?r|kid|child|grandma|grandpa|granny|grandmother|grandfather|grandson|granddaughter|partner|girlfriend|boyfriend|uncle|aunt|cousin|nephew|niece|manager|teacher|flatmate|roommate)|hi|hello|hey|good (?:morning|afternoon|evening)|шановн(?:ий|а|е|і)|дорог(?:ий|а|і)|пан|пані|пане|д-р|доктор|лікар|професор|(?:мій|наш) (?:чоловік|син|брат|тато|батько|друг|колега|сусід|онук|дідусь|дід|начальник|керівник|хлопець|дядько|племінник)|(?:моя|наша) (?:дружина|донька|дочка|мама|мати|сестра|подруга|колега|сусідка|онука|бабуся|баба|начальниця|керівниця|дівчина|тітка|племінниця)|(?:у|в|від|для|з|до) (?:сина|доньки|дочки|дружини|чоловіка|мами|тата|брата|сестри|подруги|друга|колеги|сусіда|сусідки)|(?:мой|наш) (?:муж|сын|брат|папа|отец|друг|сосед|внук|дедушка|начальник)|(?:моя|наша) (?:жена|дочь|дочка|мама|сестра|подруга|соседка|внучка|бабушка|начальница)|(?:у|от|для) (?:сына|дочери|дочки|жены|мужа|мамы|папы|брата|сестры)|(?:mii|miy|moi|moia|moya) (?:syn|brat|cholovik|tato|druh|kolega|druzhyna|donka|dochka|mama|sestra|podruha)|привіт|вітаю|добрий (?:день|вечір)|доброго (?:дня|ранку|вечора)|здрастуйте|пише|привет|здравствуй(?:те)?|добрый (?:день|вечер)|доброго (?:дня|утра|вечера)|pryvit|privet|vitaiu|vitayu|dobr[yi]{1,2} (?:den|vechir)|dobroho (?:dnia|dnya|ranku|vechora)|zdrast?vuy?te|zdravstvuyte|pyshe`,
    ],
    [
      Cue.SignOff,
      String.raw`(?:best |kind |warm |warmest )?regards|many thanks|thanks(?: again| a lot| in advance)?|thank you|cheers|sincerely|yours(?: truly| sincerely| faithfully)?|best wishes|all the best|best|respectfully|take care|love|bye|з повагою|щиро(?: ваш[аі]?)?|ваш[аеі]?|з найкращими побажаннями|всього найкращого|на все добре|бувайте|обіймаю|цілую|дякую|з подякою|заздалегідь дякую|с уважением|спасибо(?: большое)?|благодарю|всего (?:доброго|хорошего)|пока|z povah(?:oiu|oyu|oju)|z povagoyu|d[iy]a?kuy?[uj]u|spasibo|spasybi`,
    ],
    [Cue.Weak, String.raw`i${APOS}?m|i am|this is|it${APOS}s|it is|here${APOS}s|here is|я|це|ось|тут|это|ya|tse`],
  ] as const
).map(([cue, source]) => [cue, new RegExp(String.raw`(?:${source})(?![\p{L}\p{N}_])`, "iuy")]);
// The words a cue can start with (as the tokenizer reads them, "i'm" whole).
const CUE_STARTS = new Set(
  (
    "my name's call they i'm i’m iʼm im i known signed logged from dear mr mrs ms mx dr prof sir madam our his " +
    "her hi hello hey good best kind warm warmest regards many thanks thank cheers sincerely yours all " +
    "respectfully take love bye this it's it’s it here's here’s here мене звати моє моя ім'я ім’я пише вас на " +
    "пишу пан пані пане д-р доктор лікар професор мій наш наша у в від для з до привіт вітаю добрий доброго " +
    "здрастуйте щиро всього бувайте обіймаю цілую дякую заздалегідь я це ось тут меня мое моё имя mene menya " +
    "menia moie moye мой жена муж сына дочери дочки жены мужа мамы папы брата сестры от mii miy moi moia moya " +
    "привет здравствуй здравствуйте добрый pryvit privet vitaiu vitayu dobryi dobryy dobryj dobroho zdrastuyte " +
    "zdravstvuyte pyshe с спасибо благодарю всего пока z dyakuyu diakuiu dyakuju diakuju spasibo spasybi это ya tse"
  ).split(" "),
);
const CUE_STEM = /^(?:шановн|дорог|ваш)/;

// What may stand between a cue and the name: blanks, a comma or colon, a dash; a line break only
// after a sign-off.
const GAP = /^[ \t]*(?:[,:—–-][ \t]*)?$/;
const SIGN_OFF_GAP = /^[ \t]*(?:[,:—–-][ \t]*(?:\r?\n[ \t]*)?|\r?\n[ \t]*)$/;

// Words that a cue may be followed by without naming anyone.
const COMMON = new Set(
  (
    "a an the and or but not no nor so to of in on at by for from with without about into over under " +
    "after before again also just only still very too really quite maybe perhaps sure glad sorry fine ok " +
    "okay well new old here there now then today trying using having getting going looking writing " +
    "unable able stuck back done ready happy confused worried afraid not is was be been being am are were " +
    "do does did have has had can could would should will shall may might must this that these those it " +
    "its my your his her our their me him us them i you he she we they what which who whom whose when " +
    "where why how all any some every each everyone someone nobody nothing something anything one two " +
    "three please thanks thank hi hello hey yes yeah support team guys everybody admin user owner dear ask " +
    "tell god jan mr mrs ms mx dr prof sir madam miss пан пані пане i'm i’m im i'd i’d i'll i’ll i've i’ve it's it’s that's there's what's " +
    "але і й та з із зі до для від на у в по за про при під над між не ні так так це цей ця ці той та " +
    "той я ти ви він вона воно ми вони мене мені мій моя моє мої ваш ваша ваше ваші його її їх наш наша " +
    "що як де коли чому хто який яка яке які теж також вже ще лише тільки дуже трохи просто знову тут " +
    "там зараз сьогодні вчора завтра прошу будь ласка дякую привіт вітаю добре гаразд згоден згодна " +
    "новий нова новенький новенька намагаюся пишу хочу можу не маю бачу хотів хотіла є був була було коли " +
    "тоді потім після перед через якщо бо тому чи або ані лише хоча поки доки інколи іноді " +
    // «Пане Боже», «Дякую, Господи»: no one's name after a cue.
    "бог боже бога богу богом господь господи господа христос христа христу ісус ісуса ісусу ісусе " +
    "усім всім"
  ).split(" "),
);

/** Whether a word is an ordinary one, a product's or a maker's, and no one's name. */
export const isCommonWord = (lower: string) => COMMON.has(lower) || isNotAName(lower);

interface Word {
  start: number;
  end: number;
  /** Where the name itself ends: before a possessive "'s". */
  nameEnd: number;
  info: NameWord;
  text: string;
}

const isCommon = (word: Word) => word.info.common;

/** Whether a word ends in "'s" (any apostrophe, any case). */
function isPossessive(word: string): boolean {
  const s = word.charCodeAt(word.length - 1);
  const apostrophe = word.charCodeAt(word.length - 2);
  return (s === 0x73 || s === 0x53) && (apostrophe === 0x27 || apostrophe === 0x2019 || apostrophe === 0x2bc);
}

// A text is read for names to learn them, and read again to mask them once the rules before have
// masked something in it; both reads share most of their words. The last read's words are kept,
// and the next read takes those before its first change and after its last one from them.
let lastRead = "";
let lastWords: readonly Word[] = [];

function wordsOf(text: string): Word[] {
  const old = lastWords;
  const before = lastRead;
  // The characters both texts begin and end with.
  const most = Math.min(before.length, text.length);
  let head = 0;
  while (head < most && before.charCodeAt(head) === text.charCodeAt(head)) head += 1;
  let tail = 0;
  while (tail < most - head && before.charCodeAt(before.length - 1 - tail) === text.charCodeAt(text.length - 1 - tail))
    tail += 1;
  // A word and the two characters after it (before it) decide where the word ends (starts).
  let first = 0;
  while (first < old.length && (old[first] as Word).end + 1 < head) first += 1;
  let last = old.length;
  while (last > first && (old[last - 1] as Word).start - 2 >= before.length - tail) last -= 1;
  const shift = text.length - before.length;
  const from = first > 0 ? (old[first - 1] as Word).end : 0;
  const to = last < old.length ? (old[last] as Word).start + shift : text.length;
  const middle = wordSpansIn(text, from, to);
  const out: Word[] = middle ? old.slice(0, first) : [];
  const spans = middle ?? wordSpans(text);
  for (let i = 0; i < spans.length; i += 2) {
    const start = spans[i] as number;
    const end = spans[i + 1] as number;
    const word = text.slice(start, end);
    const possessive = isPossessive(word) ? 2 : 0;
    out.push({ start, end, nameEnd: end - possessive, info: classify(word), text: word });
  }
  if (middle)
    for (let i = last; i < old.length; i += 1) {
      const word = old[i] as Word;
      // Written out in the same order as above, so that every word has the same shape.
      const { start, end, nameEnd, info, text: written } = word;
      out.push({ start: start + shift, end: end + shift, nameEnd: nameEnd + shift, info, text: written });
    }
  // Words read by the patterns (a pair of surrogates) are not kept: the next read finds their own.
  lastRead = middle ? text : "";
  lastWords = middle ? out : [];
  return out;
}

/** Whether a sentence starts at `index`: after its start, ". ", "! ", a line break or a colon. */
const startsSentence = (text: string, index: number) =>
  /(?:^|[.!?:;]\s+|\n\s*|["«“(]\s*)$/.test(text.slice(Math.max(0, index - 4), index)) || index === 0;

/** What stands before a cue that introduces the writer: the start, or a greeting. */
const INTRODUCTION =
  /(?:^|[.!?]\s+|\n\s*|(?:hi|hello|hey|привіт|привет|вітаю|здравствуйте|здрастуйте|день|дня|pryvit|privet|vitaiu|vitayu|den|dnia)[,!.]?[ \t]*)$/iu;

/** Where a clause ends after a name: punctuation, the end, or a word such as "from" or «з». */
const CLAUSE_END =
  /^(?:[ \t]*(?:$|[,.!?;:)\n]|[—–-][ \t])|[ \t]+(?:from|and|here|speaking|again|with|at|in|of|і|й|та|з|із|зі|тут|ось|на)(?![\p{L}\p{N}]))/iu;

// Words that head a line as a label, not as someone speaking: "Update: it works", «Помилка: …».
const LABEL_WORDS = new Set(
  (
    "note notes edit update upd ps pps error errors warning warnings status question answer q a re fyi btw " +
    "result results problem problems issue issues solution step steps tip tips info important description name " +
    "type cause reason fix log output message subject date time from to cc bcc example details summary symptom " +
    "symptoms browser version model device os system cpu ram gpu disk drive adapter driver path file folder link " +
    "url site website app apps program programs updates settings setting option options source event level task " +
    "user account computer host server client router modem ssid signal channel profile authentication cipher " +
    "security key password login code id number total free used size speed price cost comment comments reply " +
    "response request tldr bug expected actual attempt tried done todo before after result state band mode " +
    "оновлення помилка примітка питання відповідь проблема рішення результат статус опис крок кроки порада увага " +
    "важливо причина тема дата від кому пс ппс вопрос ответ решение итог підсумок ошибка примечание версія модель " +
    "пристрій система диск програма програми сайт посилання файл папка шлях повідомлення коментар назва логін " +
    "пароль код номер тип дія час"
  ).split(" "),
);
// Words that close a message or stand before "here" without naming anyone: "It works! Finally",
// "…\nThanks", "Click here".
const CLOSING_WORDS = new Set(
  (
    "help urgent anyone ugh hmm finally great awesome again thanks thank perfect wow cool nice yay hooray " +
    "excellent brilliant super amazing wonderful fantastic bye cheers regards best love done solved fixed works " +
    "working ok okay yes no please asap bitdefender avira avg sophos webroot comodo adguard same click tap press " +
    "look sign over right up down stop wait come everything anybody somebody everybody somewhere " +
    "хтось щось десь все всі усе усі ніхто нічого кожен " +
    "плиз пожалуйста супер клас чудово нарешті дякую ура круто спасибі спасибо допоможіть допомогло працює " +
    "вирішено помогите помогло работает бувай пока терміново срочно будьмо гей"
  ).split(" "),
);
// A chat pasted with its speakers, looked for at a line's start: "Olena: did you restart the
// router?", "[10:32] Тарас: так", "10:32 Olena K.: …", "12.05.24, 10:32 - Olena: …", or the name
// and the time on a line of their own, "Olena K, [12.05.2024 10:32]". The colon follows the name at
// once: "Name    : value" is a tool's column.
const SPEAKER =
  /[ \t]*(?:\[[^\]\n]{1,24}\][ \t]*|\d{1,2}[./]\d{1,2}[./]\d{2,4},?[ \t]+\d{1,2}:\d{2}(?::\d{2})?(?:[ \t]?[AP]M)?[ \t]*[-–—][ \t]*|\d{1,2}:\d{2}(?::\d{2})?(?:[ \t]?[AP]M)?[ \t]+)?(\p{Lu}[\p{L}'’ʼ-]*(?:[ \t]\p{Lu}[\p{L}'’ʼ-]*\.?)?)(?:(?:[ \t]*(?:\([^)\n]{1,24}\)|\[[^\]\n]{1,24}\]))?:[ \t]+(\S[^\n]*)|,[ \t]*\[[^\]\n]{4,24}\][ \t]*\n[ \t]*(\S[^\n]*))/uy;
/** The time a chat's line was said, before the speaker or after the name on its own line. */
const SAID_AT = /\d{1,2}:\d{2}/;
/** The user's own lines in such a chat. */
const ME_SPEAKER = /(?:^|\n)[ \t]*(?:\[[^\]\n]{1,24}\][ \t]*)?(?:me|я|ja|ya)[ \t]*:/iu;
/** What someone says to someone: a question, or "you". */
const ADDRESSED = /\?|(?<![\p{L}])(?:you|your|ти|ви|тобі|вам|тебе|вас|ty|vy|тебя|вы)(?![\p{L}])/iu;
/** A sign-off alone on the message's last line, or after its last "!": "…\n— Olena K.", "Дякую! Тарас". */
const LAST_LINE =
  /(?:\n|!)[ \t]*\n?[ \t]*(?:[-–—~]+[ \t]*)?(\p{Lu}\p{Ll}[\p{L}'’ʼ-]*(?:[ \t]\p{Lu}[\p{L}'’ʼ-]*\.?)?)[ \t]*[.!]?\s*$/u;
const THANKS = /thank|thx|cheers|appreciate|дяку|спасиб|благодар|dyaku|diaku|spasyb|spasib/iu;
const LETTER = /\p{L}/u;
/** How a word starts that `HERE_AFTER` finds ("на зв'язку" by its second word), in small letters. */
const HERE_START = /^(?:here|тут|здесь|зв|связи)/;
/** After a name at a sentence's start: "Olena here, …", «Тарас на зв'язку». */
const HERE_AFTER = /^[ \t]+(?:here|тут|здесь|на зв['’ʼ]язку|на связи)(?![\p{L}])/iu;
/** A device with its owner in brackets after it: "iPhone (Olena)". */
const DEVICE_OWNER_BEFORE =
  /(?:iphone|ipad|airpods|galaxy|pixel|pc|laptop|phone|printer|macbook|айфон|айпад|телефон|ноутбук|навушники|принтер|планшет)[^()\n]{0,20}\($/iu;
/** What a possessive name owns when it names a device or an account: "Olena's AirPods". */
const OWNED =
  /^[ \t]+(?:new[ \t]+|old[ \t]+)?(?:airpods|iphone|ipad|macbook|imac|mac|pc|laptop|computer|notebook|phone|printer|tablet|galaxy|pixel|kindle|echo|tv|headphones|earbuds|earphones|buds|watch|router|speaker|xbox|playstation|switch|mouse|keyboard|camera|desktop|surface|chromebook|device|account|profile|e-?mail|mail|inbox)(?![\p{L}])/iu;
/** A device named with its owner after it: «Навушники Тараса», «айфон Олени». */
const DEVICE_BEFORE =
  /(?:навушник\p{L}*|наушник\p{L}*|navushnyk\p{L}*|naushnyk\p{L}*|aifon\p{L}*|noutbuk\p{L}*|telefon\p{L}*|айфон\p{L}*|телефон\p{L}*|ноутбук\p{L}*|ноут\p{L}*|планшет\p{L}*|принтер\p{L}*|комп['’ʼ]ютер\p{L}*|комп|макбук\p{L}*|айпад\p{L}*|колонк\p{L}*|годинник\p{L}*|airpods|iphone|ipad|macbook|пк|акаунт\p{L}*|пошт\p{L}*|профіл\p{L}*)[ \t]+["«“]?$/iu;
const GENITIVE_ENDINGS = "аяиіїу";
/** What the device's word of `DEVICE_BEFORE` holds, in small letters. */
const DEVICE_WORD =
  /навушник|наушник|navushnyk|naushnyk|aifon|noutbuk|telefon|айфон|телефон|ноут|планшет|принтер|комп|макбук|айпад|колонк|годинник|airpods|iphone|ipad|macbook|пк|акаунт|пошт|профіл/;
// Whose a device is without naming anyone: "Mom's iPhone".
const KIN = new Set(
  (
    "mom mum dad mother father son daughter wife husband brother sister friend grandma grandpa granny kid kids " +
    "boss neighbour neighbor colleague teacher baby child uncle aunt cousin partner girlfriend boyfriend family " +
    "company school office work everyone somebody someone nobody"
  ).split(" "),
);

/** Whether a word that calls someone starts the sentence and a comma or "!" follows it: «Тарасе, …». */
const isVocative = (text: string, word: Word) =>
  (text[word.end] === "," || text[word.end] === "!") &&
  /[еєюоу]$|^[a-z]+(?:e|o|iu|yu|u)$/u.test(word.info.lower) &&
  startsSentence(text, word.start);

// Latin vocative and genitive endings and the nominative endings of the same names, in the names' keys.
const LATIN_VOCATIVE = ["iu", "u", "e", "o"];
const LATIN_GENITIVE = ["ia", "a", "i", "u"];
const LATIN_NOMINATIVE = ["", "a", "ia", "i", "o"];

/** Whether a Latin word is a listed Ukrainian name in a case of the endings: "Tarase", "Tarasa". */
function isLatinCaseOfListed(lower: string, endings: readonly string[]): boolean {
  if (!/^[a-z]+$/.test(lower)) return false;
  const key = nameKey(lower);
  for (const ending of endings) {
    if (!key.endsWith(ending) || key.length - ending.length < 2) continue;
    const stem = key.slice(0, key.length - ending.length);
    for (const tail of LATIN_NOMINATIVE) if (UK_GIVEN_KEYS.has((stem + tail).replace(/(.)\1+/g, "$1"))) return true;
  }
  return false;
}

const isLabelWord = (word: string) => {
  const lower = word.toLowerCase();
  return isCommonWord(lower) || LABEL_WORDS.has(lower) || CLOSING_WORDS.has(lower);
};
/** A chat line's words: a question, "you", a small word that answers ("yes", «ні»), or prose. */
const isSpoken = (line: string) => {
  const value = ownWords(line);
  return (
    ADDRESSED.test(value) ||
    COMMON.has((/^\p{L}[\p{L}'’ʼ]*/u.exec(value)?.[0] ?? "").toLowerCase()) ||
    (value.match(/(?<!\S)\p{Ll}[\p{L}'’ʼ-]*[.,;:!?]?(?!\S)/gu)?.length ?? 0) >= 3
  );
};
/**
 * What a speaker says, up to the next label or to a question run on without a stop: pasted into
 * the one-line ask box a form's lines run together with the user's own words ("MAC-адреса: …
 * Первинний DNS: 8.8.8.8 … Що це означає?", "Мережа: Активна Що робити?").
 */
function ownWords(value: string): string {
  const own = value.slice(0, INNER_LABEL.exec(value)?.index ?? value.length);
  for (const m of own.matchAll(RUN_ON)) {
    const word = (m[1] ?? "").toLowerCase();
    if (word !== "i" && !/^i['’ʼ]/.test(word) && COMMON.has(word)) return own.slice(0, m.index);
  }
  return own;
}
const INNER_LABEL = /\s\p{Lu}[\p{L}\p{N}'’ʼ-]*:\s/u;
/** A capitalised word in small letters after its first, right after a word with no stop between them. */
const RUN_ON = /(?<=[\p{L}\p{N}%)][ \t]+)(\p{Lu}\p{Ll}[\p{L}'’ʼ]*)/gu;
/** A status page's or a form's value: a number, or capitalised words ("Seagate Expansion"). */
const isFormValue = (value: string) =>
  !isSpoken(value) && (/\d/.test(value) || (/\p{Ll}/u.test(value) && !/(?<![\p{L}\p{N}])\p{Ll}/u.test(value)));
/** A speaker's line with the time it was said: "[10:32] Olena: …", "Olena K, [12.05.2024 10:32]". */
const isStamped = (m: RegExpExecArray) => m[3] !== undefined || /^[ \t]*[[\d]/.test(m[0]);
/** The address and the verb after a quoted mail's sender. */
const WROTE =
  /<[^<>\n]{1,100}>,?[ \t]*(?:wrote|пише|писав|писала|написав|написала|пишет|писал|писала|написал|написала)[ \t]*:/giu;
/** A speaker's line with the time of day in its stamp. */
const isTimed = (m: RegExpExecArray) =>
  isStamped(m) && SAID_AT.test(m[3] === undefined ? m[0].slice(0, m[0].indexOf(m[1] ?? "")) : m[0]);
const hasListedName = (m: RegExpExecArray) => (m[1] ?? "").split(/[ \t]+/).some((word) => isListedName(classify(word)));
/** A speaker's line in a chat: not a line of a form pasted beside it, unless a listed name says it. */
const isSaid = (m: RegExpExecArray) => !isFormValue(m[2] ?? "") || isStamped(m) || hasListedName(m);

/**
 * Whether lines of "Label: value" are a chat's, not a pasted status page or form ("MAC-адреса:",
 * "Sent:", "Target:"): the user's own lines, time stamps, listed names, two people taking turns,
 * or lines that read as speech.
 */
function isChat(text: string, speakers: readonly RegExpExecArray[]): boolean {
  if (ME_SPEAKER.test(text)) return true;
  const named = speakers.filter((m) => !(m[1] ?? "").split(/[ \t]+/).some(isLabelWord));
  if (named.length < 2) return false;
  if (named.some(isStamped) || speakers.some(hasListedName)) return true;
  if (named.length >= 3 && new Set(named.map((m) => m[1])).size === 2) return true;
  return named.filter((m) => isSpoken(m[2] ?? "")).length * 2 >= named.length;
}

// A mail's header lines as a mail program shows them, in English, Ukrainian and Russian: every
// sender and recipient is someone, "To: Olena Kovalenko; Taras <t@x.ua>". The ask box takes one
// line, so a pasted header comes with its lines run together: a label counts anywhere when it is
// capitalised, and its value ends at the next label ("… Sent: Monday …").
const MAIL_LABELS = new Set("from to cc bcc reply-to від кому копія відповісти от копия".split(" "));
const LABEL_CHAR = /[\p{L}-]/u;
/** What may stand before a copy's label: «Прихована копія:». */
const HIDDEN_COPY = /(?:прихована|скрытая)[ \t]+$/iu;
const NEXT_LABEL = /[ \t](?:(?:прихована|скрытая)[ \t])?[\p{L}][\p{L}\p{N}-]*:(?:[ \t]|$)|\n/iu;
/** Addresses in angle brackets and the e-mail addresses: the e-mail rule takes them. */
const MAIL_ADDRESS = /<[^>\n]*>?|(?<![^\s<>,;"])[^\s<>,;"]*@[^\s<>,;"]*/gu;
// A sender that is a company or a service, not a person: "Microsoft account team", "PrivatBank".
const ORGANISATION = new Set(
  (
    "account accounts security service services support team noreply no-reply info notification notifications " +
    "alert alerts news newsletter billing customer customers help helpdesk sales office shop store bank delivery " +
    "orders order mailer daemon postmaster admin administrator system служба служби підтримка підтримки " +
    "підтримку команда банк сервіс відділ адміністрація магазин поддержка поддержки"
  ).split(" "),
);

/**
 * The indexes of the words on a mail's header lines: the names of its senders and recipients, and
 * the words of a company's or a service's entry, which stay.
 */
function mailRecipients(text: string, words: readonly Word[]): { names: number[]; kept: number[] } {
  const names: number[] = [];
  const kept: number[] = [];
  if (!text.includes(":")) return { names, kept };
  let next = 0;
  let valueEnd = 0;
  // Each colon is looked at: most texts hold a few, and the word before one is quickly read.
  for (let colon = text.indexOf(":"); colon >= 0; colon = text.indexOf(":", colon + 1)) {
    if (colon < valueEnd) continue;
    let end = colon;
    while (end > 0 && (text[end - 1] === " " || text[end - 1] === "\t")) end -= 1;
    let start = end;
    while (start > 0 && end - start <= 10 && LABEL_CHAR.test(text[start - 1] ?? "")) start -= 1;
    if (!MAIL_LABELS.has(text.slice(start, end).toLowerCase()) || WORD_CHAR.test(text[start - 1] ?? "")) continue;
    start -= HIDDEN_COPY.exec(text.slice(Math.max(0, start - 16), start))?.[0].length ?? 0;
    // Inside a line only a capitalised label: "I want to: …" names no one.
    const lineStart = /(?:^|\n)[ \t>]*$/.test(text.slice(Math.max(0, start - 8), start));
    if (!lineStart && !/^\p{Lu}/u.test(text[start] ?? "")) continue;
    let from = colon + 1;
    while (text[from] === " " || text[from] === "\t") from += 1;
    const rest = text.slice(from, from + 400);
    const label = NEXT_LABEL.exec(rest);
    const value = rest.slice(0, label?.index ?? rest.length);
    valueEnd = from + value.length;
    const skipped: [number, number][] = [...value.matchAll(MAIL_ADDRESS)].map((a) => [
      from + a.index,
      from + a.index + a[0].length,
    ]);
    // One entry after another: a company's keeps its words. The sentence may go on after the
    // last one ("From: Olena and it says …"): an ordinary word ends the names.
    let entryStart = from;
    while (next < words.length && (words[next] as Word).start < from) next += 1;
    for (const entry of value.split(/[;,]/)) {
      const entryEnd = entryStart + entry.length;
      const inside: number[] = [];
      for (; next < words.length && (words[next] as Word).start < entryEnd; next += 1) {
        const { start } = words[next] as Word;
        if (!skipped.some(([s, e]) => start >= s && start < e)) inside.push(next);
      }
      const ordinary = inside.findIndex((i) => isCommon(words[i] as Word));
      const entryWords = ordinary < 0 ? inside : inside.slice(0, ordinary + 1);
      const organisation = entryWords.some((i) => {
        const { lower } = (words[i] as Word).info;
        return ORGANISATION.has(lower) || (isNotAName(lower) && !COMMON.has(lower));
      });
      if (organisation) kept.push(...entryWords);
      else names.push(...inside.slice(0, ordinary < 0 ? inside.length : ordinary));
      if (ordinary >= 0 && !organisation) break;
      entryStart = entryEnd + 1;
    }
    // The next label is no part of the last name: "… Velykodub Sent: …".
    if (label && next < words.length && (words[next] as Word).start < from + label.index + label[0].length)
      kept.push(next);
  }
  return { names, kept };
}

/** The indexes of the words that stand where a name goes: a speaker, a sign-off, "… here". */
function placedNames(
  text: string,
  words: readonly Word[],
  capitals: readonly number[],
  mayBeHere: boolean,
): Uint8Array {
  const out = new Uint8Array(words.length);
  const indexAt = (start: number) => words.findIndex((word) => word.start === start);
  const notAName = (word: Word) =>
    isCommon(word) || LABEL_WORDS.has(word.info.lower) || CLOSING_WORDS.has(word.info.lower);
  const markRun = (first: number, last: number) => {
    if (first < 0 || words.slice(first, last + 1).some(notAName)) return;
    for (let i = first; i <= last; i += 1) out[i] = 1;
  };
  const mark = (start: number, span: string) => {
    const first = indexAt(start);
    markRun(first, first + span.split(/[ \t]+/).length - 1);
  };
  if (text.includes(":")) {
    // Looked for at each line's start.
    const speakers: RegExpExecArray[] = [];
    for (let at = 0; at >= 0; at = text.indexOf("\n", at) + 1 || -1) {
      SPEAKER.lastIndex = at;
      const m = SPEAKER.exec(text);
      if (m) speakers.push(m);
    }
    // One line with the time it was said is a chat's too: "[10:42] Olena K: the printer is offline".
    const chat =
      speakers.length >= 2
        ? isChat(text, speakers)
        : speakers.length === 1 && (ME_SPEAKER.test(text) || isTimed(speakers[0] as RegExpExecArray));
    for (const m of speakers) {
      const name = m[1] ?? "";
      if ((chat && isSaid(m)) || ADDRESSED.test(ownWords(m[2] ?? m[3] ?? ""))) mark(m.index + m[0].indexOf(name), name);
    }
  }
  // A quoted mail's header: "On Tue, 15 Dec 2026 at 10:42 Olena K <…> wrote:", «… Олена <…> пише:».
  if (text.includes("<"))
    for (const m of text.matchAll(WROTE)) {
      let last = -1;
      for (let i = 0; i < words.length && (words[i] as Word).end <= m.index; i += 1) last = i;
      let first = last;
      while (first >= 0 && first > last - 4) {
        const word = words[first] as Word;
        const gap = text.slice(word.end, first === last ? m.index : (words[first + 1] as Word).start);
        if (!word.info.capital || /^[AP]M$/i.test(word.text) || !/^\.?[ \t]*$/.test(gap)) break;
        first -= 1;
      }
      if (first < last) markRun(first + 1, last);
    }
  // The last line, or what follows the last "!", when a body comes before it.
  const tail = text.slice(-80);
  const last = LAST_LINE.exec(tail);
  if (last) {
    const at = text.length - tail.length + last.index;
    const body = text.slice(0, at).trimEnd();
    const name = last[1] ?? "";
    // After "!" on the same line only where the message thanks someone: "Thanks a lot! Olena", not
    // "Привіт, Copilot! Допоможи".
    const sameLine = !last[0].slice(0, last[0].indexOf(name)).includes("\n");
    if (/\p{L}{2}/u.test(body) && !body.endsWith(":") && (!sameLine || THANKS.test(body)))
      mark(at + last[0].indexOf(name), name);
  }
  /**
   * Whether the word before the one at `i` may be a device's ("телефон Олени"): `DEVICE_BEFORE`
   * needs a letter, blanks and perhaps a quote right before the owner, and a device's word in the
   * word that the letter ends.
   */
  const afterDeviceWord = (i: number) => {
    const at = (words[i] as Word).start;
    let k = at - 1;
    if (text[k] === '"' || text[k] === "«" || text[k] === "“") k -= 1;
    if (text[k] !== " " && text[k] !== "\t") return false;
    while (text[k] === " " || text[k] === "\t") k -= 1;
    const before = words[i - 1];
    if (before?.end === k + 1) return DEVICE_WORD.test(before.info.lower);
    const code = text.charCodeAt(k);
    return (code >= 0xd800 && code <= 0xdfff) || LETTER.test(text[k] ?? "");
  };
  for (const i of capitals) {
    const word = words[i] as Word;
    // "Olena here" and "Olena Kovalenko here" at a sentence's start.
    if (mayBeHere && startsSentence(text, word.start))
      for (let j = i; j < i + 3 && j < words.length; j += 1) {
        const last = words[j] as Word;
        if (j > i && (text.slice((words[j - 1] as Word).end, last.start) !== " " || !last.info.capital)) break;
        if (HERE_AFTER.test(text.slice(last.end, last.end + 16))) {
          markRun(i, j);
          break;
        }
      }
    if (
      word.nameEnd < word.end &&
      OWNED.test(text.slice(word.end, word.end + 24)) &&
      !KIN.has(word.info.lower) &&
      !isCommon(word)
    ) {
      // "Olena Kovalenko's iPhone": the owner's other names go with it.
      let first = i;
      while (
        first > i - 2 &&
        first > 0 &&
        text.slice((words[first - 1] as Word).end, (words[first] as Word).start) === " " &&
        (words[first - 1] as Word).info.capital &&
        !notAName(words[first - 1] as Word)
      )
        first -= 1;
      for (let k = first; k <= i; k += 1) out[k] = 1;
    }
    if (
      text[word.start - 1] === "(" &&
      DEVICE_OWNER_BEFORE.test(text.slice(Math.max(0, word.start - 32), word.start))
    ) {
      // The owner's words fill the brackets: "iPhone (Olena Kovalenko)".
      let j = i;
      while (j < i + 2 && text[(words[j] as Word).end] === " " && (words[j + 1] as Word | undefined)?.info.capital)
        j += 1;
      if (text[(words[j] as Word).end] === ")") markRun(i, j);
    }
    if (
      word.info.owner &&
      !isCommon(word) &&
      afterDeviceWord(i) &&
      DEVICE_BEFORE.test(text.slice(Math.max(0, word.start - 24), word.start))
    )
      out[i] = 1;
  }
  return out;
}

// Set phrases whose name-like words name no one: greetings and their answers, wishes, toasts and
// feasts. «Слава Україні! Героям слава!», «Слава Богу», «З Днем святого Миколая», «на Івана
// Купала», "Happy St. Patrick's Day".
const SET_PHRASE = new RegExp(
  String.raw`(?<![\p{L}\p{N}])(?:` +
    [
      String.raw`слава (?:україні|героям|нації|зсу|богу|богові|ісусу(?: христу)?|христу|тобі,? господи|навіки)`,
      String.raw`(?:героям|навіки|вовіки|во віки) слава`,
      String.raw`slava (?:ukraini|ukrayini|ukraine|heroiam|heroyam|bohu|isusu)|hero[iy]am slava`,
      // A saint's name: «святого Миколая», «святої Ольги» («свята» is a feast as well).
      String.raw`свят(?:ий|ого|ому|им|ої|ій) [\p{L}'’ʼ-]+`,
      String.raw`(?:івана[ -])?купала|петра (?:і|й|та) павла`,
      String.raw`(?:діва|діви|діві|діву|дівою|пресвята|пресвятої) марі\p{L}*`,
      String.raw`віра,? надія,? (?:і |й |та )?любов`,
      String.raw`(?:st\.?|saint) (?:patrick|nicholas|valentine|george|andrew|mary)(?:['’]s)?|(?:virgin|hail|mother) mary`,
    ].join("|") +
    String.raw`)(?![\p{L}\p{N}])`,
  "gu",
);
/** The words of set phrases that may be taken for names. */
const SET_PHRASE_NAME =
  /^(?:слав|свят|микол|валент|андрі|юрі|петр|павл|іван|купал|марі|надія|віра|любов|ольг|slava|hero|patrick|nicholas|valentine|george|andrew|mary)/;

/** Which words stand in a set phrase, if any do. */
function setPhraseWords(text: string, words: readonly Word[]): boolean[] | undefined {
  const lower = lowerCase(text);
  if (lower.length !== text.length) return undefined;
  const out = new Array<boolean>(words.length).fill(false);
  let found = false;
  let i = 0;
  for (const m of lower.matchAll(SET_PHRASE)) {
    const end = m.index + m[0].length;
    while (i < words.length && (words[i] as Word).end <= m.index) i += 1;
    for (; i < words.length && (words[i] as Word).start < end; i += 1) out[i] = found = true;
  }
  return found ? out : undefined;
}

// Learning a text's names and masking them read the same text when no earlier rule changed it
// (most texts hold nothing else to mask), so the last answer is kept for the second read.
let lastText: string | undefined;
let lastSpans: readonly (readonly [number, number])[] = [];

/** The spans of people's names in the text, as [start, end] pairs in order. */
export function findNames(text: string): readonly (readonly [number, number])[] {
  if (text !== lastText) {
    lastSpans = findNamesIn(text);
    lastText = text;
  }
  return lastSpans;
}

// Windows' time-zone labels name cities, some of which are given names elsewhere: "(UTC+02:00)
// Helsinki, Kyiv, Riga, Sofia, Tallinn, Vilnius", "(UTC-04:00) Georgetown, La Paz, Manaus, San
// Juan". The label's words are capitalised, but for a few small ones («Східний час (США та
// Канада)»); a label written all in small letters may have any words up to one that shows a
// sentence going on.
const ZONE_OFFSET = String.raw`(?:[+\-−]\d{1,2}(?::\d\d)?)?\)`;
const ZONE_SMALL_WORD = String.raw`(?:and|of|the|de|la|da|do|du|y|і|й|та|час|время|острів|острови)(?![\p{L}])`;
const ZONE_ITEM = String.raw`(?:\p{Lu}\p{Ll}{0,2}\.|\([^()\n]{1,30}\))`;
const TIME_ZONE = new RegExp(
  String.raw`\((?:UTC|GMT|Utc|Gmt)${ZONE_OFFSET}(?:,?[ \t]+(?:${ZONE_ITEM}|\p{Lu}[\p{L}\p{M}\p{N}'’\-]*|${ZONE_SMALL_WORD}))*` +
    String.raw`|\((?:utc|gmt)${ZONE_OFFSET}(?:,?[ \t]+(?!(?:my|is|was|are|i|i'm|we|you|he|she|they|name|this|that|but|мене|мій|моя|це|я|звати|але)(?![\p{L}]))(?:${ZONE_ITEM}|[\p{L}&][\p{L}\p{M}\p{N}'’\-]*))*`,
  "gu",
);

/** What every time zone's label starts with; a bracket first is quick to look for. */
const TIME_ZONE_START = /\([Uu][Tt][Cc]|\([Gg][Mm][Tt]/;

/** The text's words, but those of a time zone's label. */
function wordsOutsideTimeZones(text: string): Word[] {
  const words = wordsOf(text);
  if (!text.includes("(") || !TIME_ZONE_START.test(text)) return words;
  const labels = [...text.matchAll(TIME_ZONE)].map((m) => [m.index, m.index + m[0].length] as const);
  return words.filter((word) => !labels.some(([start, end]) => word.start >= start && word.end <= end));
}

const AFTER_NUMBER = /\p{N}[ \t]?$/u;

function findNamesIn(text: string): [number, number][] {
  const words = wordsOutsideTimeZones(text);
  if (words.length === 0) return [];
  const masked = new Array<boolean>(words.length).fill(false);
  const cueAt = new Array<Cue | 0>(words.length).fill(0);
  // Words after "it's", «це» or «я» that open a message or follow a greeting: "Привет, это Вадим".
  const introduced = new Set<number>();

  // The words that a cue may start with, and the capitalised ones; most words are neither.
  const cueWords: number[] = [];
  const capitals: number[] = [];
  let mayBeHere = false;
  for (let i = 0; i < words.length; i += 1) {
    const { info } = words[i] as Word;
    if (info.cueStart) cueWords.push(i);
    if (info.capital) capitals.push(i);
    if (info.here) mayBeHere = true;
  }

  // Cues are found from their first word.
  for (const i of cueWords) {
    const word = words[i] as Word;
    // "Windows Hello PIN" greets no one.
    if (word.info.lower === "hello" && words[i - 1]?.info.lower === "windows") continue;
    // After a number it is a unit or a street's word: "time=14ms TTL=117", "Minimum = 1 ms, Maximum".
    if (AFTER_NUMBER.test(text.slice(Math.max(0, word.start - 2), word.start))) continue;
    for (const [cue, pattern] of CUES) {
      pattern.lastIndex = word.start;
      const m = pattern.exec(text);
      if (!m) continue;
      const end = m.index + m[0].length;
      let next = i + 1;
      while (next < words.length && (words[next] as Word).start < end) next += 1;
      const after = words[next];
      if (!after) continue;
      const gap = text.slice(end, after.start);
      if (!(cue === Cue.SignOff ? SIGN_OFF_GAP : GAP).test(gap)) continue;
      // "Dr." keeps its dot; other cues may not end a sentence before the name.
      cueAt[next] = Math.max(cueAt[next] ?? 0, cue) as Cue;
      if (cue === Cue.Weak && INTRODUCTION.test(text.slice(Math.max(0, word.start - 24), word.start)))
        introduced.add(next);
      // The cues are tried strongest first: a weaker one from the same word adds nothing.
      break;
    }
  }

  const placed = placedNames(text, words, capitals, mayBeHere);
  const mail = mailRecipients(text, words);
  for (const i of mail.names) placed[i] = 1;
  // Words of one name: parted by a blank, or an initial's dot ("K. Smith").
  const joined = (a: Word, b: Word) => {
    const gap = text.slice(a.end, b.start);
    return a.end === a.nameEnd && (gap === " " || (/^\. ?$/.test(gap) && a.text.length === 1));
  };

  // "вулиця Шевченка", "Smith Street": a street's name, not a person's.
  const namesStreet = (i: number) => {
    const before = words[i - 1];
    const after = words[i + 1];
    const word = words[i] as Word;
    return (
      (before !== undefined &&
        /^[ .]+$/.test(text.slice(before.end, word.start)) &&
        UA_STREET_WORD.test(before.info.lower)) ||
      (after !== undefined && text.slice(word.end, after.start) === " " && EN_STREET_WORD.test(after.info.lower))
    );
  };

  for (let i = 0; i < words.length; i += 1) {
    if (placed[i] === 1) {
      masked[i] = true;
      continue;
    }
    const word = words[i] as Word;
    const { info } = word;
    const cue = cueAt[i] ?? 0;
    const listed = isListedName(info) && !COMMON.has(info.lower);
    if (
      cue === 0 &&
      info.capital &&
      isVocative(text, word) &&
      ((listed && info.declined) || (!listed && isLatinCaseOfListed(info.lower, LATIN_VOCATIVE)))
    ) {
      masked[i] = true;
      continue;
    }
    if (cue === 0 && (!listed || namesStreet(i) || (info.declined && startsSentence(text, word.start)))) continue;
    if (listed) {
      // A listed name in lower case counts only where it is no common word, and in Cyrillic
      // only in the nominative (the lists' form).
      masked[i] = true;
      continue;
    }
    if (cue === 0) continue;
    if ((info.given || info.surname) && !COMMON.has(info.lower)) {
      masked[i] = true;
      continue;
    }
    if (isCommon(word) || !/^\p{L}/u.test(word.text)) continue;
    if (info.capital) {
      if (cue >= Cue.SignOff) masked[i] = true;
      else {
        // After "I'm" or «я», capitalised words are a name only when the clause ends after them:
        // "I'm Using Chrome for work" names no one.
        let j = i;
        while (
          j + 1 < words.length &&
          joined(words[j] as Word, words[j + 1] as Word) &&
          (words[j + 1] as Word).info.capital
        )
          j += 1;
        if (introduced.has(i) || CLAUSE_END.test(text.slice((words[j] as Word).end))) masked[i] = true;
      }
      continue;
    }
    if (cue === Cue.Strong) masked[i] = true;
    else if (cue === Cue.SignOff && /^[ \t]*(?:[.!)]*[ \t]*)?(?:\r?\n|$)/.test(text.slice(word.end))) masked[i] = true;
  }

  // Words that stay whatever stands around them: a set phrase's, a company's on a mail's header
  // line. Looked for only once a word is to be masked: most texts name no one.
  let fixed: boolean[] | undefined;
  if (masked.includes(true)) {
    // A masked word of a set phrase, or a saint's name after «святого».
    const inPhrase = (i: number) =>
      masked[i] && [words[i], words[i - 1]].some((word) => word !== undefined && SET_PHRASE_NAME.test(word.info.lower));
    if (words.some((_word, i) => inPhrase(i))) fixed = setPhraseWords(text, words);
    if (mail.kept.length > 0) {
      fixed ??= new Array<boolean>(words.length).fill(false);
      for (const i of mail.kept) fixed[i] = true;
    }
    if (fixed) for (let i = 0; i < words.length; i += 1) if (fixed[i]) masked[i] = false;
  }

  // A name's neighbours: the words after it that are names or capitalised, and the word before
  // it when that is a listed name or a capitalised word that no sentence starts with.
  for (let i = 0; i < words.length; i += 1) {
    if (!masked[i]) continue;
    let count = 0;
    for (let j = i + 1; j < words.length && count < 3; j += 1, count += 1) {
      const prev = words[j - 1] as Word;
      const next = words[j] as Word;
      if (!joined(prev, next) || masked[j] || fixed?.[j]) break;
      const { info } = next;
      const namey = info.given || info.surname || info.nearName;
      if (isCommon(next) && !namey) break;
      if (!(namey || (info.capital && prev.info.capital))) break;
      masked[j] = true;
    }
    const before = words[i - 1];
    if (before && !masked[i - 1] && !fixed?.[i - 1] && joined(before, words[i] as Word)) {
      const { info } = before;
      const namey = (info.given || info.surname || info.nearName) && !COMMON.has(info.lower);
      const capitalName = info.capital && !isCommon(before) && !startsSentence(text, before.start);
      if ((namey && (info.capital || !info.ambiguous)) || (capitalName && (words[i] as Word).info.capital)) {
        masked[i - 1] = true;
        i -= 2;
      }
    }
  }

  const spans: [number, number][] = [];
  for (let i = 0; i < words.length; i += 1) {
    const word = words[i] as Word;
    if (masked[i]) spans.push([word.start, word.nameEnd]);
  }
  return spans;
}

const TOKEN_CHAR = /[\p{L}\p{N}_.]/u;

/** Masks people's names; each run of name words becomes one token. */
export function maskPeople(text: string): string {
  const spans = findNames(text);
  if (spans.length === 0) return text;
  const token = placeholder("name");
  let out = "";
  let last = 0;
  for (const [from, to] of spans) {
    // A name inside a login or a handle takes the whole of it: "olena_k1990", "taras.hnatiuk".
    let start = from;
    let end = to;
    while (
      start > last &&
      TOKEN_CHAR.test(text[start - 1] ?? "") &&
      (text[start - 1] !== "." || (start - 2 >= 0 && /[\p{L}\p{N}]/u.test(text[start - 2] ?? "")))
    )
      start -= 1;
    if (start < from && !/[_.\d]/.test(text.slice(start, from))) start = from;
    while (
      end < text.length &&
      ((TOKEN_CHAR.test(text[end] ?? "") && text[end] !== ".") ||
        (text[end] === "." && /[\p{L}\p{N}_]/u.test(text[end + 1] ?? ""))) &&
      end < to + 40
    )
      end += 1;
    if (end > to && !/[_.\d]/.test(text.slice(to, end))) end = to;
    if (start < last) continue;
    out += text.slice(last, start) + token;
    last = end;
  }
  return out + text.slice(last);
}

/** The name words that the text gives away, to be masked in every text of a request. */
export function namesIn(text: string): string[] {
  return findNames(text).map(([start, end]) => text.slice(start, end));
}
