// Steam's shortcuts lead to the copy of the game that Steam starts: through
// the library list's record of which library holds each app, in the folders of
// the Steam the shortcut starts; a game added to Steam from elsewhere through
// Steam's own list of them. Steam's files are written here as Steam writes them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "checker/read/binary_key_values.h"
#include "checker/read/steam_library.h"
#include "substitute_host/game_executable.h"
#include "tests/support/checker_run.h"
#include "tests/support/report_text.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/steam_files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(SteamLinks, NameAnAppOrAGameAddedFromElsewhere) {
    const std::pair<std::string, std::uint64_t> kCases[] = {
        {"steam://rungameid/123", 123},
        {"steam://run/123", 123},
        {"STEAM://RunGameId/123/", 123},
        {"steam://rungameid/4294967295", 4294967295u},
        // A game added from elsewhere: its id is above 32 bits, never an app of a smaller number.
        {"steam://rungameid/14565241154636349440", 14565241154636349440u},
        {"steam://rungameid/4294967296", 4294967296u},
        {"steam://run/14565241154636349440", 0},
        // Past 64 bits, and not a number: none.
        {"steam://rungameid/18446744073709551616", 0},
        {"steam://rungameid/99999999999999999999999", 0},
        {"steam://rungameid/12x", 0},
        {"steam://rungameid/", 0},
        {"steam://open/games", 0},
        {"https://example.invalid/", 0},
    };
    for (const auto& [url, id] : kCases) EXPECT_EQ(steamGameIdOf(url), id) << url;
    EXPECT_FALSE(isAddedToSteam(4294967295u));
    EXPECT_TRUE(isAddedToSteam(4294967296u));
}

// Steam's public rule: the CRC-32 of the executable's text (quotes and all)
// and the name, its top bit set, then 0x02000000 (values from zlib's crc32).
TEST(SteamLinks, AddedGamesIdByItsExecutableAndName) {
    EXPECT_EQ(addedGameId("\"/home/p/Games/Space Game/game.exe\"", "Space Game"), 14565241154636349440u);
    EXPECT_EQ(addedGameId("\"C:\\Games\\game.exe\"", "Game"), 16350047434765762560u);
}

struct BinaryCase {
    const char* name;
    std::vector<unsigned char> bytes;
    bool read;
    std::string key;    // a key of the first block, where it is read
    std::string value;  // its value
};

std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(BinaryKeyValues, ReadAsSteamWritesThemAndStayInsideTheFile) {
    using namespace std::string_literals;
    const BinaryCase kCases[] = {
        {"String", bytesOf("\x00s\x00\x01k\x00v\x00\x08\x08"s), true, "k", "v"},
        {"Int32Signed", bytesOf("\x00s\x00\x02k\x00\xFF\xFF\xFF\xFF\x08\x08"s), true, "k", "-1"},
        {"Uint64", bytesOf("\x00s\x00\x07k\x00\x01\x00\x00\x00\x01\x00\x00\x00\x08\x08"s), true, "k", "4294967297"},
        {"WideString", bytesOf("\x00s\x00\x05k\x00\x41\x00\x16\x04\x00\x00\x08\x08"s), true, "k", "AЖ"},
        {"NoFinalEnd", bytesOf("\x00s\x00\x01k\x00v\x00\x08"s), true, "k", "v"},
        {"StringCutOff", bytesOf("\x00s\x00\x01k\x00v"s), false, "", ""},
        {"NameCutOff", bytesOf("\x00s\x00\x01k"s), false, "", ""},
        {"NumberCutOff", bytesOf("\x00s\x00\x02k\x00\x01\x02"s), false, "", ""},
        {"BlockNotClosed", bytesOf("\x00s\x00\x01k\x00v\x00"s), false, "", ""},
        {"UnknownType", bytesOf("\x00s\x00\x09k\x00\x08\x08"s), false, "", ""},
        {"Empty", {}, true, "", ""},
    };
    for (const BinaryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<KeyValue> keys;
        std::string why;
        EXPECT_EQ(readBinaryKeyValues(c.bytes, &keys, &why), c.read) << why;
        if (!c.read || c.key.empty()) continue;
        ASSERT_EQ(keys.size(), 1u);
        ASSERT_TRUE(keys[0].isBlock);
        const KeyValue* key = keyNamed(keys[0].block, c.key);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->value, c.value);
    }
    // Nested past the reader's depth: refused, not followed.
    std::vector<unsigned char> deep;
    for (std::size_t i = 0; i <= kKeyValuesDepth + 1; ++i) deep.insert(deep.end(), {0x00, 'k', 0x00});
    std::vector<KeyValue> keys;
    std::string why;
    EXPECT_FALSE(readBinaryKeyValues(deep, &keys, &why));
    EXPECT_NE(why.find("deeper"), std::string::npos) << why;
    // Steam's list as it writes it: every entry's keys.
    AddedGame game{"\"/g/game.exe\"", "\"/g/\"", "Space Game", true, 0x9ABCDEF0u};
    ASSERT_TRUE(readBinaryKeyValues(shortcutsVdf({game, game}), &keys, &why)) << why;
    const KeyValue* list = keyNamed(keys, "shortcuts");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->block.size(), 2u);
    EXPECT_EQ(keyNamed(list->block[1].block, "exe")->value, "\"/g/game.exe\"");
    EXPECT_EQ(keyNamed(list->block[1].block, "appid")->value, std::to_string(static_cast<std::int32_t>(0x9ABCDEF0u)));
}

