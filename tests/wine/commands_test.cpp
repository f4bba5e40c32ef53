// Every command the checkers print, run as a player pastes it: the Linux
// checker's by bash from another folder, the Windows checker's by cmd /c from
// the root of drive C:. Each must reach the checker and the file the line
// before it names, and answer as the checker asked directly does. And two
// installs of one game running at once, told apart by the executable each runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "substitute_host/game_executable.h"
#include "tests/support/drm_wrapper.h"
#include "tests/support/json_reader.h"
#include "tests/wine/wine_host.h"

namespace {

std::string uniqueName(const TempFolder& temp) { return std::filesystem::path(temp.path).filename().string(); }

// The lines of a report that are commands: indented, beginning with the checker.
std::vector<std::string> commandsIn(const std::string& out, const std::string& checker) {
    std::vector<std::string> commands;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = std::min(out.find('\n', at), out.size());
        const std::string line = out.substr(at, end - at);
        const std::size_t text = line.find_first_not_of(' ');
        if (text >= 4 && text != std::string::npos &&
            (line.compare(text, checker.size(), checker) == 0 || line.compare(text + 1, checker.size(), checker) == 0)) {
            commands.push_back(line.substr(text));
        }
        at = end + 1;
    }
    return commands;
}

struct Folders {
    TempFolder temp;
    std::string game;      // build A, in a folder whose name a shell would take apart
    std::string launcher;  // none of the builds, beside it
    std::string folder;
    std::string hidden;    // its code encrypted in the file
    Folders() {
        // Names no other test's game has: a process of the same name would be
        // named in the answer (a game of this name, another file), and may come and go.
        // cmd expands %PATH% inside quotes too, and takes a ^ as its escape.
        folder = temp.make("Player's Game $HOME `id` 100% %PATH% ^ " + uniqueName(temp));
        game = folder + "/game-" + uniqueName(temp) + ".exe";
        writeFile(game, gameExecutable(GameSetup{}));
        GameSetup other;
        setupOfBuild("C", &other);
        other.overridePageBase = true;
        other.pageBase = 0;
        launcher = folder + "/launcher-" + uniqueName(temp) + ".exe";
        writeFile(launcher, gameExecutable(other));
        std::vector<unsigned char> wrapped = gameExecutable(GameSetup{});
        std::string why;
        EXPECT_TRUE(wrapExecutable(&wrapped, {}, &why)) << why;
        hidden = temp.make("Wrapped Game " + uniqueName(temp)) + "/wrapped-" + uniqueName(temp) + ".exe";
        writeFile(hidden, wrapped);
    }
};

