// Passwords, keys and logins in structured text: Wi-Fi QR strings, settings written key=value,
// credentials in web addresses and connection strings, account commands, "e-mail:password" lines,
// @handles and gamertags. Each table puts its values into messages in both languages, letter cases
// and with punctuation; the near misses beside it must go as written.
import { both, expectShapes, nearMisses, type Shape, whole } from "../test/redactTables";
import { redactorFor, redactText } from "./redact";

const PASSWORD = "Kvitka2024";
const LOGIN = "zoreslav";

describe("Wi-Fi QR strings", () => {
  expectShapes(
    "a Wi-Fi QR string's network name and password",
    {
      templates: {
        en: ["{}", "scan this: {}{p} the laptop won't connect", "the QR code says {}{p}"],
        uk: ["QR-код: {}{p}", "телефон показує {}{p} а ноутбук не підключається"],
      },
      values: both([
        ["WIFI:S:Velykodub_5G;T:WPA;P:Kvitka2024;;", ["Velykodub", PASSWORD]],
        ["WIFI:T:WPA;P:Kvitka2024;S:Velykodub_5G;H:false;;", ["Velykodub", PASSWORD]],
        ['WIFI:S:"Velykodub Home";T:WPA2;P:"sun flower 77";H:true;;', ["Velykodub", "sun flower"]],
        ["WIFI:S:Velykodub\\;Home;P:pa\\;ss\\:77;T:SAE;;", ["Velykodub", "pa\\;ss"]],
        ["WIFI:T:WPA2-EAP;S:Office;E:PEAP;I:zoreslav.v;P:Kvitka2024;;", ["zoreslav", PASSWORD]],
      ]),
      cases: ["as", "lower", "upper"],
    },
    [
      ...nearMisses(
        [
          "Wi-Fi: connected, WPA2-Personal{p}",
          "the QR code shows WIFI:T:WPA;; and nothing else{p}",
          "my wifi: it drops{p}",
        ],
        ["as", "lower", "upper"],
      ),
      ...nearMisses(["Wi-Fi: підключено{p}", "QR-код не сканується{p}"], ["as", "upper"], "uk"),
    ],
  );

  it("keeps the security type and the hidden flag readable", () => {
    expect(redactText('WIFI:T:WPA;P:"sun flower";S:"Velykodub Home";H:false;;')).toBe(
      'WIFI:T:WPA;P:"[password]";S:"[name]";H:false;;',
    );
  });
});

describe("settings written key=value", () => {
  expectShapes(
    "a secret's or a login's value",
    {
      templates: {
        en: ["{}", "here is my backup:\n{}\nwl0_radio=1", "I changed {}{p} and now nothing works"],
        uk: ["ось конфіг:\n{}\nwl0_radio=1", "я змінив {}{p} і тепер не працює"],
      },
      values: both([
        ["wl0_wpa_psk=Kvitka2024", [PASSWORD]],
        ["http_passwd=Kvitka2024", [PASSWORD]],
        ["pppoe_password=Zirka#2019", ["Zirka#2019"]],
        ["wpa_passphrase=sunflower77", ["sunflower77"]],
        ["adminPassword=Kvitka2024", [PASSWORD]],
        ["radius_secret=s3cr3tS", ["s3cr3tS"]],
        ["wl0_key1=0123456789", ["0123456789"]],
        ["PSK = Kvitka2024", [PASSWORD]],
        ["http_username=zoreslav", [LOGIN]],
        ["pppoe_username=zoreslav.v", [LOGIN]],
        ["wl0_ssid=Velykodub_5G", ["Velykodub"]],
        ['"wifi_password": "Kvitka2024"', [PASSWORD]],
        ['{"user": "zoreslav", "pass": "Kvitka2024"}', [LOGIN, PASSWORD]],
      ]),
      cases: ["as", "lower", "upper"],
    },
    [
      ...nearMisses(
        [
          "wl0_radio=1{p}",
          "password_min_length=8{p}",
          "wl0_key=1{p}",
          "psk_mode=aes{p}",
          "user_count=3{p}",
          "http_passwd=********{p}",
          "bypass=1 and security=wpa2{p}",
          "http_username=admin{p}",
          "x=5 and y=7{p}",
        ],
        ["as", "upper"],
      ),
      ...nearMisses(["wl0_auth_mode=psk2 і не змінюється{p}"], ["as"], "uk"),
    ],
  );

  it("takes the whole line in a pasted list of settings, and only the value in a sentence", () => {
    expect(redactText("wpa_passphrase=sun flower 2019\nssid=Velykodub Home\ninterface=wlan0")).toBe(
      "wpa_passphrase=[password]\nssid=[name]\ninterface=wlan0",
    );
    expect(redactText("set http_passwd=Kvitka2024 and reboot")).toBe("set http_passwd=[password] and reboot");
  });

  it("reads a list of settings that the one-line ask box ran together", () => {
    expect(
      redactText(
        "Router backup: wl0_ssid=Velykodub Home wl0_wpa_psk=sun flower 2019 wl0_radio=1 http_username=zoreslav",
      ),
    ).toBe("Router backup: wl0_ssid=[name] wl0_wpa_psk=[password] wl0_radio=1 http_username=[name]");
    expect(redactText("password=Kvitka2024 and user=zoreslav then x=1")).toBe(
      "password=[password] and user=[name] then x=1",
    );
  });
});

