#pragma once

// The game another launcher's desktop entry starts, through that launcher's
// own files in the player's home (or its Flatpak's): Lutris's games database
// (pga.db, SQLite, opened read-only) names the game's config, whose game: exe:
// is the executable; Bottles' bottle.yml names the program's path; Heroic's
// lists of installed games name the folder and the executable.

#include <string>
#include <vector>

#include "checker/read/shortcut.h"

struct LauncherFind {
    std::string executable;  // the game's executable, by its Linux path; empty: not found
    std::string folder;      // where only the game's folder is known
    std::string why;         // where neither: why, in a player's words
    std::vector<std::string> read;  // the launcher's files read or looked for, in order
};

LauncherFind launcherGame(const LauncherGame& game, const std::string& home);