TEST(CommandsUnderWine, LinuxCommandsRunAsPrintedByBashFromAnotherFolder) {
    const Folders f;
    const std::string checker = MENUPATCH_LINUX_CHECKER;
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        // What each command it prints asks the checker, in order.
        std::vector<std::vector<std::string>> intended;
    };
    const Case kCases[] = {
        {"Game", {f.game}, {{"--details", f.game}}},
        {"GameWithSettings", {"--settings", f.folder, f.game}, {{"--details", "--settings", f.folder, f.game}}},
        {"Launcher", {f.launcher}, {{f.game}}},
        // The folder holds one game (and a launcher): answered as that game.
        {"Folder", {f.folder}, {{"--details", f.game}}},
        {"Hidden", {f.hidden}, {{f.hidden}, {}}},
        {"HiddenWithDetails", {"--details", f.hidden}, {{"--details", f.hidden}, {"--details"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ProgramRun answer = runLinuxChecker(c.arguments);
        const std::vector<std::string> commands = commandsIn(answer.out, checker);
        ASSERT_EQ(commands.size(), c.intended.size()) << answer.out;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            SCOPED_TRACE(commands[i]);
            const bool everyGame = c.intended[i].empty() || c.intended[i] == std::vector<std::string>{"--details"};
            if (everyGame) {
                // Every running game: other tests' games come and go between any two runs, so the
                // answer is no measure. Bash's own trace shows the words the checker was given.
                const ProgramRun pasted = runOnLinux({"/bin/bash", "-c", "cd / && set -x && " + commands[i]});
                const std::string words = c.intended[i].empty() ? "" : " --details";
                EXPECT_NE(pasted.err.find("+ " + checker + words + "\n"), std::string::npos) << pasted.err;
                EXPECT_TRUE(std::regex_search(pasted.out, std::regex("[0-9]+ running process(es were| was) looked at[^\n]*\\.\n")))
                    << pasted.out;
                continue;
            }
            const ProgramRun pasted = runOnLinux({"/bin/bash", "-c", "cd / && " + commands[i]});
            const ProgramRun direct = runLinuxChecker(c.intended[i]);
            EXPECT_EQ(pasted.exitCode, direct.exitCode) << pasted.err;
            EXPECT_EQ(pasted.out, direct.out);
            EXPECT_EQ(pasted.err, direct.err);
        }
    }
    // No command with a placeholder in it: it would not run as printed.
    const ProgramRun url = [&] {
        writeFile(f.temp.path + "/Game.url", std::vector<unsigned char>{'[', 'I', 'n', 't', 'e', 'r', 'n', 'e', 't', 'S',
                                                                      'h', 'o', 'r', 't', 'c', 'u', 't', ']', '\n'});
        return runLinuxChecker({f.temp.path + "/Game.url"});
    }();
    EXPECT_EQ(commandsIn(url.err, checker), std::vector<std::string>{}) << url.err;
    EXPECT_EQ(url.exitCode, 2);
}

TEST(CommandsUnderWine, WindowsCommandsRunAsPrintedByCmdFromTheDriveRoot) {
    const Folders f;
    const std::string game = windowsPath(f.game);
    const ProgramRun answer = runChecker({game});
    // Named by its full path, however the prompt's folder.
    const std::vector<std::string> commands = commandsIn(answer.out, windowsPathAsShown(MENUPATCH_CHECKER));
    ASSERT_EQ(commands.size(), 1u) << answer.out;
    const std::string line = f.temp.path + "/line.txt";
    writeFile(line, std::vector<unsigned char>(commands[0].begin(), commands[0].end()));
    const ProgramRun pasted = runUnderWine(MENUPATCH_CMD_LINE, {windowsPath(line)});
    const ProgramRun direct = runChecker({"--details", windowsPathAsShown(f.game)});
    EXPECT_EQ(pasted.exitCode, 0) << commands[0] << "\n" << pasted.out << pasted.err;
    EXPECT_EQ(pasted.out, direct.out) << commands[0];
    EXPECT_TRUE(pasted.says("\nAfter\n")) << pasted.out;
}

// Two installs of one game running at once (a modded copy with the plug-in, a
// vanilla one without): each checker names each one's executable, so the
// player can tell which folder wants menupatch.dll.
TEST(CommandsUnderWine, TwoInstallsRunningToldApartByTheirPaths) {
    TempFolder temp;
    const std::string name = "game-" + uniqueName(temp) + ".exe";
    const std::string modded = temp.make("Install A") + "/" + name;
    const std::string vanilla = temp.make("Install B") + "/" + name;
    std::filesystem::copy_file(MENUPATCH_SUBSTITUTE_HOST, modded);
    std::filesystem::copy_file(MENUPATCH_SUBSTITUTE_HOST, vanilla);
    StayingHost a = startStayingHost({"--build", "A"}, temp.path + "/stop-a", modded);
    StayingHost b = startStayingHost({"--build", "A", "--no-dll"}, temp.path + "/stop-b", vanilla);
    ASSERT_NE(a.pid, 0u) << a.output;
    ASSERT_NE(b.pid, 0u) << b.output;
    const unsigned aOnLinux = linuxPidOf(a);
    const unsigned bOnLinux = linuxPidOf(b);

    const ProgramRun windowsList = runChecker({"--json", "--process", name});
    const ProgramRun windowsB = runChecker({"--pid", std::to_string(b.pid)});
    const ProgramRun linuxList = runLinuxChecker({"--process", name});
    const ProgramRun linuxB = runLinuxChecker({"--json", "--pid", std::to_string(bOnLinux)});
    stopStayingHost(a);
    stopStayingHost(b);

    EXPECT_EQ(windowsList.exitCode, 2);
    const Json listed = Json::parse(windowsList.out, nullptr, false)["processes"];
    ASSERT_EQ(listed.size(), 2u) << windowsList.out;
    EXPECT_EQ(listed[a.pid < b.pid ? 0 : 1]["path"], windowsPathAsShown(modded)) << windowsList.out;
    EXPECT_EQ(listed[a.pid < b.pid ? 1 : 0]["path"], windowsPathAsShown(vanilla)) << windowsList.out;
    EXPECT_EQ(windowsB.exitCode, 1);
    EXPECT_NE(unwrapped(windowsB.out).find("Executable   " + windowsPathAsShown(vanilla) + "\n"), std::string::npos)
        << windowsB.out;
    EXPECT_NE(unwrapped(windowsB.out).find("Is menupatch.dll in " + windowsPathAsShown(temp.path + "/Install B")),
              std::string::npos)
        << windowsB.out;
    EXPECT_EQ(linuxList.exitCode, 2);
    // Each by the path the player has, with the command that checks it.
    for (const auto& [pid, path] : {std::pair<unsigned, std::string>{aOnLinux, modded}, {bOnLinux, vanilla}}) {
        EXPECT_NE(oneLine(linuxList.err).find("process " + std::to_string(pid) + " runs " + path + "\n"), std::string::npos)
            << linuxList.err;
        EXPECT_NE(linuxList.err.find(" --pid " + std::to_string(pid) + "\n"), std::string::npos) << linuxList.err;
    }
    EXPECT_TRUE(linuxB.says(fact("path", vanilla))) << linuxB.out;
    EXPECT_TRUE(linuxB.says(fact("applied", "no"))) << linuxB.out;
}

}  // namespace
