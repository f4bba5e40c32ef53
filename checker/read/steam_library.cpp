#include "checker/read/steam_library.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "checker/find/paths.h"
#include "checker/read/key_values.h"
#include "checker/read/whole_file.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace {

// A file of Steam's, read whole (never a pipe or a device) as KeyValues.
bool readSteamFile(const fs::path& path, std::vector<KeyValue>* keys) {
    std::vector<unsigned char> bytes;
    std::string why;
    return readWholeFile(textOf(path), &bytes, &why) && readKeyValues(std::string(bytes.begin(), bytes.end()), keys, &why);
}

// Steam writes Windows' folders with forward slashes: named as Windows names them.
std::string asTheSystemNamesIt(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// A library folder once, however it is named.
void addLibrary(const std::string& folder, std::vector<std::string>* libraries) {
    std::error_code error;
    if (folder.empty() || !fs::is_directory(pathOf(folder), error)) return;
    for (const std::string& known : *libraries) {
        if (fs::equivalent(pathOf(known), pathOf(folder), error)) return;
    }
    libraries->push_back(asTheSystemNamesIt(folder));
}

// Steam's folder is its first library; its list names the others: in blocks
// with a "path" (since 2021), or as numbered keys with the path as the value.
void addLibraries(const std::string& steam, std::vector<std::string>* libraries) {
    addLibrary(steam, libraries);
    std::vector<KeyValue> keys;
    if (!readSteamFile(pathOf(steam) / "steamapps" / "libraryfolders.vdf", &keys)) return;
    const KeyValue* list = keyNamed(keys, "libraryfolders");
    if (list == nullptr || !list->isBlock) return;
    for (const KeyValue& library : list->block) {
        if (library.isBlock) {
            const KeyValue* path = keyNamed(library.block, "path");
            if (path != nullptr && !path->isBlock) addLibrary(path->value, libraries);
        } else if (!library.key.empty() && library.key.find_first_not_of("0123456789") == std::string::npos) {
            addLibrary(library.value, libraries);
        }
    }
}

}  // namespace

unsigned steamAppOf(const std::string& url) {
    for (const char* prefix : {"steam://rungameid/", "steam://run/"}) {
        const std::string start = prefix;
        if (url.size() <= start.size() || !sameFileName(url.substr(0, start.size()), start)) continue;
        std::uint64_t app = 0;
        std::size_t at = start.size();
        for (; at < url.size() && url[at] >= '0' && url[at] <= '9' && at - start.size() < 20; ++at) {
            app = app * 10 + static_cast<std::uint64_t>(url[at] - '0');
            // A shortcut to a game added to Steam from elsewhere has a 64-bit id: no app of Steam's.
            if (app > 0xFFFFFFFFu) return 0;
        }
        const bool ended = at == url.size() || url[at] == '/' || url[at] == '?' || url[at] == '"';
        return at > start.size() && ended ? static_cast<unsigned>(app) : 0;
    }
    return 0;
}

SteamGame steamGameFolder(unsigned app, const std::vector<std::string>& steamFolders) {
    SteamGame game;
    for (const std::string& steam : steamFolders) addLibraries(steam, &game.looked);
    if (game.looked.empty()) {
        game.why = "Steam's folder was not found";
        return game;
    }
    const std::string manifestName = "appmanifest_" + std::to_string(app) + ".acf";
    std::string missing;
    for (const std::string& library : game.looked) {
        std::vector<KeyValue> keys;
        if (!readSteamFile(pathOf(library) / "steamapps" / pathOf(manifestName), &keys)) continue;
        const KeyValue* state = keyNamed(keys, "AppState");
        const KeyValue* folder = state != nullptr && state->isBlock ? keyNamed(state->block, "installdir") : nullptr;
        if (folder == nullptr || folder->isBlock || folder->value.empty()) continue;
        // A name, not a path: one that would lead out of the library is none.
        const fs::path installdir = pathOf(folder->value);
        bool outside = installdir.has_root_path();
        for (const fs::path& part : installdir) outside = outside || part == "..";
        if (outside) continue;
        const fs::path path = pathOf(asTheSystemNamesIt(textOf(pathOf(library) / "steamapps" / "common" / installdir)));
        std::error_code error;
        if (fs::is_directory(path, error)) {
            game.folder = textOf(path);
            return game;
        }
        missing = textOf(path);
    }
    game.why = missing.empty() ? "no Steam library here holds app " + std::to_string(app) + ": it is not installed"
                               : "app " + std::to_string(app) + " is not installed (its folder, " + missing +
                                     ", is not there)";
    return game;
}
