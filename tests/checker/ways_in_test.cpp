// One answer whatever the player holds: the game's executable itself, its
// folder, a shortcut to it, Steam's shortcuts (a menu entry, an internet
// shortcut) and a file:// URL of it give the same verdict word, the same first
// line and the same exit status for the same game; so do --pid and --process
// for the same running game, and the survey's verdict word and exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "checker/decide/game_check.h"
#include "checker/read/pe_image.h"
#include "substitute_host/game_executable.h"
#include "substitute_host/game_setup.h"
#include "tests/support/checker_run.h"
#include "tests/support/drm_wrapper.h"
#include "tests/support/json_reader.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/shell_link_file.h"
#include "tests/support/steam_files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Fills a GameSetup with the named build's settings and returns it by value, so each caller gets
// its own copy to change.
GameSetup build(const char* name) {
    GameSetup setup;
    setupOfBuild(name, &setup);
    return setup;
}

// The states a game's file may be in.
struct FileState {
    const char* name;
    // Called afresh on each pass of the test, so every pass writes newly made bytes for its own
    // temp folder.
    std::function<std::vector<unsigned char>()> bytes;
    // Exit status the checker must give for this state, whichever way the game is named.
    int status;
    const char* verdict;
};

// Build A's executable run through wrapExecutable with no options. A failed wrap is recorded as a
// test failure with its reason, but the bytes are still returned. The table expects status 2 and
// "cannot_tell" for this file.
std::vector<unsigned char> hidden() {
    std::vector<unsigned char> file = gameExecutable(build("A"));
    std::string why;
    EXPECT_TRUE(wrapExecutable(&file, {}, &why)) << why;
    return file;
}

// Build C with its page base forced to 0. The table expects status 1 and "does_not_apply" for it.
std::vector<unsigned char> unknownBuild() {
    GameSetup setup = build("C");
    setup.overridePageBase = true;
    setup.pageBase = 0;
    return gameExecutable(setup);
}

// Every state is run through every way in. Statuses 0, 1 and 2 each appear once.
const FileState kFileStates[] = {
    {"Applies", [] { return gameExecutable(build("A")); }, 0, "applies"},
    {"UnknownBuild", unknownBuild, 1, "does_not_apply"},
    {"Hidden", hidden, 2, "cannot_tell"},
};

// The ways a player may reach the game's file at `exe` (in its own folder,
// app 4000's in Steam's library under `home`): each a path to name.
struct WayIn {
    const char* name;
    // Writes whatever file the way needs inside temp and returns the path handed to the checker.
    // exe lies under temp, so relative paths are taken from temp.path.
    std::function<std::string(const std::string& exe, const std::string& home, const TempFolder& temp)> lay;
};

void text(const std::string& path, const std::string& content) {
    // Writes the characters as bytes with no newline conversion, so the \r\n of the internet
    // shortcut stays as written.
    writeFile(path, std::vector<unsigned char>(content.begin(), content.end()));
}

const WayIn kWaysIn[] = {
    {"File", [](const std::string& exe, const std::string&, const TempFolder&) { return exe; }},
    {"Folder",
     [](const std::string& exe, const std::string&, const TempFolder&) { return fs::path(exe).parent_path().string(); }},
    {"WindowsShortcut",
     [](const std::string& exe, const std::string&, const TempFolder& temp) {
         ShellLinkParts parts;
         // The link holds only a path relative to its own folder, e.g.
         // "home/.local/share/Steam/steamapps/common/Space Game/game.exe".
         parts.relativePath = fs::relative(exe, temp.path).string();
         const std::string lnk = temp.path + "/Space Game.lnk";
         writeFile(lnk, shellLinkFile(parts));
         return lnk;
     }},
    {"SteamInternetShortcut",
     [](const std::string&, const std::string&, const TempFolder& temp) {
         const std::string url = temp.path + "/Space Game.url";
         text(url, "[InternetShortcut]\r\nURL=steam://rungameid/4000\r\n");
         return url;
     }},
    {"SteamMenuEntry",
     [](const std::string&, const std::string&, const TempFolder& temp) {
         const std::string entry = temp.path + "/Space Game.desktop";
         text(entry, "[Desktop Entry]\nName=Space Game\nExec=steam steam://rungameid/4000\nType=Application\n");
         return entry;
     }},
    {"FileUrl", [](const std::string& exe, const std::string&, const TempFolder&) { return "file://" + exe; }},
};