// A home with Steam's files laid out in it, and the shortcut a player holds.
struct Home {
    const TempFolder& temp;
    std::string path;

    std::string native() const { return path + "/.local/share/Steam"; }
    std::string flatpak() const { return path + "/.var/app/com.valvesoftware.Steam/.local/share/Steam"; }
    std::string snap() const { return path + "/snap/steam/common/.local/share/Steam"; }
    std::string second() const { return path + "/Second Library"; }

    // A copy of app 123 in a library: its manifest, and the game in its folder.
    void copy(const std::string& library, std::uint64_t lastUpdated = 0, const std::string& folder = "Space Game",
              const std::string& exe = "game.exe", const std::string& steamapps = "steamapps") const {
        writeText(library + "/" + steamapps + "/appmanifest_123.acf", appManifest(123, "Space Game", lastUpdated));
        game(library + "/" + steamapps + "/common/" + folder + "/" + exe);
    }
    void game(const std::string& path) const {
        fs::create_directories(fs::path(path).parent_path());
        writeFile(path, gameExecutable(GameSetup{}));
    }
    std::string url(const std::string& link) const {
        const std::string file = temp.path + "/Space Game.url";
        writeText(file, "[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,0\r\n[InternetShortcut]\r\nIDList=\r\n"
                        "URL=" + link + "\r\nIconIndex=0\r\n");
        return file;
    }
    std::string entry(const std::string& exec) const {
        const std::string file = temp.path + "/Space Game.desktop";
        writeText(file, "[Desktop Entry]\nName=Space Game\nComment=Play this game on Steam\nExec=" + exec +
                            "\nIcon=steam_icon_123\nTerminal=false\nType=Application\nCategories=Game;\n");
        return file;
    }
};

struct Layout {
    const char* name;
    std::function<std::string(const Home&)> lay;  // lays the files out; the shortcut's path
    int status;
    std::vector<std::string> says;  // in the answer, its lines joined; {home} is the home's path
    std::string notSays;
    std::string jsonCheck;  // "check" of the --json answer
};

void PrintTo(const Layout& c, std::ostream* out) { *out << c.name; }

const std::uint64_t kAddedId = addedGameLinkId(0x9ABCDEF0u);

