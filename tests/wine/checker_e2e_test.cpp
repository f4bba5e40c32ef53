// menupatch-check.exe under Wine: on game executables the tests write, against
// what the real DLL does in the substitute host laid out the same way, and on
// the substitute host running as a game.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "substitute_host/game_executable.h"
#include "tests/support/report_text.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/expected_rows.h"
#include "tests/support/json_reader.h"
#include "tests/support/shell_link_file.h"
#include "tests/wine/wine_host.h"

namespace {

// The value of a top-level key of the checker's JSON, as its text: a string's
// own, a number's or a literal's spelling, an array or object as JSON.
std::string jsonValue(const std::string& text, const std::string& key) {
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains(key)) return "<absent>";
    const Json& value = json[key];
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Names a player's folders may have: Cyrillic, CJK and an emoji (beyond UTF-16's first plane).
const std::string kFolderInAnyScript = "Игры 游戏 🎮";

JsonValue parsed(const ProgramRun& run) {
    JsonValue value;
    EXPECT_TRUE(parseJson(run.out, &value)) << "not one valid JSON object: " << run.out;
    return value;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A unique name for what a test puts where other tests' files may be.
std::string uniqueName(const TempFolder& temp) { return std::filesystem::path(temp.path).filename().string(); }

TEST(CheckerUnderWine, NamesInAnyScript_AbsoluteRelativeSettingsAndShortcut) {
    TempFolder temp;
    const std::string folder = temp.make(kFolderInAnyScript);
    const std::string exe = folder + "/игра.exe";
    writeFile(exe, gameExecutable(GameSetup{}));
    writeSettingsFile(folder, 2048, {0x01});
    const std::string settings = temp.make("Настройки 設定 ⚙");
    writeSettingsFile(settings, 2048, {0xFF});
    ShellLinkParts link;
    link.ansiPath = "Z:\\?";
    link.unicodePath = windowsPath(exe);
    const std::string shortcut = temp.path + "/Игра 🎮.lnk";
    writeFile(shortcut, shellLinkFile(link));

    const ProgramRun text = runChecker({windowsPath(exe)});
    const ProgramRun absolute = runChecker({"--json", windowsPath(exe)});
    const ProgramRun relative = runChecker({"--json", "игра.exe"}, folder);
    const ProgramRun named = runChecker({"--json", "--settings", windowsPath(settings), windowsPath(exe)});
    const ProgramRun followed = runChecker({windowsPath(shortcut)});

    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.firstLine(), "Build A: the plug-in will apply.");
    EXPECT_TRUE(text.says("Executable   " + windowsPath(exe) + "\n")) << text.out;
    const JsonValue a = parsed(absolute);
    const JsonValue r = parsed(relative);
    EXPECT_EQ(a["file"].text, windowsPath(exe));
    EXPECT_EQ(r["file"].text, "игра.exe");
    for (const JsonValue* json : {&a, &r}) {
        EXPECT_EQ((*json)["applies"].text, "true");
        EXPECT_EQ((*json)["flag_after"].text, "1");
        EXPECT_TRUE(endsWith((*json)["settings"]["file"].text, "\\" + kFolderInAnyScript + "\\korvan.set"))
            << (*json)["settings"]["file"].text;
    }
    const JsonValue n = parsed(named);
    EXPECT_EQ(n["flag_after"].text, "255");
    EXPECT_TRUE(endsWith(n["settings"]["file"].text, "\\Настройки 設定 ⚙\\korvan.set")) << named.out;
    EXPECT_EQ(followed.exitCode, 0) << followed.err;
    EXPECT_TRUE(followed.says("Shortcut     " + windowsPath(shortcut) + ", followed to:\nExecutable   " +
                              windowsPath(exe) + "\n"))
        << followed.out;
}

// Both checkers name themselves and their version in one line.
TEST(CheckerUnderWine, VersionOfBothCheckers) {
    const ProgramRun windows = runChecker({"--version"});
    const ProgramRun onLinux = runLinuxChecker({"--version"});
    for (const ProgramRun* run : {&windows, &onLinux}) {
        EXPECT_EQ(run->exitCode, 0) << run->err;
        EXPECT_EQ(run->out, "menupatch-check " MENUPATCH_VERSION "\n");
        EXPECT_EQ(run->err, "");
    }
}

