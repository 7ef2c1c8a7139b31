import { cutText, redactText } from "./redact";

describe("redactText", () => {
  it.each([
    // Folders
    [
      "a document with blanks in the folder and file names",
      "Open C:\\Users\\Anna Kovalenko\\Documents\\Tax return 2024.docx, please",
      "Open [folder], please",
    ],
    [
      "a profile path without an extension ends at the first blank",
      "Temp C:\\Users\\anna\\AppData\\Local\\Temp is huge",
      "Temp [folder] is huge",
    ],
    ["a profile path in lower case", "see c:\\users\\anna\\appdata\\local\\temp now", "see [folder] now"],
    [
      "two profile variables, one in lower case",
      "%APPDATA%\\Zoom and %localappdata%\\Temp\\x",
      "[folder] and [folder]",
    ],
    ["a network path", "copy \\\\nas\\photos\\2023 there", "copy [folder] there"],
    ["two backslashes and a server alone stay", "ping \\\\nas now", "ping \\\\nas now"],
    [
      "a program file and its folder on another drive",
      "D:\\Games\\Steam\\steam.exe and D:\\Games\\Steam",
      "[folder] and [folder]",
    ],
    ["a path through a folder with a blank", "C:\\Program Files\\App is slow", "[folder] Files\\App is slow"],
    ["a quoted file path keeps its quotes", 'run "E:\\Music\\my song.mp3" again', 'run "[folder]" again'],
    ["a backslash path without a drive", "in \\Windows\\System32 folder", "in [folder] folder"],
    ["forward slashes stay", "in /usr/local/bin folder", "in /usr/local/bin folder"],
    // E-mail
    ["an address with plus and dots", "mail john.doe+pc@mail.example.com ok", "mail [email] ok"],
    ["an address whose domain has no dot stays", "root@localhost", "root@localhost"],
    ["a Cyrillic address stays", "іван@пошта.укр", "іван@пошта.укр"],
    // Devices and networks
    ["a hardware address with colons", "mac AA:BB:CC:0D:1E:FF", "mac [device id]"],
    ["a hardware address with hyphens in lower case", "mac aa-bb-cc-0d-1e-ff", "mac [device id]"],
    ["a private IPv4 address", "router 192.168.1.10 is down", "router [address] is down"],
    ["1.1.1.1", "dns 1.1.1.1", "dns [address]"],
    ["values are not range-checked", "999.999.999.999", "[address]"],
    ["a full IPv6 address", "ip 2001:0db8:85a3:0000:0000:8a2e:0370:7334", "ip [address]"],
    ["four small numbers joined by colons", "1:2:3:4", "[address]"],
    ["the IPv6 short form stays", "fe80::1", "fe80::1"],
    ["a time of day stays", "at 12:30:45", "at 12:30:45"],
    // Numbers
    ["a card number takes its trailing blank", "card 4111 1111 1111 1111 thanks", "card [number]thanks"],
    ["a phone number with country and area codes", "call +38 (044) 123-45-67 today", "call [number] today"],
    ["ten digits in three groups", "050 123 4567", "[number]"],
    ["a date", "since 2024-05-17", "since [number]"],
    ["eight digits stay", "code 12345678", "code 12345678"],
    ["two groups of four digits stay", "1234-5678", "1234-5678"],
    ["a Windows build number stays", "build 22631.3447", "build 22631.3447"],
    // Several kinds at once; tokens are not matched again
    [
      "several kinds in one text",
      "Me: ann@x.org, PC 10.0.0.2, file C:\\Users\\ann\\a.txt",
      "Me: [email], PC [address], file [folder]",
    ],
    ["plain text stays", "Some websites don't open", "Some websites don't open"],
    ["empty text", "", ""],
  ])("%s", (_name, input, output) => {
    expect(redactText(input)).toBe(output);
  });

  it("keeps no state between calls", () => {
    const text = "a@b.cd and a@b.cd";
    expect(redactText(text)).toBe("[email] and [email]");
    expect(redactText(text)).toBe("[email] and [email]");
  });
});

describe("cutText", () => {
  it.each([
    ["short text", "abc", 5, "abc"],
    ["exact length", "abcde", 5, "abcde"],
    ["long text", "abcdef", 5, "abcde"],
    ["a cut inside a surrogate pair drops the half", "abcd😀", 5, "abcd"],
    ["a whole pair before the cut stays", "abc😀", 5, "abc😀"],
  ])("%s", (_name, text, max, out) => {
    expect(cutText(text, max)).toBe(out);
  });
});
