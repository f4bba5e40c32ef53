// What players read, over the answers they get most: each fits a screenful
// and 80 columns, keeps the details to --details, speaks the player's words,
// and each checker speaks for its platform. --json is JSON whatever happens.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "checker/tell/columns.h"
#include "checker/tell/words.h"
#include "substitute_host/game_executable.h"
#include "tests/support/checker_run.h"
#include "tests/support/drm_wrapper.h"
#include "tests/support/temp_folder.h"

namespace {

GameSetup build(const char* name) {
    GameSetup setup;
    setupOfBuild(name, &setup);
    return setup;
}

std::vector<unsigned char> wrapped(const char* name) {
    std::vector<unsigned char> file = gameExecutable(build(name));
    std::string why;
    EXPECT_TRUE(wrapExecutable(&file, {}, &why)) << why;
    return file;
}

CheckerRun checkIn(Speech speech, const std::vector<std::string>& args, const Processes& processes = noProcesses()) {
    CheckerRun run;
    run.status = runCheckerKept(args, {}, processes, &run.out, &run.err, speech);
    return run;
}

// The game's memory with the plug-in's changes in place.
std::shared_ptr<PeImage> patchedGame(const GameSetup& setup) {
    std::vector<unsigned char> game = gameBytesOf(setup);
    PeImage image;
    readPeImage(gameExecutable(setup, game), &image);
    TempFolder temp;
    for (const WrittenRun& run : checkGameFile(image, settingsFolderAsIs(temp.path)).changes) {
        std::copy(run.after.begin(), run.after.end(), game.begin() + (run.address - kGameBegin));
    }
    const auto running = std::make_shared<PeImage>();
    readPeImage(gameExecutable(setup, game), running.get());
    return running;
}

// The answers players get, in a folder of their own: a game of each kind, a
// launcher beside one, the plug-in, a folder, and a double-click on games running.
struct Scene {
    TempFolder temp;
    std::string game;
    std::string launcher;
    std::string hidden;
    std::string none;
    Processes running;
    Scene() {
        game = temp.make("My Game") + "/game.exe";
        writeFile(game, gameExecutable(build("A")));
        launcher = temp.path + "/My Game/launcher.exe";
        GameSetup other = build("C");
        other.overridePageBase = true;
        other.pageBase = 0;
        writeFile(launcher, gameExecutable(other));
        hidden = temp.make("wrapped") + "/game.exe";
        writeFile(hidden, wrapped("A"));
        none = temp.make("none") + "/tool.exe";
        writeFile(none, gameExecutable(other));
        writeFile(temp.path + "/My Game/menupatch.dll", gameExecutable(other));
        FakeProcess inPlace;
        inPlace.pid = 20;
        inPlace.name = "game.exe";
        inPlace.image = patchedGame(build("A"));
        inPlace.pluginLoaded = true;
        running = fakeProcesses(std::make_shared<std::vector<FakeProcess>>(std::vector<FakeProcess>{inPlace}));
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> answers() const {
        return {{"build A", {game}},
                {"launcher", {launcher}},
                {"hidden", {hidden}},
                {"none of the builds", {none}},
                {"the plug-in", {temp.path + "/My Game/menupatch.dll"}},
                {"a folder", {temp.path + "/My Game"}},
                {"double-click", {}},
                {"by its process id", {"--pid", "20"}}};
    }
};

// A screenful (a console window of 25 rows), every line within 80 columns; the
// details not in it, but with --details; the verdict again at the end there.
TEST(ReportWords, EachAnswerFitsAScreenfulOf80Columns) {
    const Scene scene;
    for (const Speech speech : {Speech::Windows, Speech::Linux}) {
        for (const auto& [name, args] : scene.answers()) {
            SCOPED_TRACE(name + (speech == Speech::Windows ? " on Windows" : " on Linux"));
            const CheckerRun run = checkIn(speech, args, scene.running);
            std::istringstream lines(run.out);
            std::size_t count = 0;
            for (std::string line; std::getline(lines, line); ++count) {
                // A name longer than what is left of its line stands whole on one of its own.
                if (line.find(scene.temp.path) == std::string::npos) {
                    EXPECT_LE(line.size(), 80u) << line;
                }
            }
            EXPECT_LE(count, 20u) << run.out;
            for (const char* detail : {"   #  action  key", "Flag operand at", "PE32 for i386", "0x4966A0"}) {
                EXPECT_FALSE(run.says(detail)) << detail << "\n" << run.out;
            }
            std::vector<std::string> detailed = args;
            detailed.insert(detailed.begin(), "--details");
            const CheckerRun details = checkIn(speech, detailed, scene.running);
            std::istringstream longer(details.out);
            for (std::string line; std::getline(longer, line);) {
                // A row table's lines, and the names, are what they are; the rest wraps.
                if (line.find(scene.temp.path) == std::string::npos) {
                    EXPECT_LE(line.size(), 80u) << line;
                }
            }
        }
    }
    // With the details of a game that applies, the verdict stands at the end
    // too; what the executable is stands under its name.
    const CheckerRun details = checkIn(Speech::Windows, {"--details", scene.game});
    EXPECT_TRUE(details.says("\nExecutable   " + scene.game + "\n             PE32 for i386")) << details.out;
    EXPECT_EQ(details.out.substr(details.out.size() - 34), "\nBuild A: the plug-in will apply.\n") << details.out;
}

// Lines as a terminal counts them: East Asian letters take two columns, so a
// name of them wraps sooner, and stands whole on a line of its own where it
// is longer than the room after a field's label. --help fits too.
TEST(ReportWords, ColumnsAsATerminalCountsThem) {
    TempFolder temp;
    const std::string folder = temp.make("星の海の物語_決定版");  // 星の海の物語_決定版
    const std::string game = folder + "/星の海の物語_決定版.exe";
    writeFile(game, gameExecutable(build("A")));
    const std::string longer = temp.make(std::string(30, 'x') + " 星の海") + "/game.exe";
    writeFile(longer, gameExecutable(build("A")));
    for (const Speech speech : {Speech::Windows, Speech::Linux}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{game}, {"--details", game}, {longer}, {"--help"}}) {
            const CheckerRun run = checkIn(speech, args);
            SCOPED_TRACE(run.out);
            std::istringstream lines(run.out);
            for (std::string line; std::getline(lines, line);) {
                // A command stands whole, however long.
                if (line.find("menupatch-check ") != std::string::npos && line.rfind("    ", 0) == 0) continue;
                EXPECT_LE(columns(line), 80u) << line;
            }
            if (args.front() != "--help") {
                const std::string& file = args.back();
                EXPECT_TRUE(run.says("\n" + file + "\n") || run.says("Executable   " + file + "\n")) << file;
            }
        }
    }
}

