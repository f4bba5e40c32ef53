// The running games the checker finds by itself, over a list of processes the
// test lays out: with nothing named (a double-click), and for a dragged file
// whose game runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "checker/decide/game_check.h"
#include "checker/system/linux_process.h"
#include "checker/tell/words.h"
#include "substitute_host/game_executable.h"
#include "tests/support/checker_run.h"
#include "tests/support/drm_wrapper.h"
#include "tests/support/json_reader.h"
#include "tests/support/temp_folder.h"
#include "text/text.h"

namespace {

GameSetup build(const char* name) {
    GameSetup setup;
    setupOfBuild(name, &setup);
    return setup;
}

// The game's memory as it runs: as the file lays it out, and with the
// plug-in's changes where `patched` (what its dry run writes).
std::shared_ptr<PeImage> running(const GameSetup& setup, bool patched) {
    std::vector<unsigned char> game = gameBytesOf(setup);
    if (patched) {
        PeImage image;
        readPeImage(gameExecutable(setup, game), &image);
        TempFolder temp;
        for (const WrittenRun& run : checkGameFile(image, settingsFolderAsIs(temp.path)).changes) {
            std::copy(run.after.begin(), run.after.end(),
                      game.begin() + (run.address - kGameBegin));
        }
    }
    const auto image = std::make_shared<PeImage>();
    readPeImage(gameExecutable(setup, game), image.get());
    return image;
}

FakeProcess process(unsigned pid, const char* name, std::shared_ptr<PeImage> image,
                    bool plugin = false, const std::string& runs = "") {
    FakeProcess p;
    p.pid = pid;
    p.name = name;
    p.image = std::move(image);
    p.pluginLoaded = plugin;
    p.runs = runs;
    return p;
}

Processes table(const std::vector<FakeProcess>& list) {
    return fakeProcesses(std::make_shared<std::vector<FakeProcess>>(list));
}

// A program that is none of the builds: build C's places, its page slot pointing nowhere.
std::shared_ptr<PeImage> otherProgram() {
    GameSetup setup = build("C");
    setup.overridePageBase = true;
    setup.pageBase = 0;
    return running(setup, false);
}

// A game's image as its file holds it before its wrapper has run: data, not
// code, where the plug-in reads, and no signature.
std::shared_ptr<PeImage> heldBack() {
    GameSetup setup = build("A");
    std::vector<unsigned char> file = gameExecutable(setup);
    std::string why;
    EXPECT_TRUE(wrapExecutable(&file, {}, &why)) << why;
    const auto image = std::make_shared<PeImage>();
    readPeImage(std::move(file), image.get());
    return image;
}

using List = std::vector<FakeProcess>;

// A process this user may not read, for `why`.
FakeProcess refused(unsigned pid, const char* name, const std::string& why) {
    FakeProcess p = process(pid, name, nullptr);
    p.refusedWhy = why;
    return p;
}

// A process that cannot be opened for another reason than this user's rights.
FakeProcess unopened(unsigned pid, const char* name, const char* why) {
    FakeProcess p = process(pid, name, nullptr);
    p.openFails = why;
    return p;
}

// Linux's words where Yama lets only a process's parent read it (Ubuntu's default).
const std::string kPtraceRefusal = memoryRefusal(EPERM, false, false, "1");

struct ScanCase {
    const char* name;
    std::function<List()> processes;  // made when the case runs, not when the program starts
    int status;
    std::vector<std::string> found;      // "pid applied", in order
    std::vector<std::string> elsewhere;  // pids of processes with the plug-in loaded that are not the game
    unsigned lookedAt;
    unsigned notRead;
};

void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.name; }

const ScanCase kScanCases[] = {
    {"NothingRuns", [] { return List{}; }, 2, {}, {}, 0, 0},
    {"OnlyOtherPrograms",
     [] {
         return List{process(11, "explorer.exe", otherProgram()),
                     process(12, "gamec.exe", running(build("C"), false))};
     },
     2, {}, {}, 2, 0},
    {"BuildAWithThePlugIn",
     [] {
         return List{process(11, "explorer.exe", otherProgram()),
                     process(20, "game.exe", running(build("A"), true), true)};
     },
     0, {"20 yes"}, {}, 2, 0},
    // Found by its signature: the plug-in is not in its folder.
    {"BuildBWithoutThePlugIn", [] { return List{process(30, "game.exe", running(build("B"), false))}; }, 1,
     {"30 no"}, {}, 1, 0},
    // Build C has no signature: the plug-in it has loaded, and its layout, find it.
    {"BuildCKnownByThePlugIn", [] { return List{process(40, "game.exe", running(build("C"), true), true)}; }, 0,
     {"40 yes"}, {}, 1, 0},
    // A tool that loads the plug-in (a mod manager) is not laid out as the
    // game: the plug-in left it alone, and it is no game.
    // Named by its path too: a player may have several installs of a name.
    {"PlugInInAnotherProgram", [] { return List{process(41, "tool.exe", otherProgram(), true, "/games/Mod Tools/tool.exe")}; },
     2, {}, {"41"},
     1, 0},
    {"PlugInInAnotherProgramBesideTheGame",
     [] {
         return List{process(20, "game.exe", running(build("A"), true), true),
                     process(41, "modtool.exe", otherProgram(), true)};
     },
     0, {"20 yes"}, {"41"}, 2, 0},
    {"SomeMayNotBeRead",
     [] {
         return List{process(5, "service.exe", nullptr), process(6, "antivirus.exe", nullptr),
                     process(20, "game.exe", running(build("A"), true), true)};
     },
     0, {"20 yes"}, {}, 1, 2},
    // Yama's rule keeps even the player's own game from a process that is not its parent.
    {"PtraceRuleRefusesTheGame", [] { return List{refused(54, "game.exe", kPtraceRefusal)}; }, 2, {}, {}, 0, 1},
    // One that ended since it was listed, or is 64-bit, is no process this user may not read.
    {"EndedOr64BitAreNotRefusals",
     [] {
         return List{unopened(7, "ended.exe", "it has ended"), unopened(8, "x64.exe", "a 64-bit process"),
                     process(20, "game.exe", running(build("A"), true), true)};
     },
     0, {"20 yes"}, {}, 1, 0},
    // The plug-in is loaded, but the process could not be read to its end (it
    // ended meanwhile): what it is cannot be said, so it is not one the
    // plug-in left alone.
    {"PlugInLoadedButNotReadToTheEnd",
     [] {
         FakeProcess ended = process(41, "tool.exe", otherProgram(), true);
         ended.failsAt = BuildC.flagDestSlot;
         return List{ended};
     },
     2, {}, {}, 1, 0},
    {"TwoGames_OneNotInPlace",
     [] {
         return List{process(20, "game.exe", running(build("A"), true), true),
                     process(21, "game.exe", running(build("A"), false))};
     },
     1, {"20 yes", "21 no"}, {}, 2, 0},
    // A game that could not be read cannot be told, whatever follows it.
    {"UnreadableGameThenOneNotInPlace",
     [] {
         FakeProcess ended = process(20, "game.exe", running(build("A"), true), true);
         ended.failsAt = kProbeA;
         return List{ended, process(21, "game.exe", running(build("A"), false))};
     },
     2, {"20 null", "21 no"}, {}, 2, 0},
};