// For each state, a fresh temp folder holds a Steam install under HOME with app 4000 in its
// library. Checking the executable by its path gives the reference that every way in must match.
TEST(WaysIn, TheSameGameTheSameAnswer) {
    for (const FileState& state : kFileStates) {
        TempFolder temp;
        const std::string home = temp.make("home");
        const std::string steam = home + "/.local/share/Steam";
        // The game sits in steamapps/common under the name its manifest gives, so the two Steam
        // shortcuts lead to this same file.
        const std::string exe = temp.make("home/.local/share/Steam/steamapps/common/Space Game") + "/game.exe";
        writeFile(exe, state.bytes());
        writeText(steam + "/steamapps/libraryfolders.vdf", libraryFolders({{steam, {4000}}}));
        writeText(steam + "/steamapps/appmanifest_4000.acf", appManifest(4000, "Space Game"));
        // For the rest of this pass, HOME points at the temp home, so the checker reads this Steam
        // install.
        const ScopedEnvironment env({{"HOME", home}});
        const CheckerRun named = check({exe});
        EXPECT_EQ(named.status, state.status) << state.name << "\n" << named.out << named.err;
        for (const WayIn& way : kWaysIn) {
            SCOPED_TRACE(std::string(state.name) + " by " + way.name);
            // All ways lay their files in the same temp folder. Their names differ, so they do not
            // overwrite each other.
            const std::string held = way.lay(exe, home, temp);
            const CheckerRun run = check({held});
            const CheckerRun json = check({"--json", held});
            EXPECT_EQ(run.status, state.status) << run.out << run.err;
            EXPECT_EQ(run.firstLine(), named.firstLine()) << run.out << run.err;
            EXPECT_EQ(json.status, state.status);
            EXPECT_TRUE(json.says(fact("verdict", state.verdict))) << json.out;
            // Whatever path was given, the report names the resolved executable, exe.
            EXPECT_TRUE(json.says(fact("executable", exe))) << json.out;
        }
    }
}

// The same running game by its process id, by its name, and found by itself.
TEST(WaysIn, TheSameRunningGameTheSameAnswer) {
    // Pairs whether the running game carries the plug-in's changes with the status and verdict
    // every lookup must give.
    struct RunningState {
        const char* name;
        bool patched;
        int status;
        const char* verdict;
    };
    const RunningState kStates[] = {{"Applied", true, 0, "applied"}, {"NotApplied", false, 1, "not_applied"}};
    for (const RunningState& state : kStates) {
        SCOPED_TRACE(state.name);
        std::vector<unsigned char> game = gameExecutable(build("A"));
        if (state.patched) {
            PeImage image;
            readPeImage(game, &image);
            TempFolder temp;
            std::vector<unsigned char> bytes = gameBytesOf(build("A"));
            // The dry run's changes are copied into the game's bytes, each at its address minus
            // kGameBegin. The image is then rebuilt, so the process looks like a game that is
            // already patched.
            for (const WrittenRun& run : checkGameFile(image, settingsFolderAsIs(temp.path)).changes) {
                std::copy(run.after.begin(), run.after.end(), bytes.begin() + (run.address - kGameBegin));
            }
            game = gameExecutable(build("A"), bytes);
        }
        // A single fake process with pid 20. Its image and pluginLoaded flag follow the state, and
        // runs is the path the report must name.
        FakeProcess process;
        process.pid = 20;
        process.name = "game.exe";
        process.image = std::make_shared<PeImage>();
        readPeImage(game, process.image.get());
        process.pluginLoaded = state.patched;
        process.runs = "/games/Space Game/game.exe";
        const Processes processes = fakeProcesses(std::make_shared<std::vector<FakeProcess>>(std::vector<FakeProcess>{process}));
        const CheckerRun byPid = check({"--pid", "20"}, {}, processes);
        // The upper-case name must still find "game.exe", so lookup by name ignores case.
        const CheckerRun byName = check({"--process", "GAME.EXE"}, {}, processes);
        EXPECT_EQ(byPid.status, state.status) << byPid.out << byPid.err;
        EXPECT_EQ(byName.status, state.status);
        EXPECT_EQ(byName.firstLine(), byPid.firstLine());
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--json", "--pid", "20"}, {"--json", "--process", "game.exe"}, {"--json"}}) {
            const CheckerRun json = check(args, {}, processes);
            EXPECT_EQ(json.status, state.status) << json.out;
            EXPECT_TRUE(json.says(fact("verdict", state.verdict))) << json.out;
            EXPECT_TRUE(json.says(fact("executable", process.runs))) << json.out;
        }
    }
}

}  // namespace