// A name that fits a line is never pushed past 80 columns by the marks that
// close it: it ends its line, and they begin the next (else the terminal shows
// a lone "," on a row of its own). East Asian names count two columns a letter.
TEST(ReportWords, ClosingMarksNeverPushANamePast80) {
    const std::string latin = "/home/p/Games/" + std::string(62, 'x') + ".exe";       // 80 columns
    const std::string wide = "/g/" + std::string(51, 'y') + "/長い長い長い長い長い.exe";  // 79 columns
    ASSERT_EQ(columns(latin), 80u);
    ASSERT_EQ(columns(wide), 79u);
    const std::pair<std::string, std::string> kCases[] = {
        {field("Running", "process 20 (game.exe) runs a file of this name, " + named(latin) + ", that is not this one."),
         latin},
        {paragraph("Cannot tell: process 20 (" + named(wide) + "): it could not be read."), wide},
        {paragraph("Cannot tell: process 20 (" + named(latin) + "): it could not be read."), latin},
        {field("Executable", named(wide) + "."), wide},
    };
    for (const auto& [text, name] : kCases) {
        const std::string shown = keptWhole(text);
        std::istringstream lines(shown);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(columns(line), 80u) << shown;
        EXPECT_NE(shown.find(name), std::string::npos) << shown;
    }
}