class RunningGamesFound : public testing::TestWithParam<ScanCase> {};

TEST_P(RunningGamesFound, WithNothingNamed) {
    const ScanCase& c = GetParam();
    const Processes processes = table(c.processes());

    const CheckerRun text = check({}, {}, processes);
    const CheckerRun json = check({"--json"}, {}, processes);

    EXPECT_EQ(text.status, c.status) << text.out << text.err;
    EXPECT_EQ(json.status, c.status);
    EXPECT_EQ(text.err, "");
    JsonValue report;
    ASSERT_TRUE(parseJson(json.out, &report)) << json.out;
    EXPECT_EQ(report["check"].text, "running_games");
    EXPECT_EQ(report["looked_at"].text, std::to_string(c.lookedAt));
    EXPECT_EQ(report["not_read"].text, std::to_string(c.notRead));
    EXPECT_EQ(report["refused"].items.size(), c.notRead);
    ASSERT_EQ(report["games"].items.size(), c.found.size()) << json.out;
    // The games' states first, a line each, in the order of their process ids.
    const CheckerRun details = check({"--details"}, {}, processes);
    std::string lines;
    for (std::size_t i = 0; i < c.found.size(); ++i) {
        const JsonValue& game = report["games"].items[i];
        const std::string applied = game["applied"].kind == JsonValue::Kind::Null ? "null" : game["applied"].text;
        EXPECT_EQ(game["pid"].text + " " + applied, c.found[i]);
        const std::string name = game["process"].text;
        const std::string process = "process " + game["pid"].text;
        const std::string build = "(build " + game["build"].text + ", " + process + ").";
        // The verdict first, then the executable, whatever its length.
        lines += (applied == "yes"    ? "The plug-in's changes are in place in " + name + " " + build
                  : applied == "no"   ? "The plug-in's changes are not in place in " + name + " " + build
                  : applied == "null" ? "Cannot tell: " + name + " could not be read (" + process + "): " +
                                            game["problem"].text + "."
                                      : "?") +
                 " ";
        if (game["problem"].kind != JsonValue::Kind::Null) continue;
        // With the details, each under a line that names it, with the report
        // --pid gives (but for the verdict again, which ends the whole answer).
        const std::string byPid = check({"--details", "--pid", game["pid"].text}, {}, processes).out;
        const std::string verdict = byPid.substr(0, byPid.find("\n\n") + 1);
        ASSERT_EQ(byPid.substr(byPid.size() - verdict.size() - 1), "\n" + verdict) << byPid;
        EXPECT_TRUE(details.says("\n" + name + ", " + process +
                                 (game["plugin_loaded"].text == "true" ? " (menupatch.dll loaded)" : "") + ":\n" +
                                 byPid.substr(0, byPid.size() - verdict.size() - 1)))
            << details.out;
    }
    if (!c.found.empty()) {
        const std::string verdict = details.out.substr(0, details.out.find("\n\n") + 1);
        EXPECT_EQ(details.out.substr(details.out.size() - verdict.size() - 1), "\n" + verdict) << details.out;
    }
    if (!lines.empty()) {
        lines.pop_back();
        EXPECT_EQ(text.firstLine(), lines) << text.out;
    }
    ASSERT_EQ(report["plugin_elsewhere"].items.size(), c.elsewhere.size()) << json.out;
    for (std::size_t i = 0; i < c.elsewhere.size(); ++i) {
        const JsonValue& other = report["plugin_elsewhere"].items[i];
        EXPECT_EQ(other["pid"].text, c.elsewhere[i]);
        const std::string path = other["path"].kind == JsonValue::Kind::String ? ", " + other["path"].text + "," : "";
        EXPECT_TRUE(unwrapped(text.out).find("process " + c.elsewhere[i] + " (" + other["process"].text + ")" + path +
                                             " has menupatch.dll loaded, but is not laid out as any known build of "
                                             "the game: the plug-in left it alone.") != std::string::npos)
            << text.out;
    }
    if (c.found.empty() && c.notRead == 0) {
        EXPECT_EQ(text.firstLine(), c.lookedAt == 0 ? "No running game found: no running process could be looked at."
                                                    : "No running game found: none of the running processes is the game.");
    } else if (c.found.empty()) {
        // Those that could not be read, by name, with why and what to do.
        EXPECT_EQ(text.firstLine(), c.lookedAt == 0 ? "No running game found: none of the " + std::to_string(c.notRead) +
                                                          " running processes could be read by this user."
                                                    : "No running game found among the processes this user may read: " +
                                                          std::to_string(c.notRead) + " more could not be read.")
            << text.out;
        for (const JsonValue& process : report["refused"].items) {
            EXPECT_NE(unwrapped(text.out).find(process["process"].text + " (process " + process["pid"].text +
                                               "): " + process["why"].text),
                      std::string::npos)
                << text.out;
        }
    }
    if (c.found.empty()) {
        // Where some could not be read, the game may run among them: their way forward, never this check again.
        EXPECT_NE(unwrapped(text.out).find(
                      "What to do   To check the game's file, drag its executable (or its shortcut) onto "
                      "menupatch-check. " +
                      std::string(c.notRead == 0 ? "To check the running game, start it with menupatch.dll in its "
                                                   "folder, then double-click menupatch-check while the game runs."
                                                 : "If the game runs, it may be one of those that could not be read: "
                                                   "check it as said for them.")),
                  std::string::npos)
            << text.out;
    } else {
        // Where games were found, the system's processes that may not be read are no news: the JSON keeps them.
        EXPECT_FALSE(text.says("Not read")) << text.out;
        // A game whose changes are not in place is told what to do, without --details too.
        const bool notInPlace = std::any_of(c.found.begin(), c.found.end(), [](const std::string& game) {
            return game.substr(game.find(' ') + 1) == "no";
        });
        EXPECT_EQ(text.says("What to do"), notInPlace) << text.out;
    }
    // How many were looked at, last, where it is out of the way.
    const std::string last = std::to_string(c.lookedAt) +
                             (c.lookedAt == 1 ? " running process was" : " running processes were") + " looked at" +
                             (c.notRead == 0 ? "" : "; " + std::to_string(c.notRead) + " more could not be read") + ".\n";
    EXPECT_EQ(text.out.substr(text.out.size() - std::min(text.out.size(), last.size())), last) << text.out;
}

