// The running game's answer under Wine, where only a real Wine shows it: a
// game a launcher started with its path unquoted, programs that hold the
// plug-in but are not the game, a plug-in replaced on disk while the game runs,
// and a game its launcher holds suspended.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "substitute_host/game_executable.h"
#include "tests/support/drm_wrapper.h"
#include "tests/support/json_reader.h"
#include "tests/support/scoped_environment.h"
#include "tests/wine/wine_host.h"

namespace {

std::string uniqueName(const TempFolder& temp) { return std::filesystem::path(temp.path).filename().string(); }

// Build A as a runnable game, in `folder` with the plug-in beside it.
std::string runnableGame(const std::string& folder, const std::string& name, bool wrap) {
    ExecutableOptions runnable;
    runnable.runnable = true;
    std::vector<unsigned char> file = gameExecutable(GameSetup{}, runnable);
    std::string why;
    if (wrap) {
        EXPECT_TRUE(wrapExecutable(&file, {}, &why)) << why;
    }
    const std::string exe = folder + "/" + name;
    EXPECT_TRUE(writeFile(exe, file));
    std::filesystem::copy_file(std::getenv("MENUPATCH_E2E_DLL"), folder + "/menupatch.dll");
    writeSettingsFile(folder, 2048, {0x01});
    return exe;
}

// The checker's answer for `arguments` once `done` holds of it: a game just
// started loads the plug-in in a few seconds at most, emulated.
ProgramRun answerOnce(const std::function<ProgramRun()>& run, const std::function<bool(const ProgramRun&)>& done) {
    ProgramRun answer = run();
    for (int i = 0; i < 40 && !done(answer); ++i) {
        usleep(250000);
        answer = run();
    }
    return answer;
}

// A launcher may start the game with its path unquoted, spaces and all, or
// with the arguments alone: Wine writes that into the Linux command line, word
// by word. The Linux checker names the process by the executable it runs.
TEST(RunningGameUnderWine, StartedByALauncherWithSpacesInItsPath) {
    for (const char* mode : {"unquoted", "arguments"}) {
        SCOPED_TRACE(mode);
        TempFolder temp;
        const std::string name = "game-" + uniqueName(temp) + ".exe";
        const std::string exe = runnableGame(temp.make("My Game " + uniqueName(temp)), name, false);
        RunningProgram launcher = startReadyUnderWine(MENUPATCH_LAUNCHER, {mode, windowsPath(exe)});
        ASSERT_NE(launcher.pid, 0u) << launcher.process.out << launcher.process.problem;

        const ProgramRun byName = answerOnce([&] { return runLinuxChecker({"--json", "--process", name}); },
                                             [](const ProgramRun& r) { return r.exitCode == 0; });
        const ProgramRun all = runLinuxChecker({"--json"});
        endUnderWine(launcher);

        EXPECT_EQ(byName.exitCode, 0) << byName.out << byName.err;
        EXPECT_TRUE(byName.says(fact("process", name))) << byName.out;
        EXPECT_TRUE(byName.says(fact("applied", "yes"))) << byName.out;
        const Json games = Json::parse(all.out, nullptr, false)["games"];
        EXPECT_TRUE(std::any_of(games.begin(), games.end(), [&](const Json& g) { return g["process"] == name; }))
            << all.out;
    }
}

// A mod tool that loads the plug-in, and a program that reads it as data
// (as a version reader does): neither is the game. The plug-in left the tool
// alone; the other has not loaded it at all. Both checkers say so.
TEST(RunningGameUnderWine, ProgramsThatHoldThePlugInAreNotTheGame) {
    TempFolder temp;
    const std::string dll = temp.make("mods") + "/menupatch.dll";
    std::filesystem::copy_file(std::getenv("MENUPATCH_E2E_DLL"), dll);
    RunningProgram tool = startReadyUnderWine(MENUPATCH_PLUGIN_HOLDER, {"module", windowsPath(dll)});
    RunningProgram viewer = startReadyUnderWine(MENUPATCH_PLUGIN_HOLDER, {"data", windowsPath(dll)});
    ASSERT_NE(tool.pid, 0u) << tool.process.out << tool.process.problem;
    ASSERT_NE(viewer.pid, 0u) << viewer.process.out << viewer.process.problem;
    const unsigned toolOnLinux = linuxPidOf(tool);
    const unsigned viewerOnLinux = linuxPidOf(viewer);

    const ProgramRun toolText = runChecker({"--pid", std::to_string(tool.pid)});
    const ProgramRun toolLinux = runLinuxChecker({"--pid", std::to_string(toolOnLinux)});
    const ProgramRun viewerJson = runChecker({"--json", "--pid", std::to_string(viewer.pid)});
    const ProgramRun viewerLinux = runLinuxChecker({"--json", "--pid", std::to_string(viewerOnLinux)});
    const ProgramRun all = runLinuxChecker({"--json"});
    endUnderWine(tool);
    endUnderWine(viewer);

    const std::string leftAlone = "Not laid out as any known build: menupatch.dll is loaded in process ";
    EXPECT_EQ(toolText.exitCode, 1) << toolText.out << toolText.err;
    EXPECT_EQ(toolText.firstLine().rfind(leftAlone + std::to_string(tool.pid) + " (plugin_holder.exe), but left it alone", 0), 0u)
        << toolText.out;
    EXPECT_EQ(toolLinux.exitCode, 1) << toolLinux.out << toolLinux.err;
    EXPECT_EQ(toolLinux.firstLine().rfind(leftAlone + std::to_string(toolOnLinux) + " (plugin_holder.exe)", 0), 0u)
        << toolLinux.out;
    for (const ProgramRun* run : {&viewerJson, &viewerLinux}) {
        EXPECT_EQ(run->exitCode, 1) << run->out << run->err;
        EXPECT_TRUE(run->says(fact("plugin_loaded", false))) << run->out;
        EXPECT_FALSE(run->says(fact("applied", "partly"))) << run->out;
    }
    // With nothing named: the tool is said apart, not as a game; the viewer not at all.
    const Json found = Json::parse(all.out, nullptr, false);
    const auto has = [](const Json& list, unsigned pid) {
        return std::any_of(list.begin(), list.end(), [pid](const Json& g) { return g["pid"] == pid; });
    };
    EXPECT_TRUE(has(found["plugin_elsewhere"], toolOnLinux)) << all.out;
    EXPECT_FALSE(has(found["games"], toolOnLinux)) << all.out;
    EXPECT_FALSE(has(found["games"], viewerOnLinux) || has(found["plugin_elsewhere"], viewerOnLinux)) << all.out;
}

// Whether the Linux process that runs a game here is a 64-bit one: under an
// emulator, and where one 64-bit Wine runs the 32-bit programs itself (WoW64
// mode alone), as the probe and the scripts' choice of Wine say.
bool gameProcessIsWide() {
    const std::filesystem::path root = std::filesystem::path(MENUPATCH_WINE_PROBE).parent_path().parent_path();
    const std::string route = runOnLinux({"/bin/bash", MENUPATCH_WINE_PROBE, "--route"}).out;
    const std::string wow64 =
        runOnLinux({"/bin/bash", "-c", "root=\"$1\"; source \"$1/scripts/wine-from.sh\" && echo \"$wow64\"", "-", root.string()})
            .out;
    return route.rfind("emulated\n", 0) == 0 || wow64 == "true\n";
}

// 32 or 64 by the ELF header of the file, 0 when it is none.
int elfWidth(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char header[5] = {};
    if (!file.read(header, sizeof header) || std::string(header, 4) != "\x7F" "ELF") return 0;
    return header[4] == 1 ? 32 : header[4] == 2 ? 64 : 0;
}

// The Linux checker reads the game in whichever Linux process runs it: Wine's
// own 32-bit one, or a 64-bit one, as Wine in WoW64 mode alone and an
// emulator run it. The route says which it is here.
TEST(RunningGameUnderWine, FoundInAProcessOfEitherWidth) {
    TempFolder temp;
    StayingHost host = startStayingHost({"--build", "A"}, temp.path + "/stop");
    ASSERT_NE(host.pid, 0u) << host.output;
    const unsigned linuxPid = linuxPidOf(host);
    ASSERT_NE(linuxPid, 0u);
    const int width = elfWidth("/proc/" + std::to_string(linuxPid) + "/exe");
    const ProgramRun byPid = runLinuxChecker({"--pid", std::to_string(linuxPid)});
    stopStayingHost(host);

    EXPECT_EQ(width, gameProcessIsWide() ? 64 : 32);
    EXPECT_EQ(byPid.exitCode, 0) << byPid.out << byPid.err;
    EXPECT_EQ(byPid.firstLine(), "Build A, process " + std::to_string(linuxPid) +
                                     " (substitute_host.exe): the plug-in's changes are in place.")
        << byPid.out;
}

// Unpacking a new release over the old one while the game runs: the game
// still has the plug-in it loaded, and is still found.
TEST(RunningGameUnderWine, PlugInReplacedOnDiskWhileTheGameRuns) {
    TempFolder temp;
    const std::string dll = temp.path + "/menupatch.dll";
    std::filesystem::copy_file(std::getenv("MENUPATCH_E2E_DLL"), dll);
    StayingHost host = startStayingHost({"--dll", windowsPath(dll), "--build", "A"}, temp.path + "/stop");
    ASSERT_NE(host.pid, 0u) << host.output;
    std::filesystem::copy_file(dll, temp.path + "/new.dll");
    std::filesystem::rename(temp.path + "/new.dll", dll);
    const unsigned linuxPid = linuxPidOf(host);

    const ProgramRun all = runLinuxChecker({"--json"});
    stopStayingHost(host);

    const Json games = Json::parse(all.out, nullptr, false)["games"];
    const auto ours = std::find_if(games.begin(), games.end(), [&](const Json& g) { return g["pid"] == linuxPid; });
    ASSERT_NE(ours, games.end()) << all.out;
    EXPECT_EQ((*ours)["plugin_loaded"], true);
    EXPECT_EQ((*ours)["applied"], "yes");
}

// A launcher that holds the game suspended (a DRM stub does, until it has
// restored the code): the game's process runs the file, but holds none of its
// code yet. Its file hides the code too: neither can tell, and the player is
// told to check again once the game runs, the process named as the list names it.
TEST(RunningGameUnderWine, GameHeldSuspendedIsStillStarting) {
    TempFolder temp;
    const std::string name = "held-" + uniqueName(temp) + ".exe";
    const std::string exe = runnableGame(temp.path, name, true);
    RunningProgram launcher = startReadyUnderWine(MENUPATCH_LAUNCHER, {"suspended", windowsPath(exe)});
    // The launcher says the game's process id.
    ASSERT_NE(launcher.pid, 0u) << launcher.process.out << launcher.process.problem;

    const ProgramRun dragged = runChecker({windowsPath(exe)});
    const ProgramRun fromLinux = runLinuxChecker({exe});
    endUnderWine(launcher);

    for (const ProgramRun* run : {&dragged, &fromLinux}) {
        EXPECT_EQ(run->exitCode, 2) << run->out << run->err;
        EXPECT_EQ(run->firstLine().rfind("Cannot tell: process ", 0), 0u) << run->out;
        EXPECT_NE(run->firstLine().find(" (" + name + ") holds none of the game's code yet"), std::string::npos)
            << run->out;
        EXPECT_TRUE(run->says("Check again once the game runs")) << run->out;
    }
    EXPECT_NE(dragged.firstLine().find("process " + std::to_string(launcher.pid) + " "), std::string::npos)
        << dragged.out;
}

// The process ids a file's JSON lists under `key` (running_games, running_others).
std::vector<unsigned> pids(const ProgramRun& run, const char* key) {
    std::vector<unsigned> found;
    const Json list = Json::parse(run.out, nullptr, false)[key];
    for (const Json& process : list) found.push_back(process["pid"].get<unsigned>());
    return found;
}

// Installs players make of one game: a vanilla copy and a modded one
// hard-linked from it (cp -al: the same file in two folders), and a link of
// another name on the desktop the game is started through. Vanilla runs,
// without the plug-in; a dragged copy is answered by the game that runs that
// very file from that folder, never by another install's, which is named
// apart with its path and how to check it.
TEST(RunningGameUnderWine, EachInstallDraggedGetsItsOwnAnswer) {
    namespace fs = std::filesystem;
    TempFolder temp;
    const std::string name = "game-" + uniqueName(temp) + ".exe";
    const std::string vanilla = temp.make("vanilla") + "/" + name;
    const std::string modded = temp.make("modded") + "/" + name;
    fs::copy_file(MENUPATCH_SUBSTITUTE_HOST, vanilla);
    fs::create_hard_link(vanilla, modded);
    fs::copy_file(std::getenv("MENUPATCH_E2E_DLL"), temp.path + "/modded/menupatch.dll");
    const std::string linkName = "my" + name;
    const std::string link = temp.make("Desktop") + "/" + linkName;
    fs::create_symlink(vanilla, link);

    StayingHost game = startStayingHost({"--build", "A", "--no-dll"}, temp.path + "/stop", vanilla);
    ASSERT_NE(game.pid, 0u) << game.output;
    unsigned linuxPid = linuxPidOf(game);
    const ProgramRun vanillaLinux = runLinuxChecker({"--json", vanilla});
    const ProgramRun moddedLinux = runLinuxChecker({"--json", modded});
    const ProgramRun moddedText = runLinuxChecker({modded});
    const ProgramRun vanillaWindows = runChecker({"--json", windowsPath(vanilla)});
    const ProgramRun moddedWindows = runChecker({"--json", windowsPath(modded)});
    stopStayingHost(game);

    EXPECT_EQ(pids(vanillaLinux, "running_games"), std::vector<unsigned>{linuxPid}) << vanillaLinux.out;
    EXPECT_EQ(pids(vanillaWindows, "running_games"), std::vector<unsigned>{game.pid}) << vanillaWindows.out;
    // The modded copy, the same file in another folder: not its game, but named apart.
    EXPECT_EQ(pids(moddedLinux, "running_games"), std::vector<unsigned>{}) << moddedLinux.out;
    EXPECT_EQ(pids(moddedLinux, "running_others"), std::vector<unsigned>{linuxPid}) << moddedLinux.out;
    EXPECT_EQ(pids(moddedWindows, "running_games"), std::vector<unsigned>{}) << moddedWindows.out;
    EXPECT_EQ(pids(moddedWindows, "running_others"), std::vector<unsigned>{game.pid}) << moddedWindows.out;
    EXPECT_NE(unwrapped(moddedText.out).find("process " + std::to_string(linuxPid) + " (" + name +
                                             ") runs a file of this name, " + vanilla + ", that is not this one"),
              std::string::npos)
        << moddedText.out;
    EXPECT_NE(unwrapped(moddedText.out).find(std::string(MENUPATCH_LINUX_CHECKER) + " --pid " +
                                             std::to_string(linuxPid) + "\n"),
              std::string::npos)
        << moddedText.out;

    // Started through the link: the link, dragged, is answered by its game,
    // which the name its command line gives finds too, as Wine and ps show it.
    StayingHost linked = startStayingHost({"--build", "A", "--no-dll"}, temp.path + "/stop-linked", link);
    ASSERT_NE(linked.pid, 0u) << linked.output;
    linked.program = vanilla;  // its Linux process maps the file the link leads to
    linuxPid = linuxPidOf(linked);
    const ProgramRun linkLinux = runLinuxChecker({"--json", link});
    const ProgramRun linkWindows = runChecker({"--json", windowsPath(link)});
    const ProgramRun targetLinux = runLinuxChecker({"--json", vanilla});
    const ProgramRun targetWindows = runChecker({"--json", windowsPath(vanilla)});
    const ProgramRun byLinkName = runLinuxChecker({"--json", "--process", linkName});
    stopStayingHost(linked);

    EXPECT_EQ(pids(linkLinux, "running_games"), std::vector<unsigned>{linuxPid}) << linkLinux.out;
    EXPECT_EQ(pids(linkWindows, "running_games"), std::vector<unsigned>{linked.pid}) << linkWindows.out;
    // Wine looks for its DLLs in the link's folder: the file the link leads
    // to is not the file that game runs from its folder, and the game is named
    // by the link.
    EXPECT_EQ(pids(targetLinux, "running_games"), std::vector<unsigned>{}) << targetLinux.out;
    EXPECT_EQ(pids(targetLinux, "running_others"), std::vector<unsigned>{linuxPid}) << targetLinux.out;
    EXPECT_TRUE(linkLinux.says(fact("path", link))) << linkLinux.out;
    EXPECT_EQ(pids(targetWindows, "running_games"), std::vector<unsigned>{}) << targetWindows.out;
    EXPECT_EQ(pids(targetWindows, "running_others"), std::vector<unsigned>{linked.pid}) << targetWindows.out;
    EXPECT_TRUE(byLinkName.says(fact("pid", linuxPid))) << byLinkName.out << byLinkName.err;
    EXPECT_TRUE(byLinkName.says(fact("applied", "no"))) << byLinkName.out;
}

// A game run in a world of its own, as Linux players run them: in a sandbox
// whose home is its app folder (as Flatpak's --persist=. binds it), its own
// copy where a native copy stands outside; and under an overlay of a mod
// folder over the game's folder, mounted in the game's own namespace. The
// plug-in is beside one copy only. Each copy, dragged, gets its own answer
// from the Linux checker, which looks through the process's own root: the
// sandbox's copy is its game's, the native copy and the game's file under the
// overlay are not, and the process is named apart by the path the player has
// for what it runs: the app folder's copy, bound in at another path; the
// overlay's view only through its root, which, dragged, is its game's. The
// worlds are made by mount and unshare, which every Wine's root has.
// (The Windows checker sees a Wine process by its Windows path only.)
TEST(RunningGameUnderWine, InASandboxOrUnderAnOverlayEachCopyItsOwnAnswer) {
    namespace fs = std::filesystem;
    TempFolder temp;
    const std::string name = "game-" + uniqueName(temp) + ".exe";
    const auto wrapper = [&temp](const std::string& file, const std::string& command) {
        const std::string path = temp.path + "/" + file;
        std::ofstream(path) << "#!/bin/sh\n" << command << "\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    };
    // The sandbox: its home's Games folder is its app folder.
    const std::string native = temp.make("home/p/Games") + "/" + name;
    const std::string sandboxCopy = temp.make("app") + "/" + name;
    fs::copy_file(MENUPATCH_SUBSTITUTE_HOST, native);
    fs::copy_file(MENUPATCH_SUBSTITUTE_HOST, sandboxCopy);
    fs::copy_file(std::getenv("MENUPATCH_E2E_DLL"), temp.path + "/app/menupatch.dll");
    const std::string sandbox = wrapper(
        "sandbox.sh", "exec /usr/bin/unshare --mount --propagation private /bin/sh -c 'mount --bind " + temp.path +
                          "/app " + temp.path + "/home/p/Games && exec \"$0\" \"$@\"' \"$@\"");
    // The overlay: the mod folder, with the plug-in, over the game's folder.
    const std::string game = temp.make("game") + "/" + name;
    fs::copy_file(MENUPATCH_SUBSTITUTE_HOST, game);
    fs::copy_file(std::getenv("MENUPATCH_E2E_DLL"), temp.make("mods") + "/menupatch.dll");
    const std::string overlay = wrapper(
        "overlay.sh", "exec /usr/bin/unshare --mount --propagation private /bin/sh -c 'mount -t overlay overlay -o "
                      "lowerdir=" + temp.path + "/mods:" + temp.path + "/game,upperdir=" + temp.make("up") +
                          ",workdir=" + temp.make("work") + " " + temp.path + "/game && exec \"$0\" \"$@\"' \"$@\"");

    StayingHost inSandbox;
    StayingHost underOverlay;
    {
        const ScopedEnvironment wrapped({{"MENUPATCH_WINE_WRAPPER", sandbox}});
        inSandbox = startStayingHost({"--build", "A"}, temp.path + "/stop-sandbox", native);
    }
    {
        const ScopedEnvironment wrapped({{"MENUPATCH_WINE_WRAPPER", overlay}});
        underOverlay = startStayingHost({"--build", "A"}, temp.path + "/stop-overlay", game);
    }
    ASSERT_NE(inSandbox.pid, 0u) << inSandbox.output;
    ASSERT_NE(underOverlay.pid, 0u) << underOverlay.output;
    const unsigned sandboxPid = linuxPidOf(inSandbox);
    const unsigned overlayPid = linuxPidOf(underOverlay);
    const ProgramRun nativeJson = runLinuxChecker({"--json", native});
    const ProgramRun nativeText = runLinuxChecker({native});
    const ProgramRun sandboxJson = runLinuxChecker({"--json", sandboxCopy});
    const ProgramRun gameJson = runLinuxChecker({"--json", game});
    const std::string overlaysView = "/proc/" + std::to_string(overlayPid) + "/root" + game;
    const ProgramRun overlaysViewJson = runLinuxChecker({"--json", overlaysView});
    stopStayingHost(inSandbox);
    stopStayingHost(underOverlay);

    ASSERT_NE(sandboxPid, 0u);
    ASSERT_NE(overlayPid, 0u);
    // Only the sandbox's copy runs: the native copy at the same path outside is not its game.
    EXPECT_EQ(pids(nativeJson, "running_games"), std::vector<unsigned>{}) << nativeJson.out;
    // Both games run a file of its name; neither is it (listed by process id).
    const std::vector<unsigned> both = {std::min(sandboxPid, overlayPid), std::max(sandboxPid, overlayPid)};
    EXPECT_EQ(pids(nativeJson, "running_others"), both) << nativeJson.out;
    EXPECT_TRUE(nativeJson.says(fact("path", sandboxCopy))) << nativeJson.out;
    EXPECT_TRUE(gameJson.says(fact("path", overlaysView))) << gameJson.out;
    EXPECT_TRUE(gameJson.says(fact("path_through_its_root", true))) << gameJson.out;
    // Both named in the text, each with the command that checks it.
    EXPECT_NE(unwrapped(nativeText.out).find("Other processes of this name run a file that is not this one"),
              std::string::npos)
        << nativeText.out;
    EXPECT_NE(unwrapped(nativeText.out).find("process " + std::to_string(sandboxPid) + " runs " + sandboxCopy + " "),
              std::string::npos)
        << nativeText.out;
    EXPECT_NE(nativeText.out.find(" --pid " + std::to_string(overlayPid) + "\n"), std::string::npos) << nativeText.out;
    EXPECT_EQ(pids(sandboxJson, "running_games"), std::vector<unsigned>{sandboxPid}) << sandboxJson.out;
    // Under the overlay the game runs the overlay's view of its file: not provably the file dragged.
    EXPECT_EQ(pids(gameJson, "running_games"), std::vector<unsigned>{}) << gameJson.out;
    EXPECT_EQ(pids(gameJson, "running_others"), both) << gameJson.out;
    // The overlay's view, as the checker named it, dragged: that game's own file.
    EXPECT_EQ(pids(overlaysViewJson, "running_games"), std::vector<unsigned>{overlayPid}) << overlaysViewJson.out;
}

// A game in a container as Steam's runtime runs Proton games: a root of its
// own that holds only /usr and /etc of the machine, the Steam library bound in
// at another path, and Wine's server inside it with the game, on a prefix of
// its own (hard links to the route's), as a runtime's is. The Linux checker
// names the game by the path the player has for that library, and the
// player's file, dragged, is that game's.
TEST(RunningGameUnderWine, InAContainerOfItsOwnNamedByThePlayersPath) {
    namespace fs = std::filesystem;
    TempFolder temp;
    const std::string name = "game-" + uniqueName(temp) + ".exe";
    const std::string library = temp.make("SteamLibrary/steamapps/common/Game");
    const std::string file = library + "/" + name;
    fs::copy_file(MENUPATCH_SUBSTITUTE_HOST, file);
    fs::copy_file(std::getenv("MENUPATCH_E2E_DLL"), library + "/menupatch.dll");
    const std::string seen = temp.path + "/run/host/library";
    const char* routePrefix = std::getenv("MENUPATCH_WINEPREFIX");
    const std::string prefix = temp.path + "/prefix";
    ASSERT_EQ(runOnLinux({"/bin/cp", "-al", routePrefix != nullptr ? routePrefix : MENUPATCH_WINE_PREFIX, prefix}).exitCode, 0);
    const fs::path root = fs::path(MENUPATCH_WINE_PROBE).parent_path().parent_path();
    // Wine's server ends with the game, inside, before the test's folder goes.
    const std::string container = temp.path + "/container.sh";
    std::ofstream(container) << "#!/bin/sh\nexport WINEPREFIX='" << prefix << "'\nexec bash '"
                             << (root / "scripts/wine-container.sh").string() << "' --bind '" << temp.path
                             << "/SteamLibrary' '" << seen
                             << "' /bin/sh -c '\"$@\"; status=$?; wineserver -w; exit $status' sh \"$@\"\n";
    fs::permissions(container, fs::perms::owner_all);

    StayingHost game;
    {
        const ScopedEnvironment wrapped({{"MENUPATCH_WINE_WRAPPER", container}});
        game = startStayingHost({"--build", "A"}, temp.path + "/stop", seen + "/steamapps/common/Game/" + name);
    }
    ASSERT_NE(game.pid, 0u) << game.output;
    const unsigned linuxPid = linuxPidOf(game);
    const ProgramRun dragged = runLinuxChecker({"--json", file});
    const ProgramRun byPid = runLinuxChecker({"--pid", std::to_string(linuxPid)});
    const ProgramRun byPidJson = runLinuxChecker({"--json", "--pid", std::to_string(linuxPid)});
    stopStayingHost(game);

    ASSERT_NE(linuxPid, 0u);
    EXPECT_EQ(pids(dragged, "running_games"), std::vector<unsigned>{linuxPid}) << dragged.out;
    EXPECT_EQ(byPid.exitCode, 0) << byPid.out << byPid.err;
    EXPECT_NE(unwrapped(byPid.out).find("Executable   " + file + "\n"), std::string::npos) << byPid.out;
    EXPECT_TRUE(byPidJson.says(fact("path", file))) << byPidJson.out;
    EXPECT_TRUE(byPidJson.says(fact("path_through_its_root", false))) << byPidJson.out;
}

}  // namespace