// Words a player can act on: none of the jargon in what they read by default.
TEST(ReportWords, NoJargonByDefault) {
    const Scene scene;
    for (const auto& [name, args] : scene.answers()) {
        SCOPED_TRACE(name);
        const CheckerRun run = checkIn(Speech::Windows, args, scene.running);
        // A command is the checker's own words, not jargon: left out.
        std::string words;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("    menupatch-check ") == std::string::npos) words += line + "\n";
        }
        for (const char* jargon : {"slot", "operand", "55 89 E5 53", "(with \"\")", "section .", "MZ header",
                                   "left to be filled", "pid ", "none of the 0"}) {
            EXPECT_EQ(words.find(jargon), std::string::npos) << jargon << "\n" << run.out;
        }
    }
}

// Each checker speaks for its platform: on Linux no one drags or
// double-clicks; the commands are shown as they are typed.
TEST(ReportWords, EachCheckerSpeaksForItsPlatform) {
    const Scene scene;
    for (const auto& [name, args] : scene.answers()) {
        SCOPED_TRACE(name);
        const CheckerRun onLinux = checkIn(Speech::Linux, args, scene.running);
        EXPECT_FALSE(onLinux.says("drag")) << onLinux.out;
        EXPECT_FALSE(onLinux.says("double-click")) << onLinux.out;
        EXPECT_FALSE(onLinux.says("from a prompt")) << onLinux.out;
    }
    const CheckerRun hidden = checkIn(Speech::Linux, {scene.hidden});
    EXPECT_TRUE(unwrapped(hidden.out).find("check this file again, which then reads the game as it runs: "
                                           "menupatch-check " + scene.hidden + " or look at every running game: "
                                           "menupatch-check\n") != std::string::npos)
        << hidden.out;
    // Its messages on standard error too: an internet shortcut names no file.
    writeFile(scene.temp.path + "/Game.url", std::vector<unsigned char>{'[', 'I', 'n', 't', 'e', 'r', 'n', 'e', 't',
                                                                       'S', 'h', 'o', 'r', 't', 'c', 'u', 't', ']',
                                                                       '\n', 'U', 'R', 'L', '=', 'x', '\n'});
    const CheckerRun url = checkIn(Speech::Linux, {scene.temp.path + "/Game.url"});
    EXPECT_EQ(url.status, 2);
    EXPECT_FALSE(url.err.find("drag") != std::string::npos) << url.err;
    EXPECT_TRUE(isMessage(url.err)) << url.err;
    // Never a command with a placeholder in it, which would not run as printed.
    EXPECT_NE(oneLine(url.err).find("then run menupatch-check with the path of the .exe there.\n"), std::string::npos)
        << url.err;
    const CheckerRun none = checkIn(Speech::Linux, {});
    EXPECT_EQ(none.firstLine(), "No running game found: no Windows program runs under Wine or Proton.");
    EXPECT_TRUE(unwrapped(none.out).find("run menupatch-check with the path of its executable (or its shortcut). "
                                         "To check the running game") != std::string::npos)
        << none.out;
    // menupatch.dll dragged from outside a game's folder.
    const std::string loose = scene.temp.make("Downloads") + "/menupatch.dll";
    std::filesystem::copy_file(scene.temp.path + "/My Game/menupatch.dll", loose);
    const CheckerRun plugin = checkIn(Speech::Linux, {loose});
    EXPECT_EQ(plugin.firstLine(), "This is menupatch.dll, the plug-in, not the game: run menupatch-check with the "
                                  "path of the game's executable instead.");
    for (const CheckerRun* run : {&url, &none, &plugin}) {
        EXPECT_EQ((run->out + run->err).find("GAME.exe"), std::string::npos) << run->out << run->err;
    }
}