INSTANTIATE_TEST_SUITE_P(Lists, RunningGamesFound, testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Asked by its process id: a program that is not laid out as the game is said
// to be left alone, never "partly in place"; with the plug-in loaded, where to
// look for why. The file it runs is named, where the system names it, and the
// way to check that file names it too.
TEST(RunningGamesFound, ByPidAProgramThatIsNotTheGame) {
    struct Case {
        const char* name;
        FakeProcess process;
        std::string firstLine;
        bool toldWhatToDo;
    };
    // Build C laid out, but its menu page read-only: the plug-in's check fails there.
    GameSetup leftAlone = build("C");
    leftAlone.readOnlyPage = pageBaseOf(kC) + 968;
    const Case kCases[] = {
        {"ModToolWithThePlugIn", process(484, "modtool.exe", otherProgram(), true, "/games/Mod Tools/modtool.exe"),
         "Not laid out as any known build: menupatch.dll is loaded in process 484 (modtool.exe), but left it "
         "alone (the menu page is not writable game data).",
         true},
        {"GameThePlugInLeftAlone", process(352, "game2.exe", running(leftAlone, false), true),
         "Not laid out as any known build: menupatch.dll is loaded in process 352 (game2.exe), but left it "
         "alone (the menu page is not writable game data).",
         true},
        {"ProgramWithoutThePlugIn", process(11, "explorer.exe", otherProgram(), false, "/windows/explorer.exe"),
         "Not laid out as any known build: process 11 (explorer.exe) is untouched by the plug-in, so its changes "
         "are not in place (the menu page is not writable game data).",
         false},
        // Data, not code, where the plug-in reads: only a dragged file's own
        // process may be still starting; of another, nothing says it is the game.
        {"ProgramWithDataWhereTheGameHasCode", process(12, "viewer.exe", heldBack()),
         "Not laid out as any known build: process 12 (viewer.exe) is untouched by the plug-in, so its changes "
         "are not in place (the menu page is not writable game data).",
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Processes processes = table({c.process});
        const std::string pid = std::to_string(c.process.pid);
        const CheckerRun text = check({"--pid", pid}, {}, processes);
        const CheckerRun json = check({"--json", "--pid", pid}, {}, processes);
        EXPECT_EQ(text.status, 1) << text.out << text.err;
        EXPECT_EQ(json.status, 1);
        EXPECT_EQ(text.firstLine(), c.firstLine) << text.out;
        const std::string& path = c.process.runs;
        EXPECT_EQ(text.says("\nExecutable   " + path + "\n"), !path.empty()) << text.out;
        const std::string drag = "drag " + (path.empty() ? "its executable" : path) + " onto menupatch-check.";
        EXPECT_EQ(unwrapped(text.out).find(drag) != std::string::npos, c.toldWhatToDo) << text.out;
        // Without the plug-in, a program of no build may be any other: said so, under the verdict.
        EXPECT_EQ(unwrapped(text.out).find("Not the game A process that is not the game (one of Wine's own, another "
                                           "program) is laid out as none of the builds; it needs nothing.") !=
                      std::string::npos,
                  !c.process.pluginLoaded)
            << text.out;
        EXPECT_FALSE(text.says("partly")) << text.out;
        EXPECT_TRUE(json.says(fact("check", "menu_rows"))) << json.out;
        EXPECT_TRUE(json.says(fact("plugin_loaded", c.process.pluginLoaded))) << json.out;
        EXPECT_TRUE(json.says(fact("path", path.empty() ? Json(nullptr) : Json(path)))) << json.out;
        // The text names no build: nor does the JSON.
        EXPECT_TRUE(json.says(fact("build", nullptr))) << json.out;
        EXPECT_TRUE(json.says(fact("still_starting", false))) << json.out;
    }
    // By name, the same.
    const Processes viewer = table({process(12, "viewer.exe", heldBack())});
    EXPECT_EQ(check({"--process", "viewer.exe"}, {}, viewer).firstLine().rfind("Not laid out as any known build", 0), 0u);
}

// Two installs of one game running (a store copy and a backup, a modded and a
// vanilla copy): each answer names the executable it runs, so the player
// knows which folder wants menupatch.dll.
// Under Wine the Windows checker sees only its own prefix's processes: where
// it finds no game, or not the one asked for, it says what it cannot see and
// gives the Linux checker's command; elsewhere it says nothing of prefixes.
TEST(RunningGamesFound, UnderWineWhatItCannotSeeIsSaid) {
    const std::vector<std::vector<std::string>> kWays = {{}, {"--process", "game.exe"}, {"--pid", "4242"}};
    for (const bool underWine : {true, false}) {
        Processes processes =
            fakeProcesses(std::make_shared<std::vector<FakeProcess>>(std::vector<FakeProcess>{
                process(11, "explorer.exe", otherProgram(), false, "/windows/explorer.exe")}));
        processes.ownWinePrefixOnly = underWine;
        for (const std::vector<std::string>& args : kWays) {
            SCOPED_TRACE((underWine ? "under Wine " : "") + (args.empty() ? std::string("no argument") : args[0]));
            const CheckerRun run = check(args, {}, processes);
            const std::string said = unwrapped(run.out) + oneLine(run.err);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(said.find("sees only the games of its own Wine prefix: a game in Proton's prefix or another "
                                "launcher's is not among them") != std::string::npos,
                      underWine)
                << said;
            // The Linux checker's command, on a line of its own.
            std::istringstream lines(run.out + run.err);
            bool command = false;
            for (std::string line; std::getline(lines, line);) {
                const std::size_t at = line.find_first_not_of(' ');
                command = command || (at != 0 && at != std::string::npos && line.substr(at) == "menupatch-check");
            }
            EXPECT_EQ(command, underWine) << said;
        }
    }
}

TEST(RunningGamesFound, TwoInstallsToldApartByTheirPaths) {
    const std::string modded = "/games/Space Game (modded)/game.exe";
    const std::string vanilla = "/backup/Space Game/game.exe";
    const Processes processes = table({process(20, "game.exe", running(build("A"), true), true, modded),
                                       process(21, "game.exe", running(build("A"), false), false, vanilla)});
    const CheckerRun text = check({}, {}, processes);
    const CheckerRun json = check({"--json"}, {}, processes);
    EXPECT_EQ(text.firstLine(), "The plug-in's changes are in place in " + modded + " (build A, process 20). The "
                                "plug-in's changes are not in place in " + vanilla + " (build A, process 21).");
    // What to do, under the install it is for.
    EXPECT_NE(unwrapped(text.out).find("\n" + vanilla + ":\nWhat to do   Is menupatch.dll in /backup/Space Game, and "
                                       "was the game started after it was put there? Put it there, beside game.exe,"),
              std::string::npos)
        << text.out;
    JsonValue report;
    ASSERT_TRUE(parseJson(json.out, &report)) << json.out;
    EXPECT_EQ(report["games"].items[0]["path"].text, modded);
    EXPECT_EQ(report["games"].items[1]["path"].text, vanilla);
    // By its process id: the executable named under the verdict, and in the JSON.
    const CheckerRun byPid = check({"--pid", "21"}, {}, processes);
    EXPECT_TRUE(byPid.says("\nExecutable   " + vanilla + "\n")) << byPid.out;
    EXPECT_TRUE(check({"--json", "--pid", "21"}, {}, processes).says(fact("path", vanilla)));
    // By name: each process of that name, with its path and the command that
    // checks it; nothing glued to a path.
    const CheckerRun byName = check({"--process", "game.exe"}, {}, processes);
    const CheckerRun byNameJson = check({"--json", "--process", "game.exe"}, {}, processes);
    EXPECT_EQ(byName.status, 2);
    const std::string each = "process 20 runs " + modded + "\n    menupatch-check --pid 20\nprocess 21 runs " + vanilla +
                             "\n    menupatch-check --pid 21\n";
    EXPECT_EQ(byName.err, "menupatch-check: game.exe: 2 running processes have that name; check the one you\nmean:\n" +
                              each);
    EXPECT_TRUE(isMessage(byName.err)) << byName.err;
    EXPECT_TRUE(check({"--details", "--process", "game.exe"}, {}, processes).err.find("menupatch-check --details --pid 21\n") !=
                std::string::npos);
    // The JSON's reason as the message says it, its names' spaces spaces.
    EXPECT_TRUE(byNameJson.says(fact("reason", "2 running processes have that name; check the one you mean:\nprocess 20 runs " +
                                                   modded + "\nmenupatch-check --pid 20\nprocess 21 runs " + vanilla +
                                                   "\nmenupatch-check --pid 21\n")))
        << byNameJson.out;
    EXPECT_TRUE(byNameJson.says(fact("processes", Json::array({{{"pid", 20}, {"path", modded}, {"path_through_its_root", false}, {"path_replaced", false}},
                                                              {{"pid", 21}, {"path", vanilla}, {"path_through_its_root", false}, {"path_replaced", false}}}))))
        << byNameJson.out;
}

// A game whose world is its own (an overlay, a container's own copy): only
// its root leads to its file, and every answer that names the path says so,
// in words and in the JSON, so that no player takes it for a file of theirs.
TEST(RunningGamesFound, APathOnlyThroughItsOwnRootIsSaidToBe) {
    const std::string own = "/proc/20/root/games/Space Game/game.exe";
    FakeProcess game = process(20, "game.exe", running(build("A"), false), false, own);
    game.throughItsRoot = true;
    const Processes processes = table({game, process(21, "game.exe", running(build("A"), true), true, "/games/b/game.exe")});
    const std::string said = own + " (the game's own view, through its root)";
    const CheckerRun all = check({}, {}, processes);
    EXPECT_EQ(all.firstLine().rfind("The plug-in's changes are not in place in " + said + " (build A, process 20).", 0),
              0u)
        << all.out;
    EXPECT_TRUE(unwrapped(all.out).find("Is menupatch.dll in /proc/20/root/games/Space Game (the game's own view, "
                                        "through its root), and was the game started") != std::string::npos)
        << all.out;
    EXPECT_TRUE(unwrapped(check({"--pid", "20"}, {}, processes).out).find("Executable   " + said + "\n") != std::string::npos);
    const CheckerRun byName = check({"--process", "game.exe"}, {}, processes);
    std::string message = byName.err;
    std::replace(message.begin(), message.end(), '\n', ' ');
    EXPECT_NE(message.find("process 20 runs " + said), std::string::npos) << byName.err;
    const CheckerRun json = check({"--json"}, {}, processes);
    EXPECT_TRUE(json.says(fact("path_through_its_root", true))) << json.out;
    EXPECT_TRUE(json.says(fact("path", own))) << json.out;
    EXPECT_TRUE(check({"--json", "--process", "game.exe"}, {}, processes)
                    .says(fact("processes", Json::array({{{"pid", 20}, {"path", own}, {"path_through_its_root", true}, {"path_replaced", false}},
                                                        {{"pid", 21}, {"path", "/games/b/game.exe"}, {"path_through_its_root", false}, {"path_replaced", false}}}))));
}

// --process finds a game by the name its command line gives too: started
// through a link of another name, that is the name Wine and ps show.
TEST(RunningGamesFound, ByTheNameItsCommandLineGives) {
    FakeProcess linked = process(20, "game.exe", running(build("A"), true), true, "/home/p/Desktop/mygame.exe");
    linked.commandName = "mygame.exe";
    const Processes processes = table({linked});
    for (const char* name : {"mygame.exe", "GAME.EXE"}) {
        const CheckerRun run = check({"--process", name}, {}, processes);
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(run.firstLine(), "Build A, process 20 (game.exe): the plug-in's changes are in place.");
    }
}

// More refusals of one reason than are named: the rest counted.
TEST(RunningGamesFound, ManyRefusalsOfOneReason) {
    List list;
    for (unsigned pid = 1; pid <= 7; ++pid) {
        list.push_back(refused(pid, ("p" + std::to_string(pid) + ".exe").c_str(), "another user's process"));
    }
    list.push_back(refused(9, "q.exe", "its memory cannot be read"));
    const CheckerRun text = check({}, {}, table(list));
    EXPECT_EQ(text.status, 2);
    EXPECT_EQ(text.firstLine(), "No running game found: none of the 8 running processes could be read by this user.");
    EXPECT_NE(unwrapped(text.out).find("Not read     p1.exe (process 1), p2.exe (process 2), p3.exe (process 3), "
                                       "p4.exe (process 4), p5.exe (process 5) and 2 more: another user's process. "
                                       "q.exe (process 9): its memory cannot be read."),
              std::string::npos)
        << text.out;
    // On Linux, where root may read them, the check again under sudo, as a
    // command; a reason sudo does not lift gets none.
    List linux = list;
    linux.push_back(refused(10, "r.exe", kPtraceRefusal));
    CheckerRun onLinux;
    onLinux.status = runCheckerKept({"--details"}, {}, table(linux), &onLinux.out, &onLinux.err, Speech::Linux, "menupatch-check");
    EXPECT_NE(unwrapped(onLinux.out).find("(kernel.yama.ptrace_scope is 1): run menupatch-check with sudo:"),
              std::string::npos)
        << onLinux.out;
    EXPECT_NE(onLinux.out.find("with sudo:\n             sudo menupatch-check --details\n"), std::string::npos)
        << onLinux.out;
    EXPECT_EQ(onLinux.out.find("sudo menupatch-check"), onLinux.out.rfind("sudo menupatch-check")) << onLinux.out;
    EXPECT_EQ(text.out.find("sudo"), std::string::npos) << text.out;
    // A dragged file's: the check of that file again.
    TempFolder temp;
    const std::string file = temp.path + "/game.exe";
    writeFile(file, gameExecutable(build("A")));
    CheckerRun fileOnLinux;
    fileOnLinux.status = runCheckerKept({file}, {}, table({refused(10, "game.exe", kPtraceRefusal)}), &fileOnLinux.out,
                                    &fileOnLinux.err, Speech::Linux, "menupatch-check");
    EXPECT_NE(fileOnLinux.out.find("\n             sudo menupatch-check " + file + "\n"), std::string::npos)
        << fileOnLinux.out;
}

std::vector<unsigned char> wrapped(const char* name) {
    std::vector<unsigned char> file = gameExecutable(build(name));
    std::string why;
    EXPECT_TRUE(wrapExecutable(&file, {}, &why)) << why;
    return file;
}

// The lines a console of 80x25 shows once the answer is printed, the prompt
// back below them: the last, as many as fill its rows as it wraps them.
std::vector<std::string> linesInView(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    std::vector<std::string> shown;
    std::size_t rows = 0;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        rows += terminalRows(*line + "\n");
        if (rows > kConsoleRows - 1) break;
        shown.push_back(*line);
    }
    return shown;
}

// Whether the verdict's first line is among them.
bool verdictInView(const std::string& out) {
    const std::vector<std::string> shown = linesInView(out);
    return std::find(shown.begin(), shown.end(), out.substr(0, out.find('\n'))) != shown.end();
}

// And what to do (its field's first line), where the answer has it.
bool verdictAndWhatToDoInView(const std::string& out) {
    const std::vector<std::string> shown = linesInView(out);
    const bool todo = out.find("What to do") == std::string::npos ||
                      std::any_of(shown.begin(), shown.end(),
                                  [](const std::string& line) { return line.rfind("What to do", 0) == 0; });
    return verdictInView(out) && todo;
}

// In a console of 80x25 (the terminal's rows counted as it wraps them), the
// verdict and what to do stay in view once the answer is printed, with two
// and with four other installs of the game running, their paths long, each
// said or listed by a command; and a path longer than the console keeps the
// verdict on the first line.
TEST(RunningGamesFound, TheVerdictAndWhatToDoStayInViewOf80x25) {
    TempFolder temp;
    const std::string folder = temp.make("Steam Library/steamapps/common/Space Game Definitive Edition/" +
                                         std::string(60, 'x'));
    const std::string plain = folder + "/game.exe";
    writeFile(plain, gameExecutable(build("A")));
    for (const unsigned count : {2u, 4u}) {
        List others;
        for (unsigned i = 1; i <= count; ++i) {
            others.push_back(process(100 + i, "game.exe", running(build("A"), false), false,
                                     "/home/player/Games/Space Game Definitive Edition (copy " + std::to_string(i) +
                                         ")/" + std::string(40, 'y') + "/game.exe"));
        }
        for (const Speech speech : {Speech::Windows, Speech::Linux}) {
            SCOPED_TRACE(std::to_string(count) + " others" + (speech == Speech::Linux ? " on Linux" : " on Windows"));
            CheckerRun run;
            run.status = runCheckerKept({plain}, {}, table(others), &run.out, &run.err, speech,
                                        "/home/player/Downloads/menupatch-1.6.0/menupatch-check");
            EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Build A: the plug-in will apply.") << run.out;
            EXPECT_TRUE(verdictAndWhatToDoInView(run.out)) << run.out;
            // Each said with its command, or all listed by one.
            if (count <= 2) {
                for (const FakeProcess& p : others) {
                    EXPECT_NE(run.out.find(" --pid " + std::to_string(p.pid) + "\n"), std::string::npos) << run.out;
                }
            } else {
                EXPECT_NE(run.out.find(" --process game.exe\n"), std::string::npos) << run.out;
            }
        }
    }
    // The command that lists them does.
    List four;
    for (unsigned i = 1; i <= 4; ++i) {
        four.push_back(process(100 + i, "game.exe", running(build("A"), false), false,
                               "/home/player/Games/Copy " + std::to_string(i) + "/game.exe"));
    }
    const CheckerRun listed = check({"--process", "game.exe"}, {}, table(four));
    for (const FakeProcess& p : four) {
        EXPECT_NE(unwrapped(listed.out + listed.err).find(p.runs), std::string::npos) << listed.out << listed.err;
    }
}

// In a console of 80x25, the verdict stays in view once the answer is
// printed, with five other installs of the game running, all listed by one
// command; and with three games found, each with what to do. An answer that
// runs longer ends with the verdict again.
TEST(RunningGamesFound, TheVerdictStaysInViewOf80x25) {
    TempFolder temp;
    const std::string folder = temp.make("Steam Library/steamapps/common/Space Game Definitive Edition");
    const std::string plain = folder + "/game.exe";
    writeFile(plain, gameExecutable(build("A")));
    const std::string hidden = temp.make("Hidden Copy") + "/game.exe";
    writeFile(hidden, wrapped("A"));
    List others;
    for (unsigned i = 1; i <= 5; ++i) {
        const std::string install = "/home/player/Games/Space Game Definitive Edition (copy " + std::to_string(i) + ")/game.exe";
        others.push_back(process(100 + i, "game.exe", running(build("A"), i % 2 == 0), i % 2 == 0, install));
    }
    List three;
    for (unsigned i = 1; i <= 3; ++i) {
        three.push_back(process(200 + i, "game.exe", running(build("A"), false), false,
                                "/home/player/.local/share/Steam/steamapps/common/Space Game Definitive Edition " +
                                    std::to_string(i) + "/game.exe"));
    }
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const List* processes;
        std::string firstLine;
    };
    const Case kCases[] = {
        {"PlainFile", {plain}, &others, "Build A: the plug-in will apply."},
        {"HiddenFile", {hidden}, &others, "Cannot tell from the file"},
        {"ThreeGamesFound", {}, &three, "The plug-in's changes are not in place in /home/player/"},
    };
    for (const Speech speech : {Speech::Windows, Speech::Linux}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (speech == Speech::Linux ? " on Linux" : " on Windows"));
            CheckerRun run;
            run.status = runCheckerKept(c.args, {}, table(*c.processes), &run.out, &run.err, speech,
                                    "/home/player/Downloads/menupatch-1.6.0/menupatch-check");
            EXPECT_EQ(run.firstLine().rfind(c.firstLine, 0), 0u) << run.out;
            EXPECT_TRUE(verdictInView(run.out)) << run.out;
            if (c.processes == &others) {
                EXPECT_NE(run.out.find(" --process game.exe\n"), std::string::npos) << run.out;
                continue;
            }
            for (const FakeProcess& p : *c.processes) {
                EXPECT_NE(unwrapped(run.out).find(p.runs), std::string::npos) << p.runs << "\n" << run.out;
            }
        }
    }
}