const Layout kLayouts[] = {
    // A copy left behind in Steam's own folder (and updated later) beside the
    // one Steam's record names: the recorded one answers, the other is named.
    {"RecordedCopyOverAStaleOne",
     [](const Home& h) {
         writeText(h.native() + "/steamapps/libraryfolders.vdf",
                   libraryFolders({{h.native(), {}}, {h.second(), {123}}}));
         h.copy(h.native(), 1700000900);
         h.copy(h.second(), 1700000000);
         return h.url("steam://rungameid/123");
     },
     0,
     {"Build A: the plug-in will apply.",
      "Found Steam's app 123, installed in {home}/Second Library/steamapps/common/Space Game:",
      "Other copy {home}/.local/share/Steam/steamapps/common/Space Game, in a library Steam does not start the game "
      "from"},
     "",
     "fit"},
    // Steam before 2021 records no apps: two copies are both named, the newer first.
    {"NoRecordAndTwoCopies",
     [](const Home& h) {
         writeText(h.native() + "/steamapps/libraryfolders.vdf", oldLibraryFolders({h.second()}));
         h.copy(h.native(), 1600000000);
         h.copy(h.second(), 1700000000);
         return h.url("steam://rungameid/123");
     },
     2,
     {"Cannot tell which copy this Steam shortcut starts: Steam has app 123 in 2 libraries, and Steam's record does "
      "not say which of them it starts.",
      "Copy {home}/Second Library/steamapps/common/Space Game In it game.exe: build A Copy "
      "{home}/.local/share/Steam/steamapps/common/Space Game In it game.exe: build A"},
     "",
     "steam_copies"},
    // Before 2021: a game in the second library of the old list is found there.
    {"OldListsSecondLibrary",
     [](const Home& h) {
         writeText(h.native() + "/steamapps/libraryfolders.vdf", oldLibraryFolders({h.second()}));
         h.copy(h.second());
         return h.url("steam://rungameid/123");
     },
     0,
     {"Found Steam's app 123, installed in {home}/Second Library/steamapps/common/Space Game:"},
     "",
     "fit"},
    // Flatpak's entry starts Flatpak's Steam, whatever the system's Steam holds.
    {"FlatpaksEntryBesideTheSystemsSteam",
     [](const Home& h) {
         writeText(h.native() + "/steamapps/libraryfolders.vdf", libraryFolders({{h.native(), {123}}}));
         h.copy(h.native());
         writeText(h.flatpak() + "/steamapps/libraryfolders.vdf", libraryFolders({{h.flatpak(), {123}}}));
         h.copy(h.flatpak());
         return h.entry("/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=/app/bin/steam "
                        "com.valvesoftware.Steam steam://rungameid/123");
     },
     0,
     {"installed in {home}/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Space Game:"},
     "Other copy",
     "fit"},
    {"TheSystemsEntryBesideFlatpaksSteam",
     [](const Home& h) {
         writeText(h.native() + "/steamapps/libraryfolders.vdf", libraryFolders({{h.native(), {123}}}));
         h.copy(h.native());
         writeText(h.flatpak() + "/steamapps/libraryfolders.vdf", libraryFolders({{h.flatpak(), {123}}}));
         h.copy(h.flatpak());
         return h.entry("steam steam://rungameid/123");
     },
     0,
     {"installed in {home}/.local/share/Steam/steamapps/common/Space Game:"},
     "Other copy",
     "fit"},
    {"SnapsEntry",
     [](const Home& h) {
         writeText(h.snap() + "/steamapps/libraryfolders.vdf", libraryFolders({{h.snap(), {123}}}));
         h.copy(h.snap());
         return h.entry("/snap/bin/steam steam://rungameid/123");
     },
     0,
     {"installed in {home}/snap/steam/common/.local/share/Steam/steamapps/common/Space Game:"},
     "",
     "fit"},
    // An internet shortcut names no Steam: where two hold the app, both are named.
    {"InternetShortcutWithTwoSteams",
     [](const Home& h) {
         writeText(h.native() + "/steamapps/libraryfolders.vdf", libraryFolders({{h.native(), {123}}}));
         h.copy(h.native());
         writeText(h.flatpak() + "/steamapps/libraryfolders.vdf", libraryFolders({{h.flatpak(), {123}}}));
         h.copy(h.flatpak());
         return h.url("steam://rungameid/123");
     },
     2,
     {"Steam has app 123 in 2 libraries",
      "Recorded {home}/.local/share/Steam/steamapps/common/Space Game",
      "Recorded {home}/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Space Game"},
     "",
     "steam_copies"},
    // The library Steam records the app in is on a disk not mounted: said so, never "not installed".
    {"RecordedLibraryNotThere",
     [](const Home& h) {
         writeText(h.native() + "/steamapps/libraryfolders.vdf",
                   libraryFolders({{h.native(), {}}, {h.path + "/Games Disk", {123}}}));
         return h.url("steam://rungameid/123");
     },
     2,
     {"Steam's library list puts app 123 in {home}/Games Disk, which Steam lists, but which is not there: is its "
      "disk mounted?",
      "listed by Steam, but not there: {home}/Games Disk"},
     "not installed",
     "cannot_tell"},
    {"RecordedLibraryNotThereAndACopyElsewhere",
     [](const Home& h) {
         writeText(h.native() + "/steamapps/libraryfolders.vdf",
                   libraryFolders({{h.native(), {}}, {h.path + "/Games Disk", {123}}}));
         h.copy(h.native());
         return h.url("steam://rungameid/123");
     },
     2,
     {"Cannot tell which copy this Steam shortcut starts: Steam has app 123 in 1 library, and Steam's record puts "
      "it in {home}/Games Disk, which Steam lists, but which is not there (is its disk mounted?).",
      "Copy {home}/.local/share/Steam/steamapps/common/Space Game"},
     "",
     "steam_copies"},
    // A record that names the app in a library that is there and in one that
    // is not: which copy Steam starts is not known.
    {"RecordedInALibraryThereAndOneNot",
     [](const Home& h) {
         writeText(h.native() + "/steamapps/libraryfolders.vdf",
                   libraryFolders({{h.native(), {123}}, {h.path + "/Games Disk", {123}}}));
         h.copy(h.native());
         return h.url("steam://rungameid/123");
     },
     2,
     {"Cannot tell which copy this Steam shortcut starts", "is its disk mounted?"},
     "",
     "steam_copies"},
    // The record names a library that holds no copy; one stands in another.
    {"RecordedLibraryHoldsNoCopy",
     [](const Home& h) {
         writeText(h.native() + "/steamapps/libraryfolders.vdf", libraryFolders({{h.native(), {}}, {h.second(), {123}}}));
         fs::create_directories(h.second() + "/steamapps");
         h.copy(h.native());
         return h.url("steam://rungameid/123");
     },
     2,
     {"Steam's record puts it in {home}/Second Library, which holds no copy of it.",
      "Copy {home}/.local/share/Steam/steamapps/common/Space Game"},
     "",
     "steam_copies"},
    // Named as Windows and Wine find them, whatever the case on a case-sensitive disk.
    {"NamesInAnotherCase",
     [](const Home& h) {
         writeText(h.native() + "/steamapps/libraryfolders.vdf", libraryFolders({{h.native(), {}}, {h.second(), {123}}}));
         h.copy(h.second(), 0, "space game", "GAME.EXE", "SteamApps");
         return h.url("steam://rungameid/123");
     },
     0,
     {"installed in {home}/Second Library/SteamApps/common/space game: Executable {home}/Second "
      "Library/SteamApps/common/space game/GAME.EXE"},
     "",
     "fit"},
    // One Steam reached by three names (links to ~/.local/share/Steam): each
    // library looked in and listed once, told apart by the folder, not its name.
    {"OneSteamByThreeNames",
     [](const Home& h) {
         writeText(h.native() + "/steamapps/libraryfolders.vdf", libraryFolders({{h.native(), {}}, {h.second(), {}}}));
         fs::create_directories(h.second() + "/steamapps");
         fs::create_directories(h.path + "/.steam");
         fs::create_directory_symlink(h.native(), h.path + "/.steam/steam");
         fs::create_directory_symlink(h.native(), h.path + "/.steam/root");
         return h.url("steam://rungameid/123");
     },
     2,
     {"no Steam library here holds app 123: it is not installed (Steam's libraries: {home}/.steam/steam, "
      "{home}/Second Library)."},
     "",
     "cannot_tell"},
    // Games added to Steam from elsewhere: Steam's list names the executable,
    // by the id it stores, or by its public rule.
    {"AddedGameByItsStoredId",
     [](const Home& h) {
         const std::string exe = h.path + "/Games/Space Game/game.exe";
         h.game(exe);
         writeText(h.native() + "/steamapps/libraryfolders.vdf", libraryFolders({{h.native(), {}}}));
         const std::vector<unsigned char> list =
             shortcutsVdf({{"\"/elsewhere/other.exe\"", "\"/elsewhere/\"", "Other", true, 7},
                           {"\"" + exe + "\"", "\"" + h.path + "/Games/Space Game/\"", "Space Game", true, 0x9ABCDEF0u}});
         writeText(h.native() + "/userdata/12345/config/shortcuts.vdf", std::string(list.begin(), list.end()));
         return h.entry("steam steam://rungameid/" + std::to_string(kAddedId));
     },
     0,
     {"Build A: the plug-in will apply.", "Executable {home}/Games/Space Game/game.exe"},
     "",
     "fit"},
    {"AddedGameByItsExecutableAndName",
     [](const Home& h) {
         const std::string exe = h.path + "/Games/Space Game/GAME.EXE";
         h.game(exe);
         const std::string stored = "\"" + h.path + "/Games/Space Game/game.exe\"";
         const std::vector<unsigned char> list = shortcutsVdf({{stored, "", "Space Game", false, 0}});
         writeText(h.native() + "/userdata/12345/config/shortcuts.vdf", std::string(list.begin(), list.end()));
         return h.url("steam://rungameid/" + std::to_string(addedGameId(stored, "Space Game")));
     },
     0,
     {"Build A: the plug-in will apply.", "Executable {home}/Games/Space Game/GAME.EXE"},
     "",
     "fit"},
    // An added game's id is never read as an app of Steam's of a smaller number
    // (its upper half, or its lower 0x02000000), though both are installed.
    {"AddedGameWithNoSteam",
     [](const Home& h) { return h.url("steam://rungameid/" + std::to_string(kAddedId)); },
     2,
     {"a Steam shortcut (steam://rungameid/" + std::to_string(kAddedId) + ") to a game added to Steam from elsewhere, "
      "but Steam's folder was not found. Start the game from Steam"},
     "",
     "cannot_tell"},
    {"AddedGameIsNoSteamApp",
     [](const Home& h) {
         writeText(h.native() + "/steamapps/libraryfolders.vdf", libraryFolders({{h.native(), {123, 0x02000000u}}}));
         h.copy(h.native());
         writeText(h.native() + "/steamapps/appmanifest_33554432.acf", appManifest(0x02000000u, "Space Game"));
         const std::vector<unsigned char> list = shortcutsVdf({{"\"/elsewhere/other.exe\"", "", "Other", true, 7}});
         writeText(h.native() + "/userdata/12345/config/shortcuts.vdf", std::string(list.begin(), list.end()));
         return h.url("steam://rungameid/" + std::to_string(addedGameLinkId(123)));
     },
     2,
     {"a game added to Steam from elsewhere, but no list of such games here names it. Start the game from Steam"},
     "app 123",
     "cannot_tell"},
};

class SteamLayouts : public testing::TestWithParam<Layout> {};

TEST_P(SteamLayouts, LeadToTheCopySteamStartsOrNameEveryCopy) {
    const Layout& c = GetParam();
    TempFolder temp;
    const Home home{temp, temp.make("home")};
    const std::string shortcut = c.lay(home);
    CheckerRun text;
    CheckerRun json;
    {
        const ScopedEnvironment env({{"HOME", home.path}});
        text = check({shortcut});
        json = check({"--json", shortcut});
    }
    const std::string said = squeezed(text.out + text.err);
    EXPECT_EQ(text.status, c.status) << said;
    EXPECT_EQ(json.status, c.status);
    for (const std::string& words : c.says) EXPECT_NE(said.find(squeezed(withHome(words, home.path))), std::string::npos) << words << "\n" << said;
    if (!c.notSays.empty()) {
        EXPECT_EQ(said.find(c.notSays), std::string::npos) << said;
    }
    EXPECT_TRUE(json.says(fact("check", c.jsonCheck))) << json.out;
}

INSTANTIATE_TEST_SUITE_P(Steam, SteamLayouts, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
