#pragma once

// Steam's shortcuts name a game by its app, not by a file (steam://rungameid/N,
// steam://run/N). Steam's own files lead from the app to its folder: the
// library list (steamapps/libraryfolders.vdf in Steam's folder) names every
// library folder, an app's manifest (steamapps/appmanifest_N.acf in one of
// them) its installdir, and the game is in that library's
// steamapps/common/<installdir>.

#include <string>
#include <vector>

// The app a Steam link starts; 0 where the text is no such link.
unsigned steamAppOf(const std::string& url);

struct SteamGame {
    std::string folder;                 // the game's folder; empty where none was found
    std::string why;                    // why not, in a player's words
    std::vector<std::string> looked;    // the library folders looked in, in order
};

// The folder of `app` through the Steam folders given (those that exist are
// read, in order); a manifest whose folder is not there is an app not installed.
SteamGame steamGameFolder(unsigned app, const std::vector<std::string>& steamFolders);

// A Steam shortcut the player named, and the app it starts; empty: none.
struct SteamShortcut {
    std::string path;
    unsigned app = 0;
};