// Planted where Windows keeps them: the game under Program Files, its settings
// file's copy in the player's VirtualStore (left by a Windows install, say).
// Wine redirects nothing there, so the game reads its own folder's file, and
// the checker under Wine answers as Wine loads: the copy is never named.
TEST(CheckerUnderWine, AVirtualStoreCopyIsNotWhatWineReads) {
    const std::string programFiles = windowsEnvironment("ProgramFiles");
    const std::string localAppData = windowsEnvironment("LOCALAPPDATA");
    ASSERT_EQ(programFiles.rfind("C:\\", 0), 0u) << programFiles;
    ASSERT_EQ(localAppData.rfind("C:\\", 0), 0u) << localAppData;
    TempFolder temp;
    const std::string game = programFiles + "\\menupatch " + uniqueName(temp);
    const std::string copy = localAppData + "\\VirtualStore" + game.substr(2);
    struct Planted {
        std::vector<std::string> folders;
        ~Planted() {
            for (const std::string& f : folders) std::filesystem::remove_all(f);
        }
    } planted{{prefixFolder(game), prefixFolder(copy)}};
    for (const std::string& f : planted.folders) std::filesystem::create_directories(f);
    writeFile(prefixFolder(game) + "/game.exe", gameExecutable(GameSetup{}));
    writeSettingsFile(prefixFolder(game), 2048, {0x01});
    writeSettingsFile(prefixFolder(copy), 2048, {0x02});

    const ProgramRun json = runChecker({"--json", game + "\\game.exe"});
    const ProgramRun text = runChecker({game + "\\game.exe"});

    const JsonValue o = parsed(json);
    EXPECT_EQ(o["flag_after"].text, "1");
    EXPECT_EQ(o["settings"]["source"].text, "folder");
    EXPECT_EQ(o["settings"]["file"].text, game + "\\korvan.set");
    EXPECT_EQ(o["settings"]["virtual_store_copy"].kind, JsonValue::Kind::Null) << json.out;
    EXPECT_EQ(text.out.find("VirtualStore"), std::string::npos) << text.out;
}

// Steam's desktop shortcut on Windows, as Steam writes it, leads to the game
// through the folder Steam's registry key names (SteamPath, with forward
// slashes, as Steam writes it): set here in the prefix's registry by reg.exe.
TEST(CheckerUnderWine, SteamShortcutThroughSteamsRegistryKey) {
    TempFolder temp;
    const std::string steam = temp.make("Steam");
    temp.make("Steam/steamapps/common/Wine Space Game");
    const std::string manifest = "\"AppState\"\n{\n\t\"installdir\"\t\t\"Wine Space Game\"\n}\n";
    writeFile(steam + "/steamapps/appmanifest_321.acf", std::vector<unsigned char>(manifest.begin(), manifest.end()));
    writeFile(steam + "/steamapps/common/Wine Space Game/game.exe", gameExecutable(GameSetup{}));
    const std::string url = temp.path + "/Space Game.url";
    const std::string shortcut = "[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,0\r\n[InternetShortcut]\r\n"
                                 "IDList=\r\nURL=steam://rungameid/321\r\nIconIndex=0\r\n";
    writeFile(url, std::vector<unsigned char>(shortcut.begin(), shortcut.end()));
    std::string forward = windowsPath(steam);
    std::replace(forward.begin(), forward.end(), '\\', '/');
    const auto reg = [&](const std::string& line) {
        const std::string file = temp.path + "/reg.txt";
        writeFile(file, std::vector<unsigned char>(line.begin(), line.end()));
        return runUnderWine(MENUPATCH_CMD_LINE, {windowsPath(file)});
    };
    const ProgramRun added = reg("reg add HKCU\\Software\\Valve\\Steam /v SteamPath /t REG_SZ /d \"" + forward + "\" /f");
    ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
    const ProgramRun run = runChecker({windowsPath(url)});
    reg("reg delete HKCU\\Software\\Valve\\Steam /f");

    // Answered as the game it leads to, the way in under the verdict.
    EXPECT_EQ(run.firstLine(), "Build A: the plug-in will apply.") << run.out << run.err;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(unwrapped(run.out).find("Found        Steam's app 321, installed in " + windowsPathAsShown(steam) +
                                      "\\steamapps\\common\\Wine Space Game:"),
              std::string::npos)
        << run.out;
}

