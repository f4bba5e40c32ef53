#include "checker/decide/running_games.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "checker/find/paths.h"
#include "text/text.h"

namespace {

// Where a process looked at goes: among the games, among the processes with the
// plug-in that are not the game, or nowhere.
enum class Kept { Game, PluginElsewhere, Other, Changed, No };

// Which listed processes are opened: each, none, or those that run `file`.
// (IfItRunsTheFile: of another name, it is looked at where it runs that very
// file, from its folder or, as another of its installs or through a link of
// another name, from another.)
enum class Take { Yes, No, IfItRunsTheFile };

// Whether the open process runs `file`, from whatever folder: its path, as
// the system names it, is that file (not one replaced since).
bool sameFile(const Processes& processes, const std::string& file) {
    const ProcessPath path = processes.path ? processes.path() : ProcessPath{};
    std::error_code error;
    return !path.path.empty() && !path.replaced && std::filesystem::equivalent(pathOf(path.path), pathOf(file), error);
}

// Opens each listed process that `take` lets by, checks it, and keeps it where `keep` says.
RunningGames lookAt(const Processes& processes, const std::function<Take(const RunningProcess&)>& take,
                    const std::function<Kept(const RunningGame&)>& keep, const std::string& file = "") {
    RunningGames found;
    std::vector<RunningProcess> all;
    if (!processes.list(&all, &found.problem)) return found;
    std::sort(all.begin(), all.end(), [](const RunningProcess& a, const RunningProcess& b) { return a.pid < b.pid; });
    for (const RunningProcess& process : all) {
        const Take taken = take(process);
        if (taken == Take::No) continue;
        GameSource source;
        std::string name;
        std::string why;
        if (!processes.open(process.pid, &source, &name, &why)) {
            // Another user's, the system's: passed over, and said. One that
            // ended, or a 64-bit one, is no game to count.
            if (processes.openRefused() && taken == Take::Yes) found.refused.push_back({process.pid, process.name, why});
            continue;
        }
        if (taken == Take::IfItRunsTheFile && !processes.runs(file) && !sameFile(processes, file)) {
            processes.close();
            continue;
        }
        ++found.lookedAt;
        // Where the system cannot name its module (a process not yet started), the list's name.
        const RunningGame game = checkOpenProcess(processes, process.pid, name.empty() ? process.name : name, source);
        const Kept kept = keep(game);
        processes.close();
        if (kept == Kept::Game) found.games.push_back(game);
        if (kept == Kept::PluginElsewhere) found.pluginElsewhere.push_back(game);
        if (kept == Kept::Other) found.others.push_back(game);
        if (kept == Kept::Changed) {
            found.others.push_back(game);
            found.others.back().fileChanged = true;
        }
    }
    return found;
}

}  // namespace

RunningGame checkOpenProcess(const Processes& processes, unsigned pid, const std::string& name,
                             const GameSource& source) {
    RunningGame game;
    game.pid = pid;
    game.name = name;
    game.pluginLoaded = processes.hasPlugin();
    const ProcessPath path = processes.path ? processes.path() : ProcessPath{};
    game.path = path.path;
    game.pathThroughItsRoot = path.throughItsRoot;
    game.pathReplaced = path.replaced;
    game.check = checkRunningGame(source);
    if (game.check.failed) {
        game.problem = processes.readProblem() + (game.check.readPlace.empty() ? "" : " (" + game.check.readPlace + ")");
    }
    return game;
}

RunningGames findRunningGames(const Processes& processes) {
    return lookAt(
        processes, [](const RunningProcess&) { return Take::Yes; },
        [](const RunningGame& game) {
            if (game.check.signature || (game.pluginLoaded && game.check.layout == HostCheck::Fit)) return Kept::Game;
            return game.pluginLoaded && game.problem.empty() ? Kept::PluginElsewhere : Kept::No;
        });
}

RunningGames findRunningFile(const Processes& processes, const std::string& executable) {
    // A process named as the file is its game, or another of that name to
    // name: by the name of the file it maps, or of a link of it, or by the
    // name its command line gives (an updater renamed the running file and
    // wrote a new one). Any other is its game where it runs this very file
    // from its folder (a hard link of another name beside it), and is named
    // where it runs it from another (a link of another name on the desktop,
    // a hard-linked install).
    std::error_code error;
    const std::string name = textOf(pathOf(executable).filename());
    const std::string target = textOf(std::filesystem::canonical(pathOf(executable), error).filename());
    const auto named = [&](const std::string& process) {
        return !process.empty() && (sameFileName(process, name) || (!target.empty() && sameFileName(process, target)));
    };
    RunningGames found = lookAt(
        processes,
        [&](const RunningProcess& process) {
            return named(process.name) || named(process.commandName) ? Take::Yes : Take::IfItRunsTheFile;
        },
        [&](const RunningGame&) {
            if (!processes.runs(executable)) return Kept::Other;
            // Written since the game started (updated, patched in place): its
            // memory holds the file as it was, no answer for the file as it is.
            return processes.fileChangedSince && processes.fileChangedSince(executable) ? Kept::Changed : Kept::Game;
        },
        executable);
    for (RunningGame& game : found.games) game.runsTheFile = true;
    return found;
}

bool stillStarting(const RunningGame& game) {
    return game.runsTheFile && !game.check.signature && !game.pluginLoaded && game.check.codeAt != 0;
}

int runningStatus(const RunningGame& game) {
    if (!game.problem.empty() || stillStarting(game)) return 2;
    return game.check.layout == HostCheck::Fit && game.check.applied == Applied::Yes ? 0 : 1;
}

int runningStatus(const std::vector<RunningGame>& games) {
    int status = 0;
    for (const RunningGame& game : games) {
        const int one = runningStatus(game);
        if (one == 2 || (one == 1 && status == 0)) status = one;
    }
    return status;
}
