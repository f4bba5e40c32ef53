// Other launchers' desktop entries lead to the game through the launcher's own
// files, written here as Lutris, Bottles and Heroic write them (no launcher is
// installed): Lutris's games database and the game's config, a bottle's
// bottle.yml, Heroic's lists of installed games. Where they cannot be read, the
// launcher is named with the way that works.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "checker/read/launcher_config.h"
#include "substitute_host/game_executable.h"
#include "tests/support/checker_run.h"
#include "tests/support/report_text.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/steam_files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Lutris's games table as Lutris makes it (the columns the tests use, and more).
void lutrisDatabase(const std::string& path, const std::string& slug, long long id, const std::string& configpath,
                    const std::string& directory) {
    // Creates the parent folders first, so that sqlite3_open can create the database file where
    // the checker will look for it.
    fs::create_directories(fs::path(path).parent_path());
    sqlite3* db = nullptr;
    // An ASSERT in this void helper returns only from the helper on failure, so the calling test
    // goes on without the database.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // sqlite3_exec runs these statements in turn. Row 3 (slug other, configpath other-1) is always
    // present as a decoy, so a lookup must pick the right row by id or slug. The id passed in must
    // not be 3, or the second INSERT breaks the primary key. Slug, configpath and directory are
    // pasted into quoted SQL, so they must hold no single quote.
    const std::string sql =
        "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, sortname TEXT, slug TEXT, installer_slug TEXT, "
        "parent_slug TEXT, platform TEXT, runner TEXT, executable TEXT, directory TEXT, updated DATETIME, "
        "lastplayed INTEGER, installed INTEGER, installed_at INTEGER, year INTEGER, configpath TEXT, has_custom_banner "
        "INTEGER, has_custom_icon INTEGER, has_custom_coverart_big INTEGER, playtime REAL, service TEXT, service_id "
        "TEXT, discord_id TEXT);"
        "INSERT INTO games (id, name, slug, runner, platform, directory, installed, configpath) VALUES (3, 'Other', "
        "'other', 'linux', 'Linux', '/elsewhere', 1, 'other-1');"
        "INSERT INTO games (id, name, slug, runner, platform, directory, installed, configpath) VALUES (" +
        std::to_string(id) + ", 'Space Game', '" + slug + "', 'wine', 'Windows', '" + directory + "', 1, '" +
        configpath + "');";
    // No row callback is needed, since the statements only build the table. On failure, SQLite's
    // message explains what went wrong.
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Of this YAML, readLutrisConfig yields game.exe and game.prefix (checked below). exe may be
// absolute or relative to the game's folder. The slug field matches the configpath the Lutris
// cases store in pga.db.
std::string lutrisConfig(const std::string& exe, const std::string& prefix) {
    return "game:\n  exe: " + exe + "\n  prefix: " + prefix + "\ngame_slug: space-game\nname: Space Game\n"
           "requires: null\nslug: space-game-1700000000\nsystem: {}\nwine:\n  version: lutris-GE-Proton8-26-x86_64\n";
}

// Two External_Programs entries: a decoy named Setup, then one named by name with path as given.
// readBottlesProgram picks the entry by name and returns its path. path goes into the YAML
// unquoted, so a caller that needs quoting passes the quotes itself.
std::string bottleYml(const std::string& name, const std::string& path) {
    return "Arch: win64\nCustom_Path: false\nEnvironment: Gaming\nExternal_Programs:\n"
           "  a1b2c3d4-0000-4000-8000-000000000001:\n    arguments: ''\n    executable: setup.exe\n"
           "    folder: /elsewhere\n    id: a1b2c3d4-0000-4000-8000-000000000001\n    name: Setup\n"
           "    path: /elsewhere/setup.exe\n"
           "  a1b2c3d4-0000-4000-8000-000000000002:\n    arguments: ''\n    executable: game.exe\n"
           "    folder: ''\n    id: a1b2c3d4-0000-4000-8000-000000000002\n    name: " + name + "\n"
           "    path: " + path + "\nName: Games\nPath: Games\nRunner: soda-7.0-9\nVersions: {}\n";
}

// Holds a reference to the TempFolder, so it must not outlive it. path is the folder the tests set
// as HOME.
struct Home {
    const TempFolder& temp;
    std::string path;

    // The game, where the launcher installed it.
    std::string game(const std::string& at) const {
        // Parent folders are made first, since launchers install games several levels deep. The
        // file is the game executable the checker answers with Build A.
        fs::create_directories(fs::path(at).parent_path());
        writeFile(at, gameExecutable(GameSetup{}));
        // Returned so that a case can also write the same path into the launcher's own list.
        return at;
    }
    std::string entry(const std::string& exec) const {
        // The entry lies beside the home, not in it, and only its Exec line differs between cases.
        // Each call writes the same file name, so a home holds one entry at a time.
        const std::string file = temp.path + "/Space Game.desktop";
        writeText(file, "[Desktop Entry]\nType=Application\nName=Space Game\nIcon=lutris_space-game\nExec=" + exec +
                            "\nCategories=Game\n");
        return file;
    }
};

struct LauncherCase {
    const char* name;
    // Runs inside the test's home and returns the desktop entry's path, which is what the checker
    // is given.
    std::function<std::string(const Home&)> lay;  // lays the launcher's files out; the entry's path
    // The checker's exit status: 0 when it reaches the game, 2 when it names the launcher instead.
    int status;
    // Compared as a substring of stdout plus stderr, both sides squeezed, after withHome replaces
    // {home}.
    std::string says;  // in the answer's words; {home} is the home's path
};

// gtest then prints the case's name rather than the struct's bytes.
void PrintTo(const LauncherCase& c, std::ostream* out) { *out << c.name; }

// Each name becomes a test name (see the generator below), so names must be unique and hold only
// letters and digits.
const LauncherCase kLaunchers[] = {
    {"LutrisById",
     [](const Home& h) {
         // The database row's directory and the config's prefix both point at this folder.
         const std::string prefix = h.path + "/Games/space-game";
         h.game(prefix + "/drive_c/Games/Space Game/game.exe");
         // Id 7 leads to configpath space-game-1700000000, and so to the .yml file written next.
         lutrisDatabase(h.path + "/.local/share/lutris/pga.db", "space-game", 7, "space-game-1700000000", prefix);
         writeText(h.path + "/.local/share/lutris/games/space-game-1700000000.yml",
                   lutrisConfig(prefix + "/drive_c/Games/Space Game/game.exe", prefix));
         return h.entry("env LUTRIS_SKIP_INIT=1 lutris lutris:rungameid/7");
     },
     0, "Executable {home}/Games/space-game/drive_c/Games/Space Game/game.exe"},
    // Lutris before 0.5.13 kept configs in its config folder; an exe relative to the game's folder.
    {"LutrisBySlugWithAnOldConfigAndARelativeExe",
     [](const Home& h) {
         const std::string folder = h.path + "/Games/space-game";
         // On disk the name is GAME.EXE, while the config says game.exe. The expected answer names
         // GAME.EXE, so the file is matched in any case.
         h.game(folder + "/drive_c/Games/Space Game/GAME.EXE");
         lutrisDatabase(h.path + "/.local/share/lutris/pga.db", "space-game", 7, "space-game-1700000000", folder);
         // Kept under .config/lutris/games, not .local/share, and its exe is relative, joined to
         // the game's folder.
         writeText(h.path + "/.config/lutris/games/space-game-1700000000.yml",
                   lutrisConfig("drive_c/Games/Space Game/game.exe", folder));
         return h.entry("lutris lutris:rungame/space-game");
     },
     0, "Executable {home}/Games/space-game/drive_c/Games/Space Game/GAME.EXE"},
    {"LutrisFlatpak",
     [](const Home& h) {
         const std::string prefix = h.path + "/Games/space-game";
         h.game(prefix + "/game.exe");
         const std::string data = h.path + "/.var/app/net.lutris.Lutris/data/lutris";
         // The directory column is empty, so only the config under Flatpak's data folder can give
         // the exe.
         lutrisDatabase(data + "/pga.db", "space-game", 9, "space-game-9", "");
         writeText(data + "/games/space-game-9.yml", lutrisConfig(prefix + "/game.exe", prefix));
         return h.entry("/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=lutris net.lutris.Lutris "
                        "lutris:rungameid/9");
     },
     0, "Executable {home}/Games/space-game/game.exe"},
    {"LutrisGameNotInItsDatabase",
     [](const Home& h) {
         // Only ids 3 and 7 exist, and the entry asks for 8.
         lutrisDatabase(h.path + "/.local/share/lutris/pga.db", "space-game", 7, "space-game-1", "");
         return h.entry("lutris lutris:rungameid/8");
     },
     2, "a desktop entry that starts Lutris's game 8, but Lutris's games database ({home}/.local/share/lutris/pga.db) "
        "has no game 8 (removed from Lutris?). Start the game from Lutris; while it runs, run:"},
    {"LutrisDatabaseDamaged",
     [](const Home& h) {
         // 4096 x bytes carry no SQLite header, so SQLite reports "file is not a database".
         writeText(h.path + "/.local/share/lutris/pga.db", std::string(4096, 'x'));
         return h.entry("lutris lutris:rungameid/7");
     },
     2, "pga.db) cannot be read: file is not a database. Start the game from Lutris"},
    {"LutrisNotInstalled", [](const Home& h) { return h.entry("lutris lutris:rungameid/7"); }, 2,
     "Lutris's games database was not found. Start the game from Lutris"},
    {"LutrisConfigGone",
     [](const Home& h) {
         // The row names space-game-1, but no space-game-1.yml is written anywhere.
         lutrisDatabase(h.path + "/.local/share/lutris/pga.db", "space-game", 7, "space-game-1", "");
         return h.entry("lutris lutris:rungameid/7");
     },
     2, "Lutris's config of game 7 (space-game-1.yml) is not there"},
    {"Bottles",
     [](const Home& h) {
         const std::string bottle = h.path + "/.local/share/bottles/bottles/Games";
         h.game(bottle + "/drive_c/Games/Space Game/game.exe");
         writeText(bottle + "/bottle.yml", bottleYml("Space Game", bottle + "/drive_c/Games/Space Game/game.exe"));
         // -p names the program and -b the bottle. %u is a field code the entry's reader drops.
         return h.entry("bottles-cli run -p \"Space Game\" -b Games -- %u");
     },
     0, "Executable {home}/.local/share/bottles/bottles/Games/drive_c/Games/Space Game/game.exe"},
    // Flatpak's Bottles, and a program named by its Windows path in the bottle's C: drive.
    {"BottlesFlatpakWindowsPath",
     [](const Home& h) {
         const std::string bottle = h.path + "/.var/app/com.usebottles.bottles/data/bottles/bottles/Games";
         h.game(bottle + "/drive_c/Games/Space Game/game.exe");
         // The Windows path is given in YAML single quotes. The checker must map C: onto the
         // bottle's drive_c.
         writeText(bottle + "/bottle.yml", bottleYml("Space Game", "'C:\\Games\\Space Game\\game.exe'"));
         return h.entry("flatpak run --command=bottles-cli com.usebottles.bottles run -p 'Space Game' -b 'Games'");
     },
     0, "Executable {home}/.var/app/com.usebottles.bottles/data/bottles/bottles/Games/drive_c/Games/Space Game/game.exe"},
    {"BottlesProgramNotListed",
     [](const Home& h) {
         // The bottle lists only Setup and Other, never Space Game.
         writeText(h.path + "/.local/share/bottles/bottles/Games/bottle.yml", bottleYml("Other", "/elsewhere/o.exe"));
         return h.entry("bottles-cli run -p \"Space Game\" -b Games");
     },
     2, "the bottle lists no program named Space Game. Start the game from Bottles"},
    {"HeroicEpic",
     [](const Home& h) {
         h.game(h.path + "/Games/Heroic/SpaceGame/Binaries/game.exe");
         // Legendary's list is an object keyed by app name. Otter is a decoy, and Badger's
         // executable is relative to its install_path.
         writeText(h.path + "/.config/heroic/legendaryConfig/legendary/installed.json",
                   "{\"Otter\": {\"app_name\": \"Otter\", \"install_path\": \"/elsewhere\", \"executable\": \"o.exe\"},"
                   " \"Badger\": {\"app_name\": \"Badger\", \"title\": \"Space Game\", \"install_path\": \"" +
                       h.path + "/Games/Heroic/SpaceGame\", \"executable\": \"Binaries/game.exe\", "
                                "\"platform\": \"Windows\"}}");
         return h.entry("xdg-open heroic://launch/legendary/Badger");
     },
     0, "Executable {home}/Games/Heroic/SpaceGame/Binaries/game.exe"},
    {"HeroicGogThroughItsPlayTask",
     [](const Home& h) {
         const std::string folder = h.path + "/Games/Heroic/Space Game";
         h.game(folder + "/game.exe");
         // executable is empty, so the program has to come from GOG's .info file in the install
         // folder.
         writeText(h.path + "/.var/app/com.heroicgameslauncher.hgl/config/heroic/gog_store/installed.json",
                   "{\"installed\": [{\"platform\": \"windows\", \"executable\": \"\", \"install_path\": \"" + folder +
                       "\", \"appName\": \"1234567\", \"version\": \"1.0\"}]}");
         writeText(folder + "/goggame-1234567.info",
                   "{\"gameId\": \"1234567\", \"playTasks\": [{\"category\": \"document\", \"path\": \"manual.pdf\"},"
                   " {\"isPrimary\": true, \"path\": \"game.exe\", \"type\": \"FileTask\"}]}");
         return h.entry("flatpak run com.heroicgameslauncher.hgl --no-gui heroic://launch?appName=1234567&runner=gog");
     },
     0, "Executable {home}/Games/Heroic/Space Game/game.exe"},
    // Without GOG's own file, only the folder is known: its games are named.
    {"HeroicGogFolderOnly",
     [](const Home& h) {
         const std::string folder = h.path + "/Games/Heroic/Space Game";
         h.game(folder + "/game.exe");
         // No .info file is written here, so only install_path is known.
         writeText(h.path + "/.config/heroic/gog_store/installed.json",
                   "{\"installed\": [{\"install_path\": \"" + folder + "\", \"appName\": \"1234567\"}]}");
         return h.entry("xdg-open heroic://launch/gog/1234567");
     },
     0, "Found in the folder {home}/Games/Heroic/Space Game: Executable {home}/Games/Heroic/Space Game/game.exe"},
    {"HeroicSideloaded",
     [](const Home& h) {
         const std::string exe = h.game(h.path + "/Games/Space Game/game.exe");
         // A sideloaded game's executable is stored as an absolute path.
         writeText(h.path + "/.config/heroic/sideload_apps/library.json",
                   "{\"games\": [{\"runner\": \"sideload\", \"app_name\": \"aBcD123\", \"title\": \"Space Game\", "
                   "\"install\": {\"executable\": \"" + exe + "\", \"platform\": \"Windows\"}, \"folder_name\": \"" +
                       h.path + "/Games/Space Game\"}]}");
         return h.entry("xdg-open heroic://launch/sideload/aBcD123");
     },
     0, "Executable {home}/Games/Space Game/game.exe"},
    {"HeroicListDamaged",
     [](const Home& h) {
         // The text stops after the key, so it is not valid JSON.
         writeText(h.path + "/.config/heroic/legendaryConfig/legendary/installed.json", "{\"Badger\": ");
         return h.entry("xdg-open heroic://launch/legendary/Badger");
     },
     2, "a desktop entry that starts Heroic's game Badger, but not JSON that can be read. Start the game from Heroic"},
};

class LauncherEntries : public testing::TestWithParam<LauncherCase> {};

// As a Linux player runs it: the launchers are Linux's.
CheckerRun checkOnLinux(const std::vector<std::string>& args) {
    CheckerRun run;
    // Fills status, stdout and stderr of one checker run.
    run.status = runCheckerKept(args, {}, noProcesses(), &run.out, &run.err, Speech::Linux);
    return run;
}

TEST_P(LauncherEntries, LeadToTheGameOrNameTheLauncher) {
    const LauncherCase& c = GetParam();
    TempFolder temp;
    const Home home{temp, temp.make("home")};
    const std::string entry = c.lay(home);
    CheckerRun run;
    CheckerRun json;
    {
        // HOME is changed only inside this block and is restored when env goes out of scope, after
        // both runs.
        const ScopedEnvironment env({{"HOME", home.path}});
        run = checkOnLinux({entry});
        // The --json run has to produce parsable JSON whether the game was found or not.
        json = checkOnLinux({"--json", entry});
    }
    // Squeezing both output and expectation keeps line wrapping from failing the match.
    const std::string said = squeezed(run.out + run.err);
    EXPECT_EQ(run.status, c.status) << said;
    EXPECT_NE(said.find(squeezed(withHome(c.says, home.path))), std::string::npos) << said;
    // The verdict line is checked only when the game was reached.
    if (c.status == 0) {
        EXPECT_EQ(run.firstLine(), "Build A: the plug-in will apply.") << said;
    }
    JsonValue value;
    EXPECT_TRUE(parseJson(json.out, &value)) << json.out;
}

// Names each instance after its case, as in
// LauncherEntries/LeadToTheGameOrNameTheLauncher/Bottles.
INSTANTIATE_TEST_SUITE_P(Launchers, LauncherEntries, testing::ValuesIn(kLaunchers),
                         [](const testing::TestParamInfo<LauncherCase>& info) { return std::string(info.param.name); });

// A database Lutris holds locked while it writes: answered once SQLite has
// waited its while, never a hang.
TEST(LauncherEntries, LutrisDatabaseLockedIsAnswered) {
    TempFolder temp;
    const Home home{temp, temp.make("home")};
    const std::string database = home.path + "/.local/share/lutris/pga.db";
    lutrisDatabase(database, "space-game", 7, "space-game-1", "");
    sqlite3* lutris = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &lutris), SQLITE_OK);
    // BEGIN EXCLUSIVE and a write hold a lock on pga.db for as long as this connection keeps the
    // transaction open, so the checker's read gets a locked database.
    ASSERT_EQ(sqlite3_exec(lutris, "BEGIN EXCLUSIVE; UPDATE games SET name = 'x';", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string entry = home.entry("lutris lutris:rungameid/7");
    CheckerRun run;
    {
        const ScopedEnvironment env({{"HOME", home.path}});
        run = checkOnLinux({entry});
    }
    // The lock is released only after the checker has answered. Rollback leaves the rows as they
    // were.
    sqlite3_exec(lutris, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(lutris);
    // Exit status 2: the launcher is named, with SQLite's own reason.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(oneLine(run.err).find("cannot be read: database is locked. Start the game from Lutris"), std::string::npos)
        << run.err;
}

// The readers of the launchers' files stay inside what the file holds.
TEST(LauncherConfigs, ReadWhatTheLauncherWroteAndNothingElse) {
    LutrisConfig lutris;
    std::string why;
    // The paths are absolute here, so exe and prefix come back as written.
    EXPECT_TRUE(readLutrisConfig(lutrisConfig("/g/game.exe", "/g"), &lutris, &why)) << why;
    EXPECT_EQ(lutris.exe, "/g/game.exe");
    EXPECT_EQ(lutris.prefix, "/g");
    // Each text must be refused: an unclosed flow sequence, game as a number, a top-level list,
    // empty text, exe as a mapping, and a tab in a key.
    for (const char* bad : {"game: [exe", "game: 3", "- a\n- b", "", "game:\n  exe: {a: b}", "\t:\n"}) {
        EXPECT_FALSE(readLutrisConfig(bad, &lutris, &why)) << bad;
    }
    std::string path;
    EXPECT_TRUE(readBottlesProgram(bottleYml("Space Game", "/g/game.exe"), "Space Game", &path, &why)) << why;
    EXPECT_EQ(path, "/g/game.exe");
    // External_Programs is a list here, not the mapping a bottle writes.
    EXPECT_FALSE(readBottlesProgram("External_Programs: [1, 2]", "Space Game", &path, &why));
    HeroicGame game;
    // The top level is an array rather than the object keyed by app name.
    EXPECT_FALSE(readLegendaryInstalled("[1]", "Badger", &game, &why));
    // installed is an object rather than the array GOG's list holds.
    EXPECT_FALSE(readGogInstalled("{\"installed\": {\"appName\": 1}}", "1", &game, &why));
    // isPrimary is a string, not the boolean true the play task needs.
    EXPECT_FALSE(readGogPlayTask("{\"playTasks\": [{\"isPrimary\": \"yes\", \"path\": \"a.exe\"}]}", &path, &why));
    // install is a number, not an object holding the executable.
    EXPECT_FALSE(readSideloadedGame("{\"games\": [{\"app_name\": \"a\", \"install\": 3}]}", "a", &game, &why));
}

}  // namespace