// The answer first, for the file the player meant: the plug-in, or a folder.
TEST(ReportWords, ThePlugInAndAFolderDraggedForTheGame) {
    const Scene scene;
    // Windows and Wine load it in any case of its name.
    const std::string otherCase = scene.temp.make("Mods") + "/MenuPatch.DLL";
    std::filesystem::copy_file(scene.temp.path + "/My Game/menupatch.dll", otherCase);
    const CheckerRun plugin = check({otherCase});
    EXPECT_EQ(plugin.status, 1);
    EXPECT_EQ(plugin.firstLine(),
              "This is menupatch.dll, the plug-in, not the game: drag the game's executable instead onto "
              "menupatch-check.");
    EXPECT_TRUE(plugin.says("Put menupatch.dll in the game's folder")) << plugin.out;
    // From the game's folder, where it belongs already: the game beside it named, nothing to move.
    const CheckerRun inPlace = check({scene.temp.path + "/My Game/menupatch.dll"});
    const CheckerRun inPlaceJson = check({"--json", scene.temp.path + "/My Game/menupatch.dll"});
    EXPECT_EQ(inPlace.status, 1);
    EXPECT_EQ(inPlace.firstLine(), "This is menupatch.dll, the plug-in, not the game: game.exe beside it is build A: "
                                   "drag that one onto menupatch-check.");
    EXPECT_FALSE(inPlace.says("Put menupatch.dll")) << inPlace.out;
    EXPECT_TRUE(inPlaceJson.says(fact("check", "plugin"))) << inPlaceJson.out;
    EXPECT_TRUE(inPlaceJson.says(fact("beside", Json::array({{{"file", scene.game}, {"build", "A"}, {"applies", true}}}))))
        << inPlaceJson.out;
    // The game's folder, for the game: answered as the game, in the same words,
    // with the folder it was found in under the verdict.
    const CheckerRun folder = check({scene.temp.path + "/My Game"});
    const CheckerRun game = check({scene.game});
    EXPECT_EQ(folder.status, game.status);
    EXPECT_EQ(folder.firstLine(), game.firstLine());
    EXPECT_EQ(folder.firstLine(), "Build A: the plug-in will apply.");
    EXPECT_TRUE(folder.says("Found        in the folder " + scene.temp.path + "/My Game:\nExecutable   " + scene.game))
        << folder.out;
    const CheckerRun folderJson = check({"--json", scene.temp.path + "/My Game"});
    EXPECT_TRUE(folderJson.says(fact("verdict", "applies"))) << folderJson.out;
    EXPECT_TRUE(folderJson.says(fact("executable", scene.game))) << folderJson.out;
    EXPECT_TRUE(folderJson.says(fact("found_in", scene.temp.path + "/My Game"))) << folderJson.out;
    // Two of the game's executables in it: each named, with what the plug-in does and its check.
    std::filesystem::copy_file(scene.game, scene.temp.path + "/My Game/game_backup.exe");
    const CheckerRun two = check({scene.temp.path + "/My Game"});
    const CheckerRun twoJson = check({"--json", scene.temp.path + "/My Game"});
    EXPECT_EQ(two.status, 0);
    EXPECT_EQ(two.firstLine(), "This is a folder: 2 executables in it are the game's, and the plug-in will apply to "
                               "each.");
    EXPECT_NE(unwrapped(two.out).find("game.exe: build A, the plug-in will apply; drag that one onto menupatch-check."),
              std::string::npos)
        << two.out;
    EXPECT_NE(unwrapped(two.out).find("game_backup.exe: build A, the plug-in will apply;"), std::string::npos) << two.out;
    EXPECT_TRUE(twoJson.says(fact("check", "folder"))) << twoJson.out;
    EXPECT_TRUE(twoJson.says(fact("verdict", "applies"))) << twoJson.out;
    // One of them whose file cannot tell: the folder's answer is the worst of its games'.
    std::vector<unsigned char> wrapped = gameExecutable(GameSetup{});
    std::string why;
    ASSERT_TRUE(wrapExecutable(&wrapped, {}, &why)) << why;
    writeFile(scene.temp.path + "/My Game/game_backup.exe", wrapped);
    const CheckerRun mixed = check({scene.temp.path + "/My Game"});
    const CheckerRun mixedJson = check({"--json", scene.temp.path + "/My Game"});
    EXPECT_EQ(mixed.status, 2);
    EXPECT_EQ(mixed.firstLine(), "This is a folder: 2 executables in it are the game's, and the plug-in applies to "
                                 "some; of one at least the file cannot tell.");
    EXPECT_EQ(mixedJson.status, 2);
    EXPECT_TRUE(mixedJson.says(fact("verdict", "cannot_tell"))) << mixedJson.out;
}

