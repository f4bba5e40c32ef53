// Shortcuts a player may drag onto menupatch-check: Shell Links read by hand,
// and internet shortcuts, which name no file.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/read/shortcut.h"
#include "text/text.h"
#include "substitute_host/game_executable.h"
#include "tests/support/checker_run.h"
#include "tests/support/report_text.h"
#include "tests/support/json_reader.h"
#include "tests/support/shell_link_file.h"
#include "tests/support/fake_processes.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace {

struct LinkCase {
    const char* name;
    ShellLinkParts parts;
    std::string path;  // expected target, as UTF-8; empty: none
    bool relative;
    std::string why;   // a part of the reason when there is no target
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

ShellLinkParts link(const std::function<void(ShellLinkParts&)>& change) {
    ShellLinkParts parts;
    change(parts);
    return parts;
}

// The ANSI code page of the tests: Latin-1, so that a decoded part shows.
std::string fromLatin1(const std::string& bytes) {
    std::u16string units;
    for (char c : bytes) units += static_cast<char16_t>(static_cast<unsigned char>(c));
    return utf8FromUtf16(units);
}

using namespace std::string_literals;

const std::string kGamePath = "C:\\Игры 游戏 🎮\\игра.exe";

const LinkCase kLinkCases[] = {
    {"UnicodePath", link([](ShellLinkParts& s) { s.ansiPath = "C:\\???? ?? ?\\????.exe"; s.unicodePath = kGamePath; }),
     kGamePath, false, ""},
    {"AnsiPathOnly", link([](ShellLinkParts& s) { s.ansiPath = "C:\\Caf\xE9\\game.exe"; }), "C:\\Café\\game.exe", false, ""},
    {"WithoutItemList", link([](ShellLinkParts& s) { s.itemList = false; s.unicodePath = kGamePath; s.ansiPath = "x"; }),
     kGamePath, false, ""},
    {"NetworkShare", link([](ShellLinkParts& s) { s.networkShare = "\\\\server\\games"; s.suffix = "Game\\game.exe"; }),
     "\\\\server\\games\\Game\\game.exe", false, ""},
    // One path in two encodings: each part decoded by its own.
    {"UnicodeBaseAnsiSuffix",
     link([](ShellLinkParts& s) { s.ansiPath = "C:\\????\\"; s.unicodePath = "C:\\Игры\\"; s.suffix = "Caf\xE9\\game.exe"; }),
     "C:\\Игры\\Café\\game.exe", false, ""},
    {"AnsiShareUnicodeSuffix",
     link([](ShellLinkParts& s) { s.networkShare = "\\\\serv\xE9r\\games"; s.suffix = "????\\game.exe";
                                  s.unicodeSuffix = "Игры\\game.exe"; }),
     "\\\\servér\\games\\Игры\\game.exe", false, ""},
    {"RelativePathOnly", link([](ShellLinkParts& s) { s.relativePath = ".\\Игры\\game.exe"; }), ".\\Игры\\game.exe",
     true, ""},
    {"RelativePathInAnsi", link([](ShellLinkParts& s) { s.ansiStrings = true; s.relativePath = "..\\Caf\xE9\\game.exe"; }),
     "..\\Café\\game.exe", true, ""},
    // The name (a description) comes first in the string data, and is skipped by its length in characters.
    {"NameBeforeRelativePath",
     link([](ShellLinkParts& s) { s.name = "Start the game 🎮, or not"; s.relativePath = ".\\game.exe"; }), ".\\game.exe", true,
     ""},
    {"NameBeforeRelativePathInAnsi",
     link([](ShellLinkParts& s) { s.ansiStrings = true; s.name = "Start the g\xE2me"; s.relativePath = ".\\game.exe"; }),
     ".\\game.exe", true, ""},
    {"Installer", link([](ShellLinkParts& s) { s.installer = true; s.ansiPath = "C:\\x.exe"; }), "", false,
     "an installer's shortcut"},
    {"LinkInfoSmallerThanItsHeader", link([](ShellLinkParts& s) { s.ansiPath = "C:\\x.exe"; s.linkInfoSize = 0x1B; }),
     "", false, "the shortcut is damaged"},
    {"ItemListOnly", link([](ShellLinkParts&) {}), "", false, "names no file"},
};

class ShellLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(ShellLinks, TargetFromTheLinkInfo) {
    const LinkCase& c = GetParam();
    const std::vector<unsigned char> file = shellLinkFile(c.parts);
    ASSERT_EQ(shortcutKind(file), ShortcutKind::ShellLink);

    const ShellLinkTarget target = readShellLink(file, fromLatin1);