// Other installs of the dragged file's name running: one is said in a line of
// its own; two are said once, then a line and a --pid command each; more are
// said in one line, with the command that lists them.
TEST(RunningGamesFound, OtherInstallsSaidOnceFromTwoOn) {
    TempFolder temp;
    const std::string plain = temp.make("Space Game") + "/game.exe";
    writeFile(plain, gameExecutable(build("A")));
    for (unsigned count = 1; count <= 3; ++count) {
        SCOPED_TRACE(std::to_string(count) + " other installs");
        List others;
        for (unsigned i = 1; i <= count; ++i) {
            others.push_back(process(100 + i, "game.exe", running(build("A"), true), true,
                                     "/home/p/Games/Copy " + std::to_string(i) + "/game.exe"));
        }
        const CheckerRun run = check({plain}, {}, table(others));
        const std::string said = unwrapped(run.out);
        EXPECT_EQ(said.find("Other processes of this name run a file that is not this one") != std::string::npos,
                  count == 2)
            << said;
        EXPECT_EQ(said.find("runs a file of this name") != std::string::npos, count == 1) << said;
        if (count == 3) {
            EXPECT_NE(said.find("3 other processes of this name run a file that is not this one"), std::string::npos)
                << said;
            EXPECT_NE(run.out.find(" --process game.exe\n"), std::string::npos) << run.out;
            continue;
        }
        for (const FakeProcess& p : others) {
            EXPECT_NE(said.find(count == 1 ? "process 101 (game.exe) runs a file of this name, " + p.runs
                                           : "process " + std::to_string(p.pid) + " runs " + p.runs),
                      std::string::npos)
                << said;
            EXPECT_NE(run.out.find(" --pid " + std::to_string(p.pid) + "\n"), std::string::npos) << run.out;
        }
    }
}

