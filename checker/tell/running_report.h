#pragma once

// What a player is told of running games: one named by --pid or --process,
// and those the checker finds itself with nothing named.

#include <string>
#include <vector>

#include "checker/decide/game_check.h"
#include "checker/decide/running_games.h"
#include "checker/tell/words.h"

// The report --pid and --process give: the verdict and what to do; the rows
// and addresses too with the details.
std::string processReport(const RunningGame& game, const Telling& how = {});

// The running games found with nothing named: each one's state in a line, or
// the plain words that none was, and how to use the checker.
std::string runningGamesReport(const RunningGames& found, const Telling& how = {});

// A running game's report as --pid gives it; where its memory could not be
// read, a line that says so.
std::string runningGameReport(const RunningGame& game, const Telling& how = {});

// A running game's state, after "In the running game (pid N): ".
std::string runningState(const RunningGame& game);

// "process 20 (game.exe)"
std::string whoRuns(const RunningGame& game);

// The file a running game runs, as a report names it (namedProcessFile); its
// process's name where the system cannot say.
std::string namedFileOf(const RunningGame& game);

// The processes that may not be read, by reason, with the way forward.
std::string refusedReport(const std::vector<RefusedProcess>& refused, const Telling& how, const std::string& again);
