#pragma once

// The same facts as the reports, as one JSON object for scripts, written by
// nlohmann's JSON library. docs/checker.md lists each object's keys.

#include <string>
#include <utility>
#include <vector>

#include "checker/read/steam_library.h"
#include "checker/decide/game_check.h"
#include "checker/decide/running_games.h"
#include "checker/read/pe_image.h"
#include "checker/tell/running_report.h"

// `running`: the processes that run this very file, and those of its name that may not be read.
std::string fileJson(const std::string& path, const PeImage& image, const FileCheck& check,
                     const RunningGames& running = {});
std::string processJson(const RunningGame& game);
std::string runningGamesJson(const RunningGames& found);

// Processes by id, each with its executable's path (empty where it cannot be read).
using ProcessPaths = std::vector<std::pair<unsigned, ProcessPath>>;

// Why it cannot tell, where nothing else is: {"check": "cannot_tell", "target", "reason"};
// and, where several processes have the name asked for, "processes":
// [{"pid", "path", "path_through_its_root"}].
std::string cannotTellJson(const std::string& target, const std::string& why, const ProcessPaths& processes = {});

// A file that is not the game beside one that is, menupatch.dll itself, a folder:
// each with the reason, and the games beside it or in it.
std::string notTheGameJson(const std::string& path, const std::string& why, const FileCheck& check);
std::string pluginFileJson(const std::string& path, const FileCheck& beside);
std::string folderJson(const std::string& folder, const FileCheck& check, const SteamShortcut& steam = {});

// Several copies of a Steam app, none known to be the one Steam starts:
// {"check": "steam_copies", "applies": null, "shortcut", "steam_app",
// "copies": [{"folder", "recorded", "beside"}], "recorded_not_there"}.
std::string steamCopiesJson(const SteamShortcut& steam, const std::vector<SteamCopyCheck>& copies,
                            const std::vector<std::string>& recordedAbsent);

// --help and --version, asked for as JSON: the usage text, and the version.
std::string helpJson(const std::string& usage);
std::string versionJson(const std::string& version);
