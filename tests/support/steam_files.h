#pragma once

// Steam's own files, written as Steam writes them, for the tests to lead its
// shortcuts through: the library list (steamapps/libraryfolders.vdf) in its
// form since 2021 (blocks with a path and the apps each holds) and before (the
// paths as numbered values), an app's manifest, and the list of games added to
// Steam from elsewhere (userdata/<user>/config/shortcuts.vdf, binary KeyValues).

#include <cstdint>
#include <string>
#include <vector>

struct SteamLibrary {
    std::string path;
    std::vector<unsigned> apps;
};

std::string libraryFolders(const std::vector<SteamLibrary>& libraries);
// Before 2021: numbered keys with each library's path as the value (Steam's own folder not among them).
std::string oldLibraryFolders(const std::vector<std::string>& paths);
std::string appManifest(unsigned app, const std::string& installdir, std::uint64_t lastUpdated = 0);

struct AddedGame {
    std::string exe;         // as Steam stores it: in quotes
    std::string startDir;
    std::string name;
    bool storesAppid = true;  // Steam stores the entry's id since 2019
    std::uint32_t appid = 0;  // where it does
};

std::vector<unsigned char> shortcutsVdf(const std::vector<AddedGame>& games);

// The 64-bit id of a Steam link to the entry that stores `appid`.
std::uint64_t addedGameLinkId(std::uint32_t appid);

// Text into a file, its folders made.
void writeText(const std::string& path, const std::string& text);