describe("settings written in XML", () => {
  expectShapes(
    "a secret's or a login's value in an XML element or setting",
    {
      templates: {
        en: ["{}", "here is the exported profile:\n{}\nand it still won't connect", "my app.config has {}{p}"],
        uk: ["ось експортований профіль:\n{}\nі все одно не підключається", "у конфігу {}{p}"],
      },
      values: both([
        ["<keyMaterial>Kvitka2024</keyMaterial>", [PASSWORD]],
        ["<sharedKey><keyType>passPhrase</keyType><keyMaterial>Kvitka2024</keyMaterial></sharedKey>", [PASSWORD]],
        ["<SSID><hex>56656C796B6F647562</hex><name>Velykodub_5G</name></SSID>", ["56656C796B6F647562", "Velykodub"]],
        ["<password>Kvitka2024</password>", [PASSWORD]],
        ["<AdminPassword>Kvitka2024</AdminPassword><UserName>zoreslav</UserName>", [PASSWORD, LOGIN]],
        ['<add key="SmtpPassword" value="Kvitka2024" />', [PASSWORD]],
        ["<add name='smtp_user' value='zoreslav'/>", [LOGIN]],
      ]),
      cases: ["as", "lower"],
    },
    nearMisses(
      [
        "<authentication>WPA2PSK</authentication><encryption>AES</encryption>{p}",
        "<keyType>passPhrase</keyType><protected>false</protected>{p}",
        '<add key="Theme" value="dark" />{p}',
        "<password></password> is empty{p}",
        "<UserName>Administrator</UserName>{p}",
      ],
      ["as", "lower"],
    ),
  );
});

describe("passwords in web addresses and connection strings", () => {
  expectShapes(
    "a password and the login beside it",
    {
      templates: {
        en: ["open {}{p}", "the camera stream is {}{p} but it shows black", "{}"],
        uk: ["адреса камери {}{p}", "рядок підключення: {}{p}"],
      },
      values: both([
        ["rtsp://zoreslav:Kvitka2024@192.168.1.64:554/stream1", [LOGIN, PASSWORD]],
        ["https://zoreslav:Kvitka2024@nas.example.com/files", [LOGIN, PASSWORD]],
        ["http://192.168.0.1/login.cgi?username=zoreslav&password=Kvitka2024", [LOGIN, PASSWORD]],
        ["https://router.example/api?user=zoreslav&pwd=Kvitka2024&lang=en", [LOGIN, PASSWORD]],
        ["Server=SQL01;Database=Shop;User Id=zoreslav;Password=Kvitka2024;", [LOGIN, PASSWORD]],
        ["Driver={ODBC Driver 17};Server=SQL01;Uid=zoreslav;Pwd={Kv;tka}}2024};", [LOGIN, "Kv;tka", "2024}"]],
        ["Data Source=SQL01;Initial Catalog=Shop;User ID=zoreslav;Pwd='Kvitka 2024'", [LOGIN, "Kvitka 2024"]],
      ]),
      cases: ["as", "lower", "upper"],
    },
    nearMisses(
      [
        "https://www.google.com/search?q=password+reset{p}",
        "https://example.com/login?next=/home&lang=en{p}",
        "Server=SQL01;Database=Shop;Integrated Security=True;",
      ],
      ["as", "lower"],
    ),
  );

  it("keeps the host, the path and the other parameters", () => {
    expect(redactText("https://zoreslav:Kvitka2024@nas.example.com/files?lang=en")).toBe(
      "https://[name]:[password]@nas.example.com/files?lang=en",
    );
    expect(redactText("https://router.example/api?user=zoreslav&pwd=Kvitka2024&lang=en")).toBe(
      "https://router.example/api?user=[name]&pwd=[password]&lang=en",
    );
    expect(redactText("Driver={ODBC Driver 17};Server=SQL01;Uid=zoreslav;Pwd={Kv;tka}}2024};Encrypt=yes")).toBe(
      "Driver={ODBC Driver 17};Server=SQL01;Uid=[name];Pwd=[password];Encrypt=yes",
    );
  });
});