    EXPECT_EQ(target.path, c.path);
    if (!c.path.empty()) {
        EXPECT_EQ(target.relative, c.relative);
    } else {
        EXPECT_NE(target.why.find(c.why), std::string::npos) << target.why;
    }
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, ShellLinks, testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Cut anywhere, or with any one length field made huge, a shortcut is read
// inside its bytes or refused; under the sanitizers an overrun fails here.
TEST(ShellLinks, EveryCutAndEveryLargeFieldStaysInsideTheFile) {
    ShellLinkParts parts;
    parts.ansiPath = "C:\\Games\\game.exe";
    parts.unicodePath = kGamePath;
    const std::vector<unsigned char> whole = shellLinkFile(parts);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::vector<unsigned char> cut(whole.begin(), whole.begin() + size);
        const ShellLinkTarget target = readShellLink(cut, fromLatin1);
        EXPECT_TRUE(target.path.empty() || target.path == kGamePath || target.path.size() < kGamePath.size())
            << "cut at " << size;
    }
    for (std::size_t at = 0x4C; at + 4 <= whole.size(); ++at) {
        std::vector<unsigned char> damaged = whole;
        for (int i = 0; i < 4; ++i) damaged[at + i] = 0xFF;
        readShellLink(damaged, fromLatin1);
    }
}

// As stores and launchers write them: with a byte-order mark or without, with
// \r\n or \n, a blank line or spaces first, the URL anywhere in the section.
TEST(InternetShortcuts, RecognisedByContentWithTheirUrl) {
    const std::pair<std::string, std::string> kFiles[] = {
        {"\xEF\xBB\xBF[InternetShortcut]\r\nIconIndex=0\r\nURL=steam://rungameid/123\r\n", "steam://rungameid/123"},
        {"[InternetShortcut]\nURL=steam://rungameid/123\n", "steam://rungameid/123"},
        {"\r\n[InternetShortcut]\r\nURL=com.epicgames.launcher://apps/x\r\n", "com.epicgames.launcher://apps/x"},
        {"\n\n \t[InternetShortcut]\nIDList=\nURL=uplay://launch/1/0", "uplay://launch/1/0"},
        {"\xEF\xBB\xBF\r\n[InternetShortcut]\r\nURL=steam://run/7\r\n", "steam://run/7"},
        {"[InternetShortcut]\r\n", ""},
        // As Windows' shell and Steam write them: a property section first,
        // and the URL read only from the shortcut's own section.
        {"[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,0\r\n[InternetShortcut]\r\nIDList=\r\n"
         "URL=steam://rungameid/123\r\nIconIndex=0\r\n",
         "steam://rungameid/123"},
        {"[Other]\nURL=elsewhere\n[internetshortcut]\nurl = steam://run/9\n", "steam://run/9"},
        // Followed by another section (a wide-text copy, a property section): still the shortcut's own URL.
        {"[InternetShortcut]\r\nURL=steam://rungameid/123\r\n[InternetShortcut.W]\r\nURL=steam://rungameid/9\r\n",
         "steam://rungameid/123"},
        {"[InternetShortcut]\r\nURL=steam://rungameid/123\r\n[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,0\r\n",
         "steam://rungameid/123"},
    };
    for (const auto& [text, url] : kFiles) {
        const std::vector<unsigned char> file(text.begin(), text.end());
        EXPECT_EQ(shortcutKind(file), ShortcutKind::InternetShortcut) << text;
        EXPECT_EQ(internetShortcutUrl(file), url) << text;
    }
    for (const std::string text : {"MZ", "[InternetShortcu", "x[InternetShortcut]", "[Internet Shortcut]\n",
                                   "[Other]\nURL=steam://run/9\n", "MZ\n[InternetShortcut]\n"}) {
        EXPECT_EQ(shortcutKind(std::vector<unsigned char>(text.begin(), text.end())), ShortcutKind::None) << text;
    }
}

using CheckRun = CheckerRun;

// A Wine prefix in the test's folder, as Wine makes one: drive C: its
// drive_c, drive Z: the root of the file system.
std::string makePrefix(const TempFolder& temp, const std::string& name = "prefix") {
    const std::string prefix = temp.make(name);
    temp.make(name + "/drive_c");
    temp.make(name + "/dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
    std::filesystem::create_directory_symlink("/", prefix + "/dosdevices/z:");
    // A drive whose disc is not in, or whose USB stick is not mounted.
    std::filesystem::create_directory_symlink("/media/menupatch-test-no-such-disc", prefix + "/dosdevices/e:");
    return prefix;
}

// The Windows name of a Unix path, as Wine gives it on drive Z:.
std::string onDriveZ(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
}

TEST(CheckerOnShortcuts, FollowsALinkToTheGameAndSaysSo) {
    TempFolder temp;
    const std::string prefix = makePrefix(temp);
    const std::string exe = temp.make("Игры 游戏 🎮") + "/игра.exe";
    writeFile(exe, gameExecutable(GameSetup{}));
    ShellLinkParts parts;
    parts.unicodePath = onDriveZ(exe);
    const std::string lnk = prefix + "/drive_c/Игра.lnk";
    writeFile(lnk, shellLinkFile(parts));

    const CheckRun text = check({lnk});
    const CheckRun json = check({"--json", lnk});

    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')), "Build A: the plug-in will apply.");
    EXPECT_NE(text.out.find("Shortcut     " + lnk + ", followed to:\nExecutable   " + exe), std::string::npos)
        << text.out;
    EXPECT_TRUE(holdsFact(json.out, fact("file", exe))) << json.out;
    EXPECT_TRUE(holdsFact(json.out, fact("shortcut", lnk))) << json.out;
}

// Windows paths as Wine finds them: through the drive links of the prefix that
// holds the shortcut (else WINEPREFIX), names in any case, relative ones from
// the shortcut's own folder; each part of a path decoded by its own encoding.
struct TargetCase {
    const char* name;
    ShellLinkParts parts;
    std::string shortcut;  // under the test's folder
    bool winePrefix;       // WINEPREFIX names the prefix
    std::string error;     // empty: the game is found
    bool homeWine = false;  // the prefix is ~/.wine
    bool fromItsFolder = false;  // named as ./NAME.lnk from the shortcut's own folder
};

void PrintTo(const TargetCase& c, std::ostream* out) { *out << c.name; }

const TargetCase kTargetCases[] = {
    {"DriveC_NamesInAnotherCase", link([](ShellLinkParts& s) { s.unicodePath = "C:\\GAMES\\my game\\GAME.EXE"; }),
     "prefix/drive_c/users/Public/Desktop/Game.lnk", false, ""},
    {"DotDotStaysOnTheDrive", link([](ShellLinkParts& s) { s.unicodePath = "c:\\..\\..\\Games\\My Game\\game.exe"; }),
     "prefix/drive_c/Game.lnk", false, ""},
    {"UnicodeBaseAnsiSuffix",
     link([](ShellLinkParts& s) { s.unicodePath = "C:\\Games\\"; s.ansiPath = "C:\\Games\\"; s.suffix = "Caf\xE9\\game.exe"; }),
     "prefix/drive_c/Game.lnk", false, ""},
    {"AnsiPathOnly", link([](ShellLinkParts& s) { s.ansiPath = "C:\\Games\\Caf\xE9\\game.exe"; }), "prefix/Game.lnk",
     false, ""},
    {"OutsideThePrefix_WinePrefix", link([](ShellLinkParts& s) { s.unicodePath = "C:\\Games\\My Game\\game.exe"; }),
     "links/Game.lnk", true, ""},
    {"OutsideThePrefix_HomeWine", link([](ShellLinkParts& s) { s.unicodePath = "C:\\Games\\My Game\\game.exe"; }),
     "links/Game.lnk", false, "", true},
    {"OutsideAnyPrefix", link([](ShellLinkParts& s) { s.unicodePath = "C:\\Games\\My Game\\game.exe"; }),
     "links/Game.lnk", false, "it names drive C: and no Wine prefix holds the shortcut"},
    {"DriveNotMapped", link([](ShellLinkParts& s) { s.unicodePath = "D:\\Games\\game.exe"; }), "prefix/drive_c/Game.lnk",
     false, "it names drive D:, which the Wine prefix"},
    {"Relative_FromTheShortcutsFolder", link([](ShellLinkParts& s) { s.relativePath = "..\\Games\\My Game\\game.exe"; }),
     "prefix/drive_c/links/Game.lnk", false, ""},
    {"Relative_Beside", link([](ShellLinkParts& s) { s.relativePath = ".\\GAME.exe"; }),
     "prefix/drive_c/Games/My Game/Game.lnk", false, ""},
    // Named as ./Game.lnk, its folder is still its folder for "..".
    {"Relative_NamedFromItsFolder", link([](ShellLinkParts& s) { s.relativePath = "..\\Games\\My Game\\game.exe"; }),
     "prefix/drive_c/links/Game.lnk", false, "", false, true},
    // ".." stops at the drive's root, as from an absolute path (above it: a decoy).
    {"Relative_DotDotStaysOnTheDrive",
     link([](ShellLinkParts& s) { s.relativePath = "..\\..\\..\\..\\..\\Games\\My Game\\game.exe"; }),
     "prefix/drive_c/users/Public/Desktop/Game.lnk", false, ""},
    // Windows reads the counted path as a string: it ends at a NUL.
    {"Relative_EndsAtANul",
     link([](ShellLinkParts& s) { s.relativePath = ".\\GAME.exe\0\\..\\..\\Games\\My Game\\x.exe"s; }),
     "prefix/drive_c/Games/My Game/Game.lnk", false, ""},
    // Paths as Windows makes them whole: a folder's trailing dot and the file's
    // trailing dots and spaces go; \\?\ and \\.\ before a drive.
    {"TrailingDotsAndSpaces", link([](ShellLinkParts& s) { s.unicodePath = "C:\\Games.\\My Game\\game.exe. . "; }),
     "prefix/drive_c/Game.lnk", false, ""},
    {"Verbatim", link([](ShellLinkParts& s) { s.unicodePath = "\\\\?\\C:\\Games\\My Game\\game.exe"; }),
     "prefix/drive_c/Game.lnk", false, ""},
    {"Device", link([](ShellLinkParts& s) { s.unicodePath = "\\\\.\\c:\\GAMES\\My Game\\..\\My Game\\game.exe"; }),
     "prefix/drive_c/Game.lnk", false, ""},
    {"NetworkPath", link([](ShellLinkParts& s) { s.networkShare = "\\\\server\\games"; s.suffix = "game.exe"; }),
     "prefix/drive_c/Game.lnk", false, "it names a network path (\\\\server\\games\\game.exe), which only Windows can reach"},
};

class CheckerOnShortcutTargets : public testing::TestWithParam<TargetCase> {};

TEST_P(CheckerOnShortcutTargets, FindsTheGameAsWineWould) {
    const TargetCase& c = GetParam();
    TempFolder temp;
    const std::string prefix = makePrefix(temp);
    // Decoys where a wrong resolution of "..\\Games\\My Game" would look: from the
    // working folder, and from a folder named as the shortcut.
    const std::string decoy = "not a game";
    const std::vector<unsigned char> text(decoy.begin(), decoy.end());
    writeFile(temp.make("Games/My Game") + "/game.exe", text);
    const std::string lnk = temp.path + "/" + c.shortcut;
    const std::string folder = std::filesystem::path(lnk).parent_path();
    std::filesystem::create_directories(folder + "/Games/My Game");
    writeFile(folder + "/Games/My Game/game.exe", text);
    writeFile(lnk, shellLinkFile(c.parts));
    writeFile(temp.make("prefix/drive_c/Games/My Game") + "/game.exe", gameExecutable(GameSetup{}));
    writeFile(temp.make("prefix/drive_c/Games/Café") + "/game.exe", gameExecutable(GameSetup{}));
    const std::string home = temp.make("home");
    if (c.homeWine) std::filesystem::create_directory_symlink(prefix, home + "/.wine");
    ScopedEnvironment environment({{"WINEPREFIX", c.winePrefix ? prefix : ""}, {"HOME", home}});
    const std::string before = std::filesystem::current_path();
    std::filesystem::current_path(temp.make("work"));

    if (c.fromItsFolder) std::filesystem::current_path(folder);
    const CheckRun run = check({c.fromItsFolder ? "./" + std::filesystem::path(lnk).filename().string() : lnk});
    std::filesystem::current_path(before);

    if (c.error.empty()) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Build A: the plug-in will apply.") << run.err;
    } else {
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(oneLine(run.err).find(lnk + ": " + c.error), std::string::npos) << run.err;
    }
}

// A drive whose folder is not there is named, with the folder it should be.
TEST(CheckerOnShortcuts, ADriveWhoseFolderIsMissingIsNamed) {
    TempFolder temp;
    const std::string prefix = makePrefix(temp);
    ShellLinkParts parts;
    parts.unicodePath = "E:\\Games\\game.exe";
    const std::string lnk = prefix + "/drive_c/Game.lnk";
    writeFile(lnk, shellLinkFile(parts));

    const CheckRun run = check({lnk});

    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(oneLine(run.err), "menupatch-check: " + lnk + ": it names drive E:, which the Wine prefix " + prefix +
                           " maps to /media/menupatch-test-no-such-disc, and that folder is not there (a disc or "
                           "drive not mounted?).\n");
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, CheckerOnShortcutTargets, testing::ValuesIn(kTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckerOnShortcuts, CannotTellWhereNoExecutableIsNamed) {
    TempFolder temp;
    const std::string links = makePrefix(temp) + "/drive_c";
    const std::string url = temp.path + "/Game.url";
    const std::string text = "[InternetShortcut]\nURL=com.epicgames.launcher://apps/123\n";
    writeFile(url, std::vector<unsigned char>(text.begin(), text.end()));
    ShellLinkParts toNothing;
    toNothing.unicodePath = onDriveZ(temp.path + "/gone.exe");
    writeFile(links + "/gone.lnk", shellLinkFile(toNothing));
    ShellLinkParts toLink;
    toLink.unicodePath = onDriveZ(links + "/gone.lnk");
    writeFile(links + "/twice.lnk", shellLinkFile(toLink));

    const CheckRun internet = check({url});
    const std::string written = "\r\n[InternetShortcut]\r\nURL=com.epicgames.launcher://apps/123\r\n";
    writeFile(url, std::vector<unsigned char>(written.begin(), written.end()));
    const CheckRun blankLineFirst = check({url});
    const CheckRun gone = check({links + "/gone.lnk"});
    const CheckRun twice = check({links + "/twice.lnk"});

    EXPECT_EQ(internet.status, 2);
    EXPECT_EQ(internet.out, "");
    EXPECT_NE(oneLine(internet.err).find(url + ": an internet shortcut (com.epicgames.launcher://apps/123), which starts the game "
                                      "through its store or launcher"),
              std::string::npos)
        << internet.err;
    EXPECT_NE(oneLine(internet.err).find("Browse local files"), std::string::npos);
    EXPECT_EQ(blankLineFirst.err, internet.err);
    EXPECT_EQ(gone.status, 2);
    EXPECT_EQ(oneLine(gone.err), "menupatch-check: " + links + "/gone.lnk -> " + temp.path + "/gone.exe: no such file.\n");
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(oneLine(twice.err).find("a shortcut to another shortcut"), std::string::npos) << twice.err;
}

// Steam's shortcuts name an app: Steam's own files, written here as Steam
// writes them, lead to its folder through its libraries (the game in the
// second one), in Steam's folders on Linux and in Flatpak's. An app that is
// not installed, and no Steam at all, are said, with what to do instead.
TEST(CheckerOnShortcuts, SteamsLeadThroughItsLibrariesToTheGame) {
    TempFolder temp;
    const std::string home = temp.make("home");
    const std::string steam = temp.make("home/.local/share/Steam");
    const std::string second = temp.make("Second Library");
    temp.make("home/.local/share/Steam/steamapps");
    temp.make("Second Library/steamapps/common/Space Game");
    const auto text = [](const std::string& path, const std::string& content) {
        writeFile(path, std::vector<unsigned char>(content.begin(), content.end()));
    };
    text(steam + "/steamapps/libraryfolders.vdf",
         "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam +
             "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"456\"\t\t\"100\"\n\t\t}\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
             second + "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"123\"\t\t\"200\"\n\t\t}\n\t}\n}\n");
    text(second + "/steamapps/appmanifest_123.acf",
         "\"AppState\"\n{\n\t\"appid\"\t\t\"123\"\n\t\"name\"\t\t\"Space Game\"\n\t\"installdir\"\t\t\"Space Game\"\n}\n");
    text(steam + "/steamapps/appmanifest_456.acf", "\"AppState\"\n{\n\t\"installdir\"\t\t\"Gone Game\"\n}\n");
    const std::string game = second + "/steamapps/common/Space Game/game.exe";
    writeFile(game, gameExecutable(GameSetup{}));
    // As Windows' shell and Steam write a desktop shortcut.
    const auto url = [&](const std::string& link) {
        const std::string path = temp.path + "/" + link.substr(link.rfind('/') + 1) + ".url";
        text(path, "[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,0\r\n[InternetShortcut]\r\nIDList=\r\nURL=" +
                       link + "\r\nIconIndex=0\r\n");
        return path;
    };
    const std::string spaceGame = url("steam://rungameid/123");
    // Steam's menu entry on Linux, and Flatpak Steam's.
    const auto desktop = [&](const std::string& name, const std::string& exec) {
        const std::string path = temp.path + "/" + name + ".desktop";
        text(path, "[Desktop Entry]\nName=Space Game\nComment=Play this game on Steam\nExec=" + exec +
                       "\nIcon=steam_icon_123\nTerminal=false\nType=Application\nCategories=Game;\n");
        return path;
    };
    const std::string menuEntry = desktop("Space Game", "steam steam://rungameid/123");
    const std::string flatpakEntry =
        desktop("Space Game (Flatpak)", "/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=/app/bin/steam "
                                        "com.valvesoftware.Steam steam://rungameid/123");
    const std::string goneGame = url("steam://run/456");
    const std::string unknown = url("steam://rungameid/789");

    CheckRun found;
    CheckRun json;
    CheckRun gone;
    CheckRun none;
    {
        const ScopedEnvironment env({{"HOME", home}});
        found = check({spaceGame});
        json = check({"--json", spaceGame});
        const CheckRun run = check({menuEntry});
        EXPECT_EQ(run.firstLine(), "Build A: the plug-in will apply.") << run.out << run.err;
        EXPECT_NE(unwrapped(run.out).find("Found        Steam's app 123, installed in " + second), std::string::npos)
            << run.out;
        // Flatpak's entry starts Flatpak's Steam, which is not here: native Steam's copy is not its game.
        const CheckRun flatpakRun = check({flatpakEntry});
        EXPECT_NE(oneLine(flatpakRun.err).find("Steam's folder was not found (" + home +
                                               "/.var/app/com.valvesoftware.Steam/.local/share/Steam)"),
                  std::string::npos)
            << flatpakRun.out << flatpakRun.err;
        gone = check({goneGame});
        none = check({unknown});
    }
    // Answered as the game it leads to, the way in under the verdict.
    EXPECT_EQ(found.firstLine(), "Build A: the plug-in will apply.") << found.out << found.err;
    EXPECT_EQ(found.status, 0);
    EXPECT_NE(unwrapped(found.out).find("Shortcut     " + spaceGame + ", followed to:\nFound        Steam's app 123, "
                                        "installed in " + second + "/steamapps/common/Space Game:\nExecutable   " + game +
                                        "\n"),
              std::string::npos)
        << found.out;
    EXPECT_TRUE(json.says(fact("steam_app", 123))) << json.out;
    EXPECT_TRUE(json.says(fact("found_in", second + "/steamapps/common/Space Game"))) << json.out;
    EXPECT_TRUE(json.says(fact("executable", game))) << json.out;
    EXPECT_EQ(gone.status, 2);
    EXPECT_NE(oneLine(gone.err).find("a Steam shortcut (steam://run/456), but app 456 is not installed (its folder, " +
                                     steam + "/steamapps/common/Gone Game, is not there) (Steam's libraries: " + steam +
                                     ", " + second + "). In Steam, open the game's folder (Manage, Browse local files)"),
              std::string::npos)
        << gone.err;
    EXPECT_NE(oneLine(none.err).find("no Steam library here holds app 789: it is not installed"), std::string::npos)
        << none.err;

    // Flatpak's Steam keeps its folder in the app's own home.
    const std::string flatpakHome = temp.make("flatpak-home");
    const std::string flatpak = temp.make("flatpak-home/.var/app/com.valvesoftware.Steam/.local/share/Steam");
    temp.make("flatpak-home/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Space Game");
    text(flatpak + "/steamapps/appmanifest_123.acf", "\"AppState\" { \"installdir\" \"Space Game\" }");
    writeFile(flatpak + "/steamapps/common/Space Game/game.exe", gameExecutable(GameSetup{}));
    CheckRun inFlatpak;
    CheckRun noSteam;
    {
        const ScopedEnvironment env({{"HOME", flatpakHome}});
        inFlatpak = check({spaceGame});
    }
    {
        const ScopedEnvironment env({{"HOME", temp.make("empty-home")}});
        noSteam = check({spaceGame});
    }
    EXPECT_NE(unwrapped(inFlatpak.out).find("Found        Steam's app 123, installed in " + flatpak), std::string::npos)
        << inFlatpak.out << inFlatpak.err;
    EXPECT_NE(oneLine(noSteam.err).find("a Steam shortcut (steam://rungameid/123), but Steam's folder was not found."),
              std::string::npos)
        << noSteam.err;
}

// A desktop entry's Exec line split as a desktop's launcher splits it: the
// file's string escapes (\s, \\), then double quotes, field codes dropped.
TEST(DesktopEntries, ExecWordsAsLaunchersSplitThem) {
    const std::pair<std::string, std::vector<std::string>> kCases[] = {
        {"steam steam://rungameid/123", {"steam", "steam://rungameid/123"}},
        {"/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=/app/bin/steam com.valvesoftware.Steam "
         "steam://rungameid/123",
         {"/usr/bin/flatpak", "run", "--branch=stable", "--arch=x86_64", "--command=/app/bin/steam",
          "com.valvesoftware.Steam", "steam://rungameid/123"}},
        // As Wine's menu builder writes one: four backslashes in the file are one in the word.
        {"env WINEPREFIX=\"/home/p/.wine\" wine C:\\\\\\\\windows\\\\\\\\command\\\\\\\\start.exe /Unix "
         "/home/p/.wine/dosdevices/c:/users/Public/Desktop/Space\\\\ Game.lnk",
         {"env", "WINEPREFIX=/home/p/.wine", "wine", "C:\\windows\\command\\start.exe", "/Unix",
          "/home/p/.wine/dosdevices/c:/users/Public/Desktop/Space Game.lnk"}},
        {"wine \"C:\\\\\\\\Program Files\\\\\\\\Game\\\\\\\\game.exe\" %f", {"wine", "C:\\Program Files\\Game\\game.exe"}},
        {"sh -c \"echo \\\\\"a \\\\$b\\\\\" 100%%\"", {"sh", "-c", "echo \"a $b\" 100%"}},
        {"  spaced   out  ", {"spaced", "out"}},
        {"", {}},
    };
    for (const auto& [exec, words] : kCases) EXPECT_EQ(execWords(exec), words) << exec;
}

// Desktop entries lead to the game: Wine's menu builder's (start.exe /Unix
// and the game's own Windows shortcut in the prefix, followed too), and one
// that names the game by its Windows path through the prefix it sets (Steam's
// are held with Steam's shortcuts, above). One that starts another program
// says so.
TEST(DesktopEntries, WinesLeadToTheGame) {
    TempFolder temp;
    const std::string prefix = makePrefix(temp);
    const std::string exe = temp.make("prefix/drive_c/Games/Space Game") + "/game.exe";
    writeFile(exe, gameExecutable(GameSetup{}));
    ShellLinkParts parts;
    parts.unicodePath = "C:\\Games\\Space Game\\game.exe";
    const std::string lnk = temp.make("prefix/drive_c/users/Public/Desktop") + "/Space Game.lnk";
    writeFile(lnk, shellLinkFile(parts));
    const auto entry = [&](const std::string& name, const std::string& exec) {
        const std::string path = temp.path + "/" + name + ".desktop";
        const std::string text = "#!/usr/bin/env xdg-open\n[Desktop Entry]\nName=Space Game\nExec=" + exec +
                                 "\nType=Application\nStartupNotify=true\nIcon=1A2B_game.0\n";
        writeFile(path, std::vector<unsigned char>(text.begin(), text.end()));
        return path;
    };
    std::string escapedLink = lnk;
    for (std::size_t at = 0; (at = escapedLink.find(' ', at)) != std::string::npos; at += 3) {
        escapedLink.replace(at, 1, "\\\\ ");
    }
    const std::string menu = entry("menu", "env WINEPREFIX=\"" + prefix + "\" wine C:\\\\\\\\windows\\\\\\\\command\\\\\\\\"
                                           "start.exe /Unix " + escapedLink);
    const std::string direct =
        entry("direct", "env WINEPREFIX=\"" + prefix + "\" wine \"C:\\\\\\\\Games\\\\\\\\Space Game\\\\\\\\game.exe\"");
    const std::string browser = entry("browser", "firefox %u");

    const CheckRun fromMenu = check({menu});
    const CheckRun fromDirect = check({direct});
    const CheckRun fromBrowser = check({browser});

    EXPECT_EQ(fromMenu.firstLine(), "Build A: the plug-in will apply.") << fromMenu.out << fromMenu.err;
    EXPECT_TRUE(fromMenu.says("Shortcut\n" + menu + " -> " + lnk + ",\n")) << fromMenu.out;
    EXPECT_EQ(fromDirect.firstLine(), "Build A: the plug-in will apply.") << fromDirect.out << fromDirect.err;
    EXPECT_TRUE(fromDirect.says("Executable   " + prefix + "/drive_c/Games/Space Game/game.exe\n")) << fromDirect.out;
    EXPECT_EQ(fromBrowser.status, 2);
    EXPECT_NE(oneLine(fromBrowser.err).find("a desktop entry that starts firefox, not a Windows program under Wine "
                                            "nor a game in Steam"),
              std::string::npos)
        << fromBrowser.err;
}

// What a desktop entry starts, as players, Wine's menu builder, Steam and
// other launchers write them: the game's path in the form the line names it,
// the Steam it starts, or another launcher's name for the game.
struct EntryCase {
    std::string exec;
    std::string path;  // the entry's Path= line; empty: none
    DesktopLaunch launch;
};

DesktopLaunch launching(const std::function<void(DesktopLaunch&)>& set) {
    DesktopLaunch launch;
    set(launch);
    return launch;
}

TEST(DesktopEntries, LeadToTheGameAsTheirLauncherStartsIt) {
    const EntryCase kCases[] = {
        {"wine start /unix \"/home/p/Games/Space Game/game.exe\"", "",
         launching([](DesktopLaunch& l) { l.unixPath = "/home/p/Games/Space Game/game.exe"; })},
        {"wine start.exe /Unix /home/p/game.exe", "", launching([](DesktopLaunch& l) { l.unixPath = "/home/p/game.exe"; })},
        {"env WINEPREFIX=/home/p/pfx wine start /wait /d \"C:\\\\\\\\Games\" \"C:\\\\\\\\Games\\\\\\\\game.exe\"", "",
         launching([](DesktopLaunch& l) {
             l.windowsPath = "C:\\Games\\game.exe";
             l.winePrefix = "/home/p/pfx";
         })},
        {"wine game.exe", "/home/p/Games/Space Game",
         launching([](DesktopLaunch& l) { l.unixPath = "/home/p/Games/Space Game/game.exe"; })},
        {"wine64 ./bin/game.exe", "/home/p/Games/",
         launching([](DesktopLaunch& l) { l.unixPath = "/home/p/Games/./bin/game.exe"; })},
        {"wine game.exe", "", launching([](DesktopLaunch& l) { l.why = "starts game.exe with no folder named"; })},
        {"env WINEPREFIX=/home/p/pfx GAMEID=umu-0 PROTONPATH=GE-Proton umu-run /home/p/Games/game.exe", "",
         launching([](DesktopLaunch& l) {
             l.unixPath = "/home/p/Games/game.exe";
             l.winePrefix = "/home/p/pfx";
         })},
        {"WINEPREFIX=/home/p/pfx wine C:\\\\\\\\Games\\\\\\\\game.exe", "", launching([](DesktopLaunch& l) {
             l.windowsPath = "C:\\Games\\game.exe";
             l.winePrefix = "/home/p/pfx";
         })},
        {"wine start", "", launching([](DesktopLaunch& l) { l.why = "starts Wine with no program"; })},
        {"steam steam://rungameid/123", "", launching([](DesktopLaunch& l) {
             l.steamUrl = "steam://rungameid/123";
             l.steam = SteamStarter::Native;
         })},
        {"flatpak run com.valvesoftware.Steam steam://rungameid/123", "", launching([](DesktopLaunch& l) {
             l.steamUrl = "steam://rungameid/123";
             l.steam = SteamStarter::Flatpak;
         })},
        {"/snap/bin/steam steam://rungameid/123", "", launching([](DesktopLaunch& l) {
             l.steamUrl = "steam://rungameid/123";
             l.steam = SteamStarter::Snap;
         })},
        {"lutris lutris:rungameid/7", "", launching([](DesktopLaunch& l) {
             l.launcher.launcher = Launcher::Lutris;
             l.launcher.id = "7";
         })},
        {"flatpak run net.lutris.Lutris lutris:rungame/space-game", "", launching([](DesktopLaunch& l) {
             l.launcher.launcher = Launcher::Lutris;
             l.launcher.id = "space-game";
             l.launcher.bySlug = true;
             l.launcher.flatpak = true;
         })},
        {"bottles-cli run -p \"Space Game\" -b \"My Bottle\"", "", launching([](DesktopLaunch& l) {
             l.launcher.launcher = Launcher::Bottles;
             l.launcher.id = "Space Game";
             l.launcher.bottle = "My Bottle";
         })},
        {"flatpak run --command=bottles-cli com.usebottles.bottles run --bottle=Games --program=Space", "",
         launching([](DesktopLaunch& l) {
             l.launcher.launcher = Launcher::Bottles;
             l.launcher.id = "Space";
             l.launcher.bottle = "Games";
             l.launcher.flatpak = true;
         })},
        // A % in a desktop entry is written %%.
        {"xdg-open heroic://launch?appName=Space%%20Game&runner=legendary", "", launching([](DesktopLaunch& l) {
             l.launcher.launcher = Launcher::Heroic;
             l.launcher.id = "Space Game";
             l.launcher.runner = "legendary";
         })},
        {"xdg-open heroic://launch/gog/1234567", "", launching([](DesktopLaunch& l) {
             l.launcher.launcher = Launcher::Heroic;
             l.launcher.id = "1234567";
             l.launcher.runner = "gog";
         })},
        {"firefox %u", "", launching([](DesktopLaunch& l) { l.why = "starts firefox, not a Windows program"; })},
    };
    for (const EntryCase& c : kCases) {
        SCOPED_TRACE(c.exec);
        const std::string text = "[Desktop Entry]\nName=Space Game\nExec=" + c.exec + "\n" +
                                 (c.path.empty() ? "" : "Path=" + c.path + "\n") + "Type=Application\n";
        const DesktopLaunch got = readDesktopEntry(std::vector<unsigned char>(text.begin(), text.end()));
        const DesktopLaunch& want = c.launch;
        EXPECT_EQ(got.unixPath, want.unixPath);
        EXPECT_EQ(got.windowsPath, want.windowsPath);
        EXPECT_EQ(got.winePrefix, want.winePrefix);
        EXPECT_EQ(got.steamUrl, want.steamUrl);
        EXPECT_EQ(got.steam, want.steam);
        EXPECT_EQ(got.launcher.launcher, want.launcher.launcher);
        EXPECT_EQ(got.launcher.id, want.launcher.id);
        EXPECT_EQ(got.launcher.bottle, want.launcher.bottle);
        EXPECT_EQ(got.launcher.bySlug, want.launcher.bySlug);
        EXPECT_EQ(got.launcher.flatpak, want.launcher.flatpak);
        EXPECT_EQ(got.launcher.runner, want.launcher.runner);
        EXPECT_EQ(got.why.empty(), want.why.empty()) << got.why;
        EXPECT_NE(got.why.find(want.why), std::string::npos) << got.why;
    }
}

// Hand-written entries, and a path typed, reach the game on disk, whatever the case its name has there.
TEST(DesktopEntries, HandWrittenOnesFindTheGameAsWineDoes) {
    TempFolder temp;
    const std::string folder = temp.make("Games/Space Game");
    writeFile(folder + "/GAME.EXE", gameExecutable(GameSetup{}));
    const auto entry = [&](const std::string& name, const std::string& lines) {
        const std::string path = temp.path + "/" + name + ".desktop";
        const std::string text = "[Desktop Entry]\nName=Space Game\n" + lines + "Type=Application\n";
        writeFile(path, std::vector<unsigned char>(text.begin(), text.end()));
        return path;
    };
    for (const std::string& shortcut :
         {entry("start", "Exec=wine start /unix \"" + folder + "/game.exe\"\n"),
          entry("path", "Exec=wine game.exe\nPath=" + folder + "\n"),
          entry("umu", "Exec=env GAMEID=0 umu-run \"" + temp.path + "/games/space game/Game.exe\"\n"),
          // The path itself, typed as Steam's folder or a command line names it.
          temp.path + "/games/space game/game.exe"}) {
        const CheckRun run = check({shortcut});
        EXPECT_EQ(run.firstLine(), "Build A: the plug-in will apply.") << run.out << run.err;
        EXPECT_TRUE(run.says("Executable   " + folder + "/GAME.EXE\n")) << run.out;
    }
}

}  // namespace