TEST(CheckerUnderWine, FileVerdictsAndExitStatus) {
    TempFolder temp;
    const std::string applies = temp.path + "/game.exe";
    writeFile(applies, gameExecutable(GameSetup{}));
    GameSetup unfit;
    unfit.readOnlyPage = pageBaseOf(kA);
    const std::string untouched = temp.path + "/other.exe";
    writeFile(untouched, gameExecutable(unfit));
    std::vector<unsigned char> wide = gameExecutable(GameSetup{});
    wide[kExeNtHeader + 4] = 0x64;
    wide[kExeNtHeader + 5] = 0x86;
    const std::string sixtyFour = temp.path + "/game64.exe";
    writeFile(sixtyFour, wide);
    writeSettingsFile(temp.path, 2048, {0x01});

    const ProgramRun a = runChecker({"--details", windowsPath(applies)});
    EXPECT_EQ(a.exitCode, 0) << a.out << a.err;
    EXPECT_EQ(a.firstLine(), "Build A: the plug-in will apply.");
    EXPECT_TRUE(a.says("Flag byte at 0x5A8000:    0x05 -> 0x01")) << a.out;

    // None of the builds, or not 32-bit: the game beside it is named, as for a launcher.
    const ProgramRun none = runChecker({"--json", windowsPath(untouched)});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(holdsFact(none.out, fact("applies", false))) << none.out;
    EXPECT_TRUE(holdsFact(none.out, fact("check", "menu_rows"))) << none.out;
    const JsonValue beside = parsed(none)["beside"];
    ASSERT_EQ(beside.items.size(), 1u) << none.out;
    EXPECT_TRUE(endsWith(beside.items[0]["file"].text, "game.exe")) << none.out;
    EXPECT_EQ(beside.items[0]["build"].text, "A");
    const ProgramRun noneText = runChecker({windowsPath(untouched)});
    EXPECT_NE(noneText.out.find("Beside it    game.exe beside it is build A: the plug-in will apply to it\n"),
              std::string::npos)
        << noneText.out;

    // A 64-bit one is not the game either, and is told so as a 32-bit one is.
    const ProgramRun wrong = runChecker({windowsPath(sixtyFour)});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.firstLine(), "This is not the game: game.exe beside it is build A: drag that one onto menupatch-check.");
    EXPECT_TRUE(wrong.says("             a 64-bit executable, not the 32-bit game\n")) << wrong.out;
    EXPECT_EQ(wrong.err, "");

    const ProgramRun missing = runChecker({windowsPath(temp.path + "/nothing.exe")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(oneLine(missing.err), "menupatch-check: " + windowsPath(temp.path + "/nothing.exe") + ": no such file.\n");
}

// The same game, once as a file for the checker and once laid out in the
// substitute host for the DLL: the verdict and the changes must agree.
struct AgreementCase {
    const char* name;
    std::vector<std::string> hostArguments;
    std::function<void(GameSetup&)> setup;
};

void PrintTo(const AgreementCase& c, std::ostream* out) { *out << c.name; }

const AgreementCase kAgreementCases[] = {
    {"BuildA", {"--build", "A"}, [](GameSetup&) {}},
    {"BuildB", {"--build", "B"},
     [](GameSetup& s) { s.signatureAtA = false; s.signatureAtB = true; s.build = kB; }},
    {"BuildC", {"--build", "C"}, [](GameSetup& s) { s.signatureAtA = false; s.build = kC; }},
    {"BothSignatures", {"--build", "AB"}, [](GameSetup& s) { s.signatureAtB = true; }},
    {"CodeWritable", {"--build", "A", "--code-writable"}, [](GameSetup& s) { s.codeWritable = true; }},
    {"SignatureUnreadable", {"--build", "C", "--signatures", "A", "--probe-noaccess"},
     [](GameSetup& s) { s.probeNoAccess = true; s.build = kC; }},
    {"PageBaseNull", {"--build", "A", "--page-base", "0"},
     [](GameSetup& s) { s.overridePageBase = true; s.pageBase = 0; }},
    {"PageBaseInCode", {"--build", "A", "--page-base", "0x48D000"},
     [](GameSetup& s) { s.overridePageBase = true; s.pageBase = kCodeBase; }},
    {"RowsCrossIntoReadOnlyPage", {"--build", "A", "--page-base", "0x5A1BE8", "--readonly-page", "0x5A2000"},
     [](GameSetup& s) { s.overridePageBase = true; s.pageBase = 0x5A1BE8; s.readOnlyPage = 0x5A2000; }},
    {"RoutinesNotExecutable", {"--build", "C", "--routines-noexec"},
     [](GameSetup& s) { s.signatureAtA = false; s.build = kC; s.routinesNotExecutable = true; }},
};

class CheckerAgreesWithDll : public testing::TestWithParam<AgreementCase> {};

TEST_P(CheckerAgreesWithDll, SameVerdictAndSameBytes) {
    const AgreementCase& c = GetParam();
    TempFolder temp;
    const std::string settings = temp.make("settings");
    writeSettingsFile(settings, 2048, {0x73});
    GameSetup setup;
    c.setup(setup);
    const std::string exe = temp.path + "/game.exe";
    writeFile(exe, gameExecutable(setup));

    const ProgramRun checker = runChecker({"--json", "--settings", windowsPath(settings), windowsPath(exe)});
    std::vector<std::string> hostArgs = c.hostArguments;
    hostArgs.insert(hostArgs.end(), {"--settings", windowsPath(settings), "--start", windowsPath(temp.make("start"))});
    const HostRun dll = runSubstituteHost(hostArgs);
    ASSERT_EQ(dll.text("load"), "ok") << dll.output;
    ASSERT_NE(checker.exitCode, 2) << checker.err;

    const bool dllPatched = dll.number("operand") == dll.number("flag_address");
    EXPECT_EQ(jsonValue(checker.out, "applies"), dllPatched ? "true" : "false") << checker.out;
    EXPECT_EQ(checker.exitCode, dllPatched ? 0 : 1);
    if (dllPatched) {
        EXPECT_EQ(jsonValue(checker.out, "rows_after"), dll.text("rows"));
        EXPECT_EQ(std::stol(jsonValue(checker.out, "operand_after")), dll.number("operand"));
        EXPECT_EQ(std::stol(jsonValue(checker.out, "flag_after")), dll.number("flag_after"));
    } else {
        EXPECT_EQ(dll.number("changed_total"), 0);
        EXPECT_EQ(jsonValue(checker.out, "changes"), "[]");
    }
}

INSTANTIATE_TEST_SUITE_P(Games, CheckerAgreesWithDll, testing::ValuesIn(kAgreementCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The substitute host as a running game, read by pid and by name.
struct RunningCase {
    const char* name;
    std::vector<std::string> hostArguments;
    int exitCode;
    std::string verdict;  // the end of the first line
    std::string applied;
};

void PrintTo(const RunningCase& c, std::ostream* out) { *out << c.name; }

const RunningCase kRunningCases[] = {
    {"BuildA_Applied", {"--build", "A"}, 0, "the plug-in's changes are in place.", "yes"},
    {"BuildB_Applied", {"--build", "B"}, 0, "the plug-in's changes are in place.", "yes"},
    {"BuildC_Applied", {"--build", "C"}, 0, "the plug-in's changes are in place.", "yes"},
    {"WithoutTheDll_NotApplied", {"--build", "A", "--no-dll"}, 1,
     "the plug-in's changes are not in place (the game's own rows are there).", "no"},
    {"RowByteChangedAfter_Partly", {"--build", "B", "--change-row-byte"}, 1,
     "the plug-in's changes are partly in place: something else changed the same places.", "partly"},
};

class CheckerOnRunningGame : public testing::TestWithParam<RunningCase> {};

TEST_P(CheckerOnRunningGame, ReadsTheGameByPid) {
    const RunningCase& c = GetParam();
    TempFolder temp;
    StayingHost host = startStayingHost(c.hostArguments, temp.path + "/stop");
    ASSERT_NE(host.pid, 0u) << host.output;

    const ProgramRun text = runChecker({"--pid", std::to_string(host.pid)});
    const ProgramRun json = runChecker({"--json", "--pid", std::to_string(host.pid)});
    // The same process from the Linux side, by its Linux id.
    const unsigned linuxPid = linuxPidOf(host);
    const ProgramRun linuxJson = runLinuxChecker({"--json", "--pid", std::to_string(linuxPid)});
    const ProgramRun linuxText = runLinuxChecker({"--pid", std::to_string(linuxPid)});
    stopStayingHost(host);

    const std::string build = c.hostArguments[1];
    EXPECT_EQ(text.exitCode, c.exitCode) << text.out << text.err;
    EXPECT_EQ(text.firstLine(), "Build " + build + ", process " + std::to_string(host.pid) +
                                    " (substitute_host.exe): " + c.verdict);
    EXPECT_EQ(jsonValue(json.out, "applied"), c.applied) << json.out;
    EXPECT_EQ(jsonValue(json.out, "build"), build);

    ASSERT_NE(linuxPid, 0u);
    EXPECT_EQ(linuxText.exitCode, c.exitCode) << linuxText.err;
    EXPECT_EQ(linuxText.firstLine(), "Build " + build + ", process " + std::to_string(linuxPid) +
                                         " (substitute_host.exe): " + c.verdict);
    for (const char* key : {"process", "build", "signature", "applied", "check", "page_base", "flag_address",
                            "operand", "rows", "rows_in_place"}) {
        EXPECT_EQ(jsonValue(linuxJson.out, key), jsonValue(json.out, key)) << key << "\n" << linuxJson.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Games, CheckerOnRunningGame, testing::ValuesIn(kRunningCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckerOnRunningGame, ByNameOneOrSeveral) {
    TempFolder temp;
    // A name of its own, so that no other test's host answers to it.
    const std::string name = "game-" + std::filesystem::path(temp.path).filename().string() + ".exe";
    const std::string exe = temp.path + "/" + name;
    std::filesystem::copy_file(MENUPATCH_SUBSTITUTE_HOST, exe);

    StayingHost first = startStayingHost({"--build", "A"}, temp.path + "/stop1", exe);
    ASSERT_NE(first.pid, 0u) << first.output;
    const ProgramRun one = runChecker({"--process", name});
    StayingHost second = startStayingHost({"--build", "A"}, temp.path + "/stop2", exe);
    ASSERT_NE(second.pid, 0u) << second.output;
    const ProgramRun two = runChecker({"--process", name});
    stopStayingHost(first);
    stopStayingHost(second);

    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.firstLine(), "Build A, process " + std::to_string(first.pid) + " (" + name +
                                   "): the plug-in's changes are in place.");
    EXPECT_EQ(two.exitCode, 2);
    EXPECT_EQ(two.out, "");
    // Each with the executable it runs, to choose by, and the command that checks it.
    const std::string path = windowsPathAsShown(exe);
    const std::string low = std::to_string(std::min(first.pid, second.pid));
    const std::string high = std::to_string(std::max(first.pid, second.pid));
    const std::string said = oneLine(two.err);
    EXPECT_EQ(said.rfind("menupatch-check: " + name + ": 2 running processes have that name; check the one you mean: "
                         "process " + low + " runs " + path + "\n    ", 0),
              0u)
        << said;
    // (oneLine starts the words after a command's line as a paragraph of their own.)
    EXPECT_NE(said.find(" --pid " + low + "\n\nprocess " + high + " runs " + path + "\n    "), std::string::npos) << said;
    EXPECT_EQ(said.substr(said.size() - std::min(said.size(), 8 + high.size())), " --pid " + high + "\n") << said;
    EXPECT_TRUE(isMessage(two.err)) << two.err;
}

TEST(CheckerOnRunningGame, NameInAnyScript_ByNameInAnyCaseAndByPid) {
    TempFolder temp;
    const std::string name = "игра 游戏 🎮 " + uniqueName(temp) + ".exe";
    std::string upper = "ИГРА 游戏 🎮 " + uniqueName(temp) + ".EXE";
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string exe = temp.make(kFolderInAnyScript) + "/" + name;
    std::filesystem::copy_file(MENUPATCH_SUBSTITUTE_HOST, exe);

    StayingHost host = startStayingHost({"--build", "C"}, temp.path + "/stop", exe);
    ASSERT_NE(host.pid, 0u) << host.output;
    const ProgramRun byName = runChecker({"--json", "--process", name});
    const ProgramRun inCapitals = runChecker({"--json", "--process", upper});
    const ProgramRun byPid = runChecker({"--pid", std::to_string(host.pid)});
    stopStayingHost(host);

    for (const ProgramRun* run : {&byName, &inCapitals}) {
        EXPECT_EQ(run->exitCode, 0) << run->err;
        const JsonValue json = parsed(*run);
        EXPECT_EQ(json["process"].text, name);
        EXPECT_EQ(json["pid"].text, std::to_string(host.pid));
        EXPECT_EQ(json["applied"].text, "yes");
    }
    EXPECT_EQ(byPid.firstLine(), "Build C, process " + std::to_string(host.pid) + " (" + name +
                                     "): the plug-in's changes are in place.");
}

// By name from the Linux side: Wine cuts the name in /proc/PID/comm to 15
// characters, so the whole name must come from the command line.
TEST(CheckerOnRunningGame, LinuxCheckerByLongNameInAnyCase) {
    TempFolder temp;
    const std::string name = "a-game-with-a-long-name-" + uniqueName(temp) + ".exe";
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string exe = temp.path + "/" + name;
    std::filesystem::copy_file(MENUPATCH_SUBSTITUTE_HOST, exe);

    StayingHost host = startStayingHost({"--build", "A"}, temp.path + "/stop", exe);
    ASSERT_NE(host.pid, 0u) << host.output;
    const ProgramRun byName = runLinuxChecker({"--json", "--process", upper});
    stopStayingHost(host);

    EXPECT_EQ(byName.exitCode, 0) << byName.err;
    EXPECT_EQ(jsonValue(byName.out, "process"), name);
    EXPECT_EQ(jsonValue(byName.out, "applied"), "yes");
}

// Double-clicked while the game runs: both checkers find it with nothing
// named; once it has ended, the Windows checker says in plain words that none
// runs. Run alone (RUN_SERIAL): another test's game would be found too.
TEST(RunningGamesUnderWine, FoundWithNothingNamed_NoneOnceItEnds) {
    TempFolder temp;
    StayingHost host = startStayingHost({"--build", "A"}, temp.path + "/stop");
    ASSERT_NE(host.pid, 0u) << host.output;
    const ProgramRun found = runChecker({});
    const ProgramRun fromLinux = runLinuxChecker({"--json"});
    const unsigned linuxPid = linuxPidOf(host);
    stopStayingHost(host);
    const ProgramRun none = runChecker({});

    EXPECT_EQ(found.exitCode, 0) << found.out << found.err;
    // The game's state first, the count of processes looked at last.
    // The game by the executable it runs, as Windows names it.
    EXPECT_EQ(found.firstLine(), "The plug-in's changes are in place in " + windowsPathAsShown(MENUPATCH_SUBSTITUTE_HOST) +
                                     " (build A, process " + std::to_string(host.pid) + ").")
        << found.out;
    // How many other processes Wine shows the checker is its own, and varies.
    EXPECT_TRUE(std::regex_search(found.out, std::regex("\n[0-9]+ running process(es were| was) looked at\\.\n$")))
        << found.out;
    // Its answer went to a pipe, not to a console of its own: no prompt, no wait for Enter.
    EXPECT_FALSE(found.says("Press Enter")) << found.out;
    EXPECT_EQ(found.exitCode, 0);
    // The Linux checker sees every Wine program on the machine, of any prefix:
    // a contributor's game may be among them.
    const JsonValue onLinux = parsed(fromLinux);
    const auto& games = onLinux["games"].items;
    const auto ours = std::find_if(games.begin(), games.end(),
                                   [&](const JsonValue& g) { return g["pid"].text == std::to_string(linuxPid); });
    ASSERT_NE(ours, games.end()) << fromLinux.out;
    EXPECT_EQ((*ours)["plugin_loaded"].text, "true");
    EXPECT_EQ((*ours)["applied"].text, "yes");
    if (games.size() == 1) {
        EXPECT_EQ(fromLinux.exitCode, 0);
    }

    EXPECT_EQ(none.exitCode, 2) << none.out;
    // Whether any of Wine's own processes still runs beside it varies, between Wines and runs.
    EXPECT_TRUE(none.firstLine() == "No running game found: none of the running processes is the game." ||
                none.firstLine() == "No running game found: no running process could be looked at.")
        << none.out;
    EXPECT_TRUE(none.says("What to do   To check the game's file, drag its executable")) << none.out;
    EXPECT_EQ(none.err, "");
}

// Under Wine, what is not found may run in another prefix: said, with the Linux checker's command.
TEST(CheckerOnRunningGame, NoSuchProcess) {
    const std::string unseen = " Under Wine, menupatch-check.exe sees only the games of its own Wine prefix";
    const ProgramRun pid = runChecker({"--pid", "999999"});
    EXPECT_EQ(pid.exitCode, 2);
    EXPECT_EQ(oneLine(pid.err).rfind("menupatch-check: process 999999: no process with that id is running." + unseen, 0),
              0u)
        << pid.err;

    const ProgramRun name = runChecker({"--process", "no-such-game.exe"});
    EXPECT_EQ(name.exitCode, 2);
    EXPECT_EQ(oneLine(name.err).rfind("menupatch-check: no-such-game.exe: no running process has that name." + unseen, 0),
              0u)
        << name.err;
}

// The Windows checker in one prefix, the game in another (as Proton's and
// another launcher's are): it cannot see the game, says so, and gives the
// Linux checker's command, which sees every prefix's games.
TEST(CheckerOnRunningGame, InAnotherPrefixSaysWhatItCannotSee) {
    namespace fs = std::filesystem;
    TempFolder temp;
    const std::string name = "game-" + uniqueName(temp) + ".exe";
    const std::string exe = temp.make("Game") + "/" + name;
    fs::copy_file(MENUPATCH_SUBSTITUTE_HOST, exe);
    StayingHost game = startStayingHost({"--build", "A"}, temp.path + "/stop", exe);
    ASSERT_NE(game.pid, 0u) << game.output;
    const char* routePrefix = std::getenv("MENUPATCH_WINEPREFIX");
    const std::string prefix = temp.path + "/other-prefix";
    ASSERT_EQ(runOnLinux({"/bin/cp", "-al", routePrefix != nullptr ? routePrefix : MENUPATCH_WINE_PREFIX, prefix}).exitCode,
              0);
    // The other prefix's server ends with the checker, before the test's folder goes.
    const std::string wrapper = temp.path + "/then-stop-server.sh";
    std::ofstream(wrapper) << "#!/bin/sh\n\"$@\"; status=$?; wineserver -k; exit $status\n";
    fs::permissions(wrapper, fs::perms::owner_all);
    ProgramRun survey;
    ProgramRun byName;
    {
        const ScopedEnvironment other({{"MENUPATCH_WINEPREFIX", prefix}, {"MENUPATCH_WINE_WRAPPER", wrapper}});
        survey = runChecker({});
        byName = runChecker({"--process", name});
    }
    const ProgramRun fromLinux = runLinuxChecker({"--process", name});
    stopStayingHost(game);

    const std::string unseen = "sees only the games of its own Wine prefix: a game in Proton's prefix or another "
                               "launcher's is not among them.";
    EXPECT_EQ(survey.exitCode, 2) << survey.out << survey.err;
    EXPECT_NE(unwrapped(survey.out).find(unseen), std::string::npos) << survey.out;
    EXPECT_NE(survey.out.find("\n             menupatch-check\n"), std::string::npos) << survey.out;
    EXPECT_EQ(byName.exitCode, 2);
    EXPECT_NE(oneLine(byName.err).find(unseen), std::string::npos) << byName.err;
    // The command it gives sees the game.
    EXPECT_EQ(fromLinux.exitCode, 0) << fromLinux.out << fromLinux.err;
}

}  // namespace