describe("account commands", () => {
  expectShapes(
    "the account and the password of a command",
    {
      templates: {
        en: ["I ran {}{p} and got access denied", "{}", "C:\\> {}"],
        uk: ["я ввів {}{p} і пише «доступ заборонено»", "команда {} не працює"],
      },
      values: both([
        ["net user zoreslav Kvitka2024 /add", [LOGIN, PASSWORD]],
        ['net user "Zoreslav V" Kvitka2024', [LOGIN, PASSWORD]],
        ["net user zoreslav /delete", [LOGIN]],
        ["net localgroup Administrators zoreslav /add", [LOGIN]],
        ["net use Z: \\\\nas\\docs Kvitka2024 /user:zoreslav", [LOGIN, PASSWORD]],
        ["runas /user:VELYKODUB\\zoreslav cmd", ["VELYKODUB", LOGIN]],
        ["runas /netonly /user:zoreslav@contoso.com mmc", [LOGIN]],
        ["cmdkey /add:srv01 /user:zoreslav /pass:Kvitka2024", [LOGIN, PASSWORD]],
        ["schtasks /create /tn Backup /tr b.bat /ru zoreslav /rp Kvitka2024", [LOGIN, PASSWORD]],
        ["psexec \\\\pc01 -u zoreslav -p Kvitka2024 cmd", [LOGIN, PASSWORD]],
        ["sc config Backup obj= .\\zoreslav password= Kvitka2024", [LOGIN, PASSWORD]],
        ['Connect-Thing -User zoreslav -Password "Kvitka2024"', [PASSWORD]],
        ["curl -u zoreslav:Kvitka2024 https://nas.example/api", [LOGIN, PASSWORD]],
        ["mysql -u zoreslav -pKvitka2024 shop", [LOGIN, PASSWORD]],
        ["sshpass -p Kvitka2024 ssh admin@nas", [PASSWORD]],
        [
          'New-LocalUser -Name zoreslav -Password (ConvertTo-SecureString "Kvitka2024" -AsPlainText -Force)',
          [LOGIN, PASSWORD],
        ],
        ["netsh wlan set profileparameter name=Velykodub_5G keyMaterial=Kvitka2024", ["Velykodub", PASSWORD]],
      ]),
      cases: ["as", "lower", "upper"],
    },
    [
      ...nearMisses(
        [
          "net user{p}",
          "net user /?{p}",
          "I typed net user and it showed nothing{p}",
          "net user Administrator /active:yes",
          "runas /user:Administrator cmd",
          "net localgroup administrators{p}",
          "net use{p}",
          "I ran curl -u and it asked for a password{p}",
          "mysql -p shop{p}",
          "Get-LocalUser -Name Administrator{p}",
        ],
        ["as", "lower", "upper"],
      ),
      ...nearMisses(["net user показує лише Administrator і Guest{p}"], ["as"], "uk"),
    ],
  );

  it("keeps the command, its switches and a password asked for by '*'", () => {
    expect(redactText('net user "Zoreslav V" * /add /fullname:"Zoreslav V"')).toBe(
      'net user "[name]" * /add /fullname:"[name]"',
    );
    expect(redactText("runas /user:VELYKODUB\\zoreslav cmd")).toBe("runas /user:[computer name]\\[name] cmd");
  });
});

describe("Windows' automatic sign-in in the registry", () => {
  expectShapes(
    "the account and the password of the automatic sign-in",
    {
      templates: {
        en: ["I set {}{p} and it still asks for the password", "{}"],
        uk: ["я зробив {}{p} але він все одно просить пароль"],
      },
      values: both([
        [
          'reg add "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon" /v DefaultPassword /t REG_SZ /d Kvitka2024 /f',
          [PASSWORD],
        ],
        [
          'reg add HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon /v DefaultUserName /d "zoreslav"',
          [LOGIN],
        ],
        [
          "Set-ItemProperty -Path 'HKLM:\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon' -Name DefaultPassword -Value 'Kvitka 2024'",
          ["Kvitka 2024"],
        ],
        [
          "\n    DefaultUserName    REG_SZ    zoreslav\n    DefaultPassword    REG_SZ    Kvitka2024\n",
          [LOGIN, PASSWORD],
        ],
      ]),
      cases: ["as", "lower"],
    },
    nearMisses(
      [
        'reg add "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon" /v AutoAdminLogon /t REG_SZ /d 1 /f{p}',
        "    AutoAdminLogon    REG_SZ    1",
        "Set-ItemProperty -Path 'HKLM:\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon' -Name Shell -Value explorer.exe",
      ],
      ["as", "lower"],
    ),
  );
});

