#pragma once

// The same facts as the reports, as one JSON object for scripts, written by
// nlohmann's JSON library. docs/checker.md lists each object's keys.

#include <string>
#include <vector>

#include "checker/decide/game_check.h"
#include "checker/decide/running_games.h"
#include "checker/read/pe_image.h"
#include "checker/tell/running_report.h"

// `running`: the processes that run this very file, and those of its name that may not be read.
std::string fileJson(const std::string& path, const PeImage& image, const FileCheck& check,
                     const RunningGames& running = {});
std::string processJson(const RunningGame& game);
std::string runningGamesJson(const RunningGames& found);