// --json is JSON, always, with the reason, and the exit status as ever.
TEST(ReportWords, JsonWhateverHappens) {
    TempFolder temp;
    writeFile(temp.path + "/notes.txt", {'h', 'i'});
    std::vector<unsigned char> wide = gameExecutable(GameSetup{});
    wide[kExeNtHeader + 4] = 0x64;
    wide[kExeNtHeader + 5] = 0x86;
    writeFile(temp.path + "/x64.exe", wide);
    const std::pair<std::vector<std::string>, int> kCases[] = {
        {{temp.path + "/none.exe"}, 2},  {{temp.path}, 2},        {{temp.path + "/notes.txt"}, 2},
        {{temp.path + "/x64.exe"}, 2},   {{"--pid", "0"}, 2},     {{"--settings"}, 2},
        {{"--pid", "999999999"}, 2},     {{"--process", "none.exe"}, 2},
    };
    for (const auto& [args, status] : kCases) {
        std::vector<std::string> asJson = args;
        asJson.insert(asJson.begin(), "--json");
        SCOPED_TRACE(asJson.back());
        const CheckerRun run = check(asJson);
        EXPECT_EQ(run.status, status);
        EXPECT_EQ(run.err, "");
        const Json said = Json::parse(run.out, nullptr, false);
        ASSERT_TRUE(said.is_object()) << run.out;
        EXPECT_TRUE(said["reason"].is_string() && !said["reason"].get<std::string>().empty()) << run.out;
    }
}

// A wrapped game whose sections all share a name: they are told apart by number.
TEST(ReportWords, SectionsOfOneNameToldApartByNumber) {
    TempFolder temp;
    std::vector<unsigned char> file = wrapped("A");
    const std::size_t count = file[kExeNtHeader + 6] | file[kExeNtHeader + 7] << 8;
    const std::size_t table = kExeNtHeader + 24 + (file[kExeNtHeader + 20] | file[kExeNtHeader + 21] << 8);
    for (std::size_t i = 0; i < count; ++i) {
        const char name[8] = {'.', 't', 'e', 'x', 't', 0, 0, 0};
        std::copy(name, name + 8, file.begin() + table + 40 * i);
    }
    writeFile(temp.path + "/game.exe", file);
    const CheckerRun run = check({"--details", temp.path + "/game.exe"});
    EXPECT_TRUE(unwrapped(run.out).find("its entry point lies in section " + std::to_string(count) +
                                        " (.text), not in section 1 (.text), its first section of code") !=
                std::string::npos)
        << run.out;
}

// A figure over its limit reads as over it.
TEST(ReportWords, FiguresOverTheirLimitReadSo) {
    const std::tuple<double, double, int, std::string, std::string> kCases[] = {
        {3.04, 3.0, 1, "3.04", "3.00"},  {3.3, 3.0, 1, "3.3", "3.0"},     {2.96, 3.0, 1, "3.0", "3.0"},
        {7.301, 7.3, 2, "7.301", "7.300"}, {7.8, 7.3, 2, "7.80", "7.30"},
    };
    for (const auto& [measure, limit, decimals, shownMeasure, shownLimit] : kCases) {
        const auto [a, b] = measureAndLimit(measure, limit, decimals);
        EXPECT_EQ(a, shownMeasure) << measure;
        EXPECT_EQ(b, shownLimit) << limit;
    }
}

}  // namespace