describe("e-mail:password lines", () => {
  expectShapes(
    "an account and its password",
    {
      templates: {
        en: ["{}", "my old account {}{p} was hacked", "found this in a list:\n{}\nis it mine?"],
        uk: ["знайшов у списку {}{p}", "{}\nце мій старий акаунт"],
      },
      values: both([
        ["zoreslav.v@gmail.com:Kvitka2024", [LOGIN, PASSWORD]],
        ["zirka_77@ukr.net:qwerty123", ["zirka", "qwerty123"]],
      ]),
      cases: ["as", "lower", "upper"],
    },
    [],
  );

  it("keeps the path of a copy command after an account's address", () => {
    expect(redactText("scp notes.txt zoreslav@nas.example.com:/backups")).toBe("scp notes.txt [email]:/backups");
  });
});

describe("handles and gamertags", () => {
  const handles: Shape = {
    templates: {
      en: ["my telegram is {}{p}", "ping {} in Teams{p}", "{} added me to the group{p}"],
      uk: ["мій телеграм {}{p}", "напишіть {} у телеграмі{p}"],
    },
    values: both(whole("@zoreslav_v", "@zirka.77", "@Thaddeus")),
    cases: ["as", "lower", "upper"],
  };
  expectShapes("an @handle", handles, [
    ...nearMisses(
      ["@echo off{p}", "ping @everyone{p}", "npm i @types/node{p}", "meet @ 5pm{p}", "I'm @home{p}"],
      ["as", "lower"],
    ),
    ...nearMisses(["@echo off не працює{p}"], ["as"], "uk"),
  ]);

  expectShapes(
    "a Teams mention with the display name",
    {
      templates: { en: ["{} can you check{p}", "hi {}{p} did you restart it?"], uk: ["{} подивіться, будь ласка"] },
      values: both([
        ["@Zoreslav Velykodub", ["Zoreslav", "Velykodub"]],
        ["@Thaddeus", ["Thaddeus"]],
      ]),
      cases: ["as", "title"],
    },
    [],
  );

  expectShapes(
    "a gamertag or a nickname",
    {
      templates: {
        en: [
          "my gamertag is {}{p}",
          "gamertag: {}{p}",
          "my xbox gamertag {} won't sign in{p}",
          "my Steam name is {}{p}",
          "PSN ID: {}{p}",
          "my nick in Fortnite is {}{p}",
        ],
        uk: ["мій нік у стімі {}{p}", "нік: {}{p}", "мій нікнейм {}"],
      },
      values: both(whole("ZoreslavX", "Dark_Knight77", "zirka.77")),
      cases: ["as", "upper"],
    },
    [
      ...nearMisses(
        [
          "my gamertag doesn't show up{p}",
          "the gamertag settings are gone{p}",
          "change your gamertag in settings{p}",
          "my Steam name is wrong{p}",
          "the nick is taken{p}",
          "Nick says hi{p}",
        ],
        ["as", "lower"],
      ),
      ...nearMisses(["нік не змінюється{p}", "мій нік у стімі не змінюється{p}"], ["as", "lower"], "uk"),
    ],
  );

  expectShapes(
    "a Discord name with its number, or a handle after the service's name",
    {
      templates: {
        en: ["Discord: {}{p}", "add me on Discord {}{p}", "{} is my discord{p}"],
        uk: ["мій діскорд {}{p}", "додайте {} в діскорді{p}"],
      },
      values: both([
        ["zoreslav#1234", ["zoreslav"]],
        ["Dark_Knight77#0042", ["Dark_Knight77"]],
        ["@zoreslav.v", ["zoreslav"]],
      ]),
      cases: ["as", "lower"],
    },
    nearMisses(["I code in C# 10{p}", "Discord won't start{p}", "add me on Discord{p}"], ["as", "lower"]),
  );

  it("masks the name a handle gives away in the other turns", () => {
    const redact = redactorFor(["my telegram is @olena.kovalenko", "Olena never got the code"]);
    expect(redact("Olena never got the code")).toBe("[name] never got the code");
    expect(redact("my telegram is @olena.kovalenko")).toBe("my telegram is @[name]");
  });
});
