#pragma once

// Steam's shortcuts name a game by its app, not by a file (steam://rungameid/N,
// steam://run/N). Steam's own files lead from the app to its folder: the
// library list (steamapps/libraryfolders.vdf in Steam's folder) names every
// library folder and, since 2021, the apps each holds; an app's manifest
// (steamapps/appmanifest_N.acf in a library) its installdir, and the game is in
// that library's steamapps/common/<installdir>. A game added to Steam from
// elsewhere has a 64-bit id instead, and its entry in Steam's
// userdata/<user>/config/shortcuts.vdf names its executable.

#include <cstdint>
#include <string>
#include <vector>

#include "checker/read/shortcut.h"
#include "checker/system/platform.h"

// The game a Steam link starts: Steam's app N, or a game added to Steam from
// elsewhere by its 64-bit id; 0 where the text is no such link.
std::uint64_t steamGameIdOf(const std::string& url);

// A game added to Steam from elsewhere, not an app of Steam's: its id is
// above 32 bits, as Steam makes it (the entry's id, then 0x02000000).
bool isAddedToSteam(std::uint64_t id);

// The Steam folders a shortcut that starts `starter` leads to: that Steam's
// own; a shortcut that names no Steam (Unknown: an internet shortcut) every
// one there is.
std::vector<std::string> steamFoldersOf(SteamStarter starter, const SteamPlaces& places);

// One copy of an app's folder, in one library.
struct SteamCopy {
    std::string folder;
    std::string library;
    // The library list of the Steam that has this library names the app in it:
    // the copy that Steam starts.
    bool recorded = false;
    std::uint64_t lastUpdated = 0;  // the manifest's LastUpdated; 0 where it has none
};

struct SteamGame {
    std::vector<SteamCopy> copies;      // those Steam's record names first, then the newest
    std::string why;                    // where there is none: why, in a player's words
    std::vector<std::string> looked;    // the library folders looked in, in order
    std::vector<std::string> absent;    // listed by Steam, but not there (a disk not mounted)
    // Libraries whose Steam records the app in them, but that are not there.
    std::vector<std::string> recordedAbsent;
    // Every library whose Steam records the app in it.
    std::vector<std::string> recorded;
    bool recordKept = false;            // a library list records its apps
};

// The copies of `app` through the Steam folders given (those that exist are
// read, each once however it is named, in order); a manifest whose folder is
// not there is a copy not installed.
SteamGame steamGameFolders(unsigned app, const std::vector<std::string>& steamFolders);

// The one copy Steam starts: the only one its record names, where its record
// names no library that is not there; the only one there is, where no library
// list records its apps (Steam before 2021). Null where that cannot be known.
const SteamCopy* copySteamStarts(const SteamGame& game);

// A game added to Steam from elsewhere, by its entry in shortcuts.vdf.
struct SteamAddedGame {
    std::string executable;   // as the entry names it, without its quotes; empty: none found
    std::string startFolder;  // StartDir, likewise
    std::string name;         // AppName
    std::string why;          // where none was found: why, in a player's words
    std::vector<std::string> looked;  // the shortcuts.vdf files read
};

// Steam's id for a game added from elsewhere, by its public rule: the CRC-32
// of its executable's text and its name, with the top bit set, then 0x02000000.
std::uint64_t addedGameId(const std::string& executable, const std::string& name);

SteamAddedGame steamAddedGame(std::uint64_t id, const std::vector<std::string>& steamFolders);

// A Steam shortcut the player named, and the game it starts; empty: none.
struct SteamShortcut {
    std::string path;
    unsigned app = 0;
    // Copies of the app in other libraries, which Steam does not start (left
    // behind by a move, say).
    std::vector<std::string> otherCopies = {};
};
