#pragma once

// What a player is told of a game's executable: the verdict first, then what
// the plug-in will change, or why it will not, or why the file cannot tell.
// All of it UTF-8: names of files may be in any script.

#include <string>
#include <vector>

#include "checker/decide/game_check.h"
#include "checker/decide/running_games.h"
#include "checker/read/pe_image.h"
#include "checker/read/steam_library.h"
#include "checker/tell/words.h"

// `running`: the processes that run this very file, and those of its name that
// may not be read. Where the file cannot tell, the running game's answer is the
// verdict; where it can, the running game's state follows it.
std::string fileReport(const std::string& path, const PeImage& image, const FileCheck& check,
                       const RunningGames& running = {}, const Telling& how = {});

// What the folder's other executables hold, for the end of a one-line reason:
// "; game.exe beside it is build A: ..."; empty where none was found.
std::string besideLine(const FileCheck& check, const Telling& how);

// Whether an executable beside it (or in the folder) is one of the builds.
bool gameBeside(const FileCheck& check);

// Whether one beside it (or in the folder) may be the game, but its file cannot tell.
bool hiddenBeside(const FileCheck& check);

// A file that is not the game (a launcher, of any processor) beside one that is:
// the game named first, then why this one is not it.
std::string notTheGameReport(const std::string& path, const std::string& why, const FileCheck& check,
                             const Telling& how);

// menupatch.dll itself dragged for the game.
// `beside`: the executables beside it looked at, where the game may be one.
std::string pluginFileReport(const std::string& path, const FileCheck& beside, const Telling& how);

// A folder dragged for the game: the games in it (check.beside) named.
// (`steam`: the Steam shortcut that led to the folder, where one did.)
std::string folderReport(const std::string& folder, const FileCheck& check, const Telling& how,
                         const SteamShortcut& steam = {});

// A Steam shortcut whose app Steam has in several libraries, without a record
// of which copy it starts (or with one that names a library not there): each
// copy named with what its folder holds, the one Steam's record names first.
std::string steamCopiesReport(const SteamShortcut& steam, const std::vector<SteamCopyCheck>& copies,
                              const SteamGame& game, const Telling& how);