// A dragged file whose game runs: where the file cannot tell, the running
// game that runs that very file answers; where it can, its state follows.
TEST(RunningGamesFound, ForADraggedFile) {
    TempFolder temp;
    const std::string hidden = temp.path + "/game.exe";
    const std::string plain = temp.make("plain") + "/game.exe";
    writeFile(hidden, wrapped("A"));
    writeFile(plain, gameExecutable(build("A")));
    const std::string hiddenC = temp.make("c") + "/game.exe";
    writeFile(hiddenC, wrapped("C"));
    const std::string link = temp.make("Desktop") + "/mygame.exe";
    std::filesystem::create_symlink(hidden, link);
    // Its game, with the changes, started before the file was written.
    const auto writtenSince = [](const std::string& file) {
        FakeProcess started = process(20, "game.exe", running(build("A"), true), true, file);
        started.fileChanged = true;
        return started;
    };
    const std::string elsewhere = temp.make("install2") + "/SpaceGame.exe";
    std::filesystem::create_hard_link(plain, elsewhere);
    FakeProcess linked = process(20, "game.exe", running(build("A"), true), true, link);
    linked.commandName = "mygame.exe";
    FakeProcess ended = process(20, "game.exe", running(build("A"), true), true, hidden);
    ended.failsAt = kProbeA;
    FakeProcess plainEnded = ended;
    plainEnded.runs = plain;
    // Its memory as the loader maps the wrapped file, before the wrapper has
    // run; the system cannot name its module yet.
    const auto wrappedImage = std::make_shared<PeImage>();
    ASSERT_EQ(readPeImage(wrapped("A"), wrappedImage.get()).problem, ImageProblem::None);
    FakeProcess starting = process(20, "game.exe", wrappedImage, false, hidden);
    starting.unnamed = true;
    struct Case {
        const char* name;
        std::string file;
        std::vector<FakeProcess> processes;
        int status;
        std::string firstLine;
        std::string says;
        std::vector<std::string> runningGames;  // "pid applied"
    };
    const Case kCases[] = {
        {"HiddenFile_ItsGameRuns",
         hidden,
         {process(20, "game.exe", running(build("A"), true), true, hidden)},
         0,
         "Build A, process 20 (game.exe): the plug-in's changes are in place.",
         "\n\nAnswered by  the running game, process 20 (game.exe), which runs this file: the file "
         "cannot tell, "
         "since what the plug-in reads is encrypted or compressed in the file, and restored when "
         "the game starts.\n\nThe file\n",
         {"20 yes"}},
        {"HiddenFile_ItsGameWithoutThePlugIn",
         hidden,
         {process(20, "GAME.EXE", running(build("A"), false), false, hidden)},
         1,
         "Build A, process 20 (GAME.EXE): the plug-in's changes are not in place (the game's own "
         "rows are there).",
         "\nThe file\nExecutable   " + hidden,
         {"20 no"}},
        // Build C has no signature, and without the plug-in nothing else
        // marks it: its code is there, so it is running, not starting.
        {"HiddenBuildC_ItsGameWithoutThePlugIn",
         hiddenC,
         {process(20, "game.exe", running(build("C"), false), false, hiddenC)},
         1,
         "Build C, process 20 (game.exe): the plug-in's changes are not in place (the game's own rows are there).",
         "Answered by  the running game, process 20",
         {"20 no"}},
        // Of the same name, but another install: not the file's game, and
        // said so, with how to check that one.
        {"HiddenFile_AnotherInstallRuns",
         hidden,
         {process(20, "game.exe", running(build("A"), true), true, plain)},
         2,
         "Cannot tell from the file",
         "Running      process 20 (game.exe) runs a file of this name, " + plain + ", that is not this one, or "
         "cannot be proven to be (another install, a copy, a sandbox's or an overlay's view). To check that game, "
         "from a command prompt: menupatch-check --pid 20\n",
         {}},
        // Started through a link of another name, which the player drags: the
        // process list names the file it maps, its command line the link.
        {"LinkOfAnotherName_ItsGameRuns",
         link,
         {linked},
         0,
         "Build A, process 20 (game.exe): the plug-in's changes are in place.",
         "Answered by  the running game, process 20 (game.exe), which runs this file",
         {"20 yes"}},
        {"HiddenFile_ItsGameCannotBeRead",
         hidden,
         {ended},
         2,
         "Cannot tell: process 20 (game.exe) could not be read: it has ended (4 bytes at "
         "0x667BF0).",
         "Answered by  the running game, process 20",
         {"20 null"}},
        {"PlainFile_ItsGameRuns",
         plain,
         {process(20, "game.exe", running(build("A"), true), true, plain)},
         0,
         "Build A: the plug-in will apply.",
         "\n\nIn the running game (process 20): the changes are in place.\n",
         {"20 yes"}},
        {"PlainFile_ItsGameWithoutThePlugIn",
         plain,
         {process(20, "game.exe", running(build("A"), false), false, plain)},
         0,
         "Build A: the plug-in will apply.",
         "\n\nIn the running game (process 20): the changes are not in place.\n",
         {"20 no"}},
        {"PlainFile_NothingRuns", plain, {}, 0, "Build A: the plug-in will apply.", "", {}},
        // Another install runs, not this file: said, as for a file that cannot tell.
        // A hard link of another name beside it runs (SpaceGame.exe): that very
        // file from its folder, so its game; a program of another name that
        // runs another file is none of its business.
        {"PlainFile_AHardLinkOfAnotherNameRuns",
         plain,
         {process(20, "SpaceGame.exe", running(build("A"), true), true, plain),
          process(21, "tool.exe", running(build("A"), false), false, hidden)},
         0,
         "Build A: the plug-in will apply.",
         "\n\nIn the running game (process 20): the changes are in place.\n",
         {"20 yes"}},
        // The same file under another name in another folder (a hard-linked
        // install, a link on the desktop it was started through): named.
        {"PlainFile_ItRunsUnderAnotherNameElsewhere",
         plain,
         {process(20, "SpaceGame.exe", running(build("A"), false), false, elsewhere)},
         0,
         "Build A: the plug-in will apply.",
         "Running      process 20 (SpaceGame.exe) runs a file of this name, " + elsewhere + ", that is not this one",
         {}},
        // An updater renamed the running file (game_old.exe) and wrote a new
        // one: the game runs the old file, by its command line still game.exe.
        {"PlainFile_TheRunningFileRenamedByAnUpdater",
         plain,
         {[&] {
             FakeProcess old = process(20, "game_old.exe", running(build("A"), true), true, temp.path + "/plain/game_old.exe");
             old.commandName = "game.exe";
             return old;
         }()},
         0,
         "Build A: the plug-in will apply.",
         "Running      process 20 (game_old.exe) runs a file of this name, " + temp.path + "/plain/game_old.exe, that is "
         "not this one",
         {}},
        // Written since its game started (patched in place, the same file):
        // the game's memory is no answer for the file as it is now.
        {"PlainFile_WrittenSinceItsGameStarted",
         plain,
         {writtenSince(plain)},
         0,
         "Build A: the plug-in will apply.",
         "Running      process 20 (game.exe) runs this file as it was when the game started: the file has been "
         "written since (an update, a patch), so the game's memory is no answer for it, and this answer is the "
         "file's as it is now. To check that game, from a command prompt: menupatch-check --pid 20\n",
         {}},
        {"HiddenFile_WrittenSinceItsGameStarted",
         hidden,
         {writtenSince(hidden)},
         2,
         "Cannot tell from the file",
         "runs this file as it was when the game started",
         {}},
        // Its game's file deleted or replaced on disk since it started: said, by
        // the path that named it.
        {"PlainFile_ItsGamesFileReplacedSince",
         plain,
         {[&] {
             FakeProcess replaced = process(20, "game.exe", running(build("A"), true), true, temp.path + "/old/game.exe");
             replaced.replaced = true;
             return replaced;
         }()},
         0,
         "Build A: the plug-in will apply.",
         "Running      process 20 (game.exe) runs a file of this name, " + temp.path +
             "/old/game.exe (deleted or replaced on disk since the game started), that is not this one",
         {}},
        {"PlainFile_AnotherInstallRuns",
         plain,
         {process(20, "game.exe", running(build("A"), false), false, hidden)},
         0,
         "Build A: the plug-in will apply.",
         "Running      process 20 (game.exe) runs a file of this name, " + hidden + ", that is not this one, or "
         "cannot be proven to be (another install, a copy, a sandbox's or an overlay's view). To check that game, "
         "from a command prompt: menupatch-check --pid 20\n",
         {}},
        {"PlainFile_ItsGameCannotBeRead",
         plain,
         {plainEnded},
         0,
         "Build A: the plug-in will apply.",
         "\n\nIn the running game (process 20): its memory could not be read (it has ended",
         {"20 null"}},
        // A process of its name that may not be read may be its game: said, with why and what to do.
        {"HiddenFile_AProcessOfItsNameMayNotBeRead",
         hidden,
         {refused(20, "game.exe", "another user's process: run menupatch-check as that user, or with sudo")},
         2,
         "Cannot tell from the file",
         "Running      a process of this name runs, but could not be read, so whether it is this game cannot "
         "be told.\nNot read     game.exe (process 20): another user's process: run menupatch-check as that "
         "user, or with sudo.",
         {}},
        // Started suspended, or its wrapper not yet done: the running image holds
        // the file's hidden bytes still, and no more than the file can it tell.
        {"HiddenFile_ItsGameStillStarting",
         hidden,
         {starting},
         2,
         "Cannot tell: process 20 (game.exe) holds none of the game's code yet where the plug-in reads: it may "
         "still be starting.",
         "What to do   Check again once the game runs (its menu shows).",
         {"20 null"}},
    };
    // Dragged while its running copy has the changes in place: nothing to do, and said so.
    const CheckerRun inPlace = check({plain}, {}, table({process(20, "game.exe", running(build("A"), true), true, plain)}));
    EXPECT_NE(unwrapped(inPlace.out).find("What to do   Nothing: the game runs from this file with the plug-in's "
                                          "changes in place."),
              std::string::npos)
        << inPlace.out;
    EXPECT_FALSE(inPlace.says("Put menupatch.dll")) << inPlace.out;
    // Two games run this file, one without the changes: never "Nothing" beside "not in place".
    const CheckerRun both = check({plain}, {}, table({process(20, "game.exe", running(build("A"), true), true, plain),
                                                      process(21, "game.exe", running(build("A"), false), false, plain)}));
    EXPECT_FALSE(both.says("Nothing")) << both.out;
    EXPECT_TRUE(both.says("the changes are not in place")) << both.out;
    // menupatch.dll there already (in any case, as Windows and Wine find it):
    // never told to put it there; where the game runs without it, to start it again.
    const std::string ready = temp.make("ready") + "/game.exe";
    writeFile(ready, gameExecutable(build("A")));
    writeFile(temp.path + "/ready/MenuPatch.DLL", {'M', 'Z'});
    const CheckerRun besideIt = check({ready});
    const CheckerRun besideRunning = check({ready}, {}, table({process(20, "game.exe", running(build("A"), false), false, ready)}));
    for (const CheckerRun* run : {&besideIt, &besideRunning}) EXPECT_FALSE(run->says("Put menupatch.dll")) << run->out;
    EXPECT_NE(unwrapped(besideIt.out).find("What to do   Nothing to put in place: menupatch.dll is in the game's folder "
                                           "already, beside game.exe. Start the game,"),
              std::string::npos)
        << besideIt.out;
    EXPECT_NE(unwrapped(besideRunning.out).find("but the running game has not loaded it: quit the game and start it again."),
              std::string::npos)
        << besideRunning.out;
    // Without menupatch.dll beside it, and its game running without the changes:
    // put it there; never "already in the game's folder".
    const CheckerRun withoutIt =
        check({plain}, {}, table({process(20, "game.exe", running(build("A"), false), false, plain)}));
    EXPECT_NE(unwrapped(withoutIt.out).find("What to do   Put menupatch.dll in the game's folder, beside game.exe, and "
                                            "start the game."),
              std::string::npos)
        << withoutIt.out;
    EXPECT_FALSE(withoutIt.says("already")) << withoutIt.out;
    EXPECT_TRUE(check({"--json", ready}).says(fact("plugin_beside", true)));
    EXPECT_TRUE(check({"--json", plain}).says(fact("plugin_beside", false)));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Processes processes = table(c.processes);
        const CheckerRun text = check({c.file}, {}, processes);
        const CheckerRun json = check({"--json", c.file}, {}, processes);

        EXPECT_EQ(text.status, c.status) << text.out << text.err;
        EXPECT_EQ(json.status, c.status);
        EXPECT_EQ(text.firstLine().rfind(c.firstLine, 0), 0u) << text.out;
        EXPECT_NE(unwrapped(text.out).find(c.says), std::string::npos) << text.out;
        EXPECT_EQ(text.says("In the running game"), c.runningGames.size() == 1 && c.file == plain)
            << text.out;
        JsonValue report;
        ASSERT_TRUE(parseJson(json.out, &report)) << json.out;
        // The file's own facts stay the file's; the running game's have a field of their own.
        EXPECT_EQ(report["check"].text, c.file == plain ? "fit" : "hidden");
        const auto refusals = std::count_if(c.processes.begin(), c.processes.end(),
                                            [](const FakeProcess& p) { return p.image == nullptr && p.openFails.empty(); });
        EXPECT_EQ(report["running_not_read"].items.size(), static_cast<std::size_t>(refusals));
        // Those of its name that run something else: listed, with the path they run.
        // (Of its name, by the file it maps or by its command line: a process
        // of another name is its game only where it runs this very file.)
        const auto ofItsName = [&c](const FakeProcess& p) {
            const std::string name = std::filesystem::path(c.file).filename().string();
            return sameFileName(p.name, name) || sameFileName(p.commandName, name);
        };
        const auto others = std::count_if(c.processes.begin(), c.processes.end(), [&](const FakeProcess& p) {
            std::error_code error;
            return p.image != nullptr && p.openFails.empty() && (p.runs != c.file || p.fileChanged) &&
                   (ofItsName(p) || std::filesystem::equivalent(p.runs, c.file, error));
        });
        ASSERT_EQ(report["running_others"].items.size(), static_cast<std::size_t>(others)) << json.out;
        for (std::size_t i = 0; i < report["running_others"].items.size(); ++i) {
            const JsonValue& other = report["running_others"].items[i];
            EXPECT_EQ(other["path"].text, c.processes[i].runs) << json.out;
            EXPECT_EQ(other["file_changed"].text, c.processes[i].fileChanged ? "true" : "false") << json.out;
            EXPECT_EQ(other["path_replaced"].text, c.processes[i].replaced ? "true" : "false") << json.out;
        }
        ASSERT_EQ(report["running_games"].items.size(), c.runningGames.size()) << json.out;
        for (std::size_t i = 0; i < c.runningGames.size(); ++i) {
            const JsonValue& game = report["running_games"].items[i];
            const std::string applied =
                game["applied"].kind == JsonValue::Kind::Null ? "null" : game["applied"].text;
            EXPECT_EQ(game["pid"].text + " " + applied, c.runningGames[i]);
            // Which file it runs, read or not.
            EXPECT_EQ(game["path"].text, c.processes[i].runs) << json.out;
        }
    }
    // Every command keeps the options the player gave that still apply: the
    // details, and the settings folder.
    const std::string settings = temp.make("settings");
    const CheckerRun withOptions =
        check({"--details", "--settings", settings, hidden}, {},
              table({process(20, "game.exe", running(build("A"), false), false, plain)}));
    EXPECT_TRUE(withOptions.says("menupatch-check --details --pid 20\n")) << withOptions.out;
    const CheckerRun everyPlace = check({"--settings", settings, plain});
    EXPECT_NE(unwrapped(everyPlace.out).find("Every place it changes, from a command prompt:"),
              std::string::npos) << everyPlace.out;
    EXPECT_TRUE(everyPlace.says("menupatch-check --details --settings " + settings + " " + plain + "\n"))
        << everyPlace.out;
}

}  // namespace
