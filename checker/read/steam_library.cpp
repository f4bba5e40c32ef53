/*
 * Finds where Steam keeps a game on disk, given one or more Steam folders. steamGameFolders reads
 * each distinct Steam folder's library list to gather the libraries that are present and absent,
 * and which of them record the app. It then reads each present library's app manifest to reach the
 * install folder, drops duplicate copies and orders the rest. copySteamStarts picks one copy only
 * when the choice is clear. For games added from elsewhere, steamAddedGame searches each user's
 * shortcuts.vdf for an entry whose stored or computed id (addedGameId) matches. Paths reach the
 * file system through asWineFindsIt.
 */
#include "checker/read/steam_library.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "checker/find/paths.h"
#include "checker/find/steam_folders.h"
#include "checker/read/binary_key_values.h"
#include "checker/read/key_values.h"
#include "checker/read/whole_file.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace {

// A file of Steam's, read whole (never a pipe or a device).
bool readSteamFile(const fs::path& path, std::vector<unsigned char>* bytes) {
    // The reason is dropped: callers only need false, and they skip the file.
    std::string why;
    return readWholeFile(textOf(asWineFindsIt(path)), bytes, &why);
}

bool readSteamTextFile(const fs::path& path, std::vector<KeyValue>* keys) {
    std::vector<unsigned char> bytes;
    std::string why;
    // Both a failed read and a failed parse give false.
    return readSteamFile(path, &bytes) && readKeyValues(std::string(bytes.begin(), bytes.end()), keys, &why);
}

// Steam writes Windows' folders with forward slashes: named as Windows names them.
std::string asTheSystemNamesIt(const std::string& path) {
#ifdef _WIN32
    return windowsFolderName(path);
#else
    return path;
#endif
}

bool isFolder(const std::string& path) {
    std::error_code error;
    // The error_code form gives false for a missing or unreadable path instead of throwing; an
    // empty path is refused before pathOf.
    return !path.empty() && fs::is_directory(asWineFindsIt(pathOf(path)), error);
}

// The same folder, by the file, not by the text of its path (~/.steam/steam is
// a link to ~/.local/share/Steam).
bool sameFolder(const std::string& a, const std::string& b) {
    std::error_code error;
    // equivalent gives false when either path is missing, so an absent folder can match in listed
    // only by equal text.
    return fs::equivalent(asWineFindsIt(pathOf(a)), asWineFindsIt(pathOf(b)), error);
}

bool listed(const std::vector<std::string>& folders, const std::string& folder) {
    // Compares text first and asks the file system only on a mismatch.
    return std::any_of(folders.begin(), folders.end(),
                       [&folder](const std::string& known) { return known == folder || sameFolder(known, folder); });
}

// A library folder once, however it is named; one Steam lists but that is not
// there (a disk not mounted) among the absent.
void addLibrary(const std::string& folder, SteamGame* game) {
    if (folder.empty()) return;
    const std::string named = asTheSystemNamesIt(folder);
    // A folder that is not there has no file to compare, so duplicates among the absent are found
    // by text alone.
    if (!isFolder(named)) {
        if (std::find(game->absent.begin(), game->absent.end(), named) == game->absent.end()) {
            game->absent.push_back(named);
        }
        return;
    }
    // Present folders are deduplicated by identity, so two names for one folder are searched once.
    if (!listed(game->looked, named)) game->looked.push_back(named);
}

// Steam's folder is its first library; its list names the others: in blocks
// with a "path" and the "apps" each holds (since 2021), or as numbered keys
// with the path as the value. The libraries it records `app` in, in `recorded`.
void addLibraries(const std::string& steam, unsigned app, SteamGame* game, std::vector<std::string>* recorded) {
    // Steam's own folder is added even when its list cannot be read; then it is the only library
    // searched.
    addLibrary(steam, game);
    std::vector<KeyValue> keys;
    if (!readSteamTextFile(pathOf(steam) / "steamapps" / "libraryfolders.vdf", &keys)) return;
    const KeyValue* list = keyNamed(keys, "libraryfolders");
    if (list == nullptr || !list->isBlock) return;
    for (const KeyValue& library : list->block) {
        if (library.isBlock) {
            const KeyValue* path = keyNamed(library.block, "path");
            if (path == nullptr || path->isBlock) continue;
            addLibrary(path->value, game);
            const KeyValue* apps = keyNamed(library.block, "apps");
            if (apps == nullptr || !apps->isBlock) continue;
            // Set as soon as any library has an apps block, even one without this app;
            // copySteamStarts uses it to tell "not recorded" from "no record kept".
            game->recordKept = true;
            // The apps block is keyed by the decimal id: app 440 is looked up as "440". An absent
            // library can land here too; it is sorted out below.
            if (keyNamed(apps->block, std::to_string(app)) != nullptr) recorded->push_back(asTheSystemNamesIt(path->value));
        } else if (!library.key.empty() && library.key.find_first_not_of("0123456789") == std::string::npos) {
            addLibrary(library.value, game);
        }
    }
}

std::uint64_t numberOf(const std::string& text) {
    std::uint64_t number = 0;
    // Reads only the leading digits, at most 19 of them; any 19-digit number is below 2^64, so it
    // cannot overflow. For example, "12345x" gives 12345.
    for (std::size_t i = 0; i < text.size() && i < 19 && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    return number;
}

// Where Steam keeps a user's games added from elsewhere: each user's own file.
std::vector<std::string> shortcutFiles(const std::string& steam) {
    std::vector<std::string> files;
    std::error_code error;
    const fs::path userdata = asWineFindsIt(pathOf(steam) / "userdata");
    // Any error ends the listing quietly: with no userdata folder the list is empty.
    for (fs::directory_iterator user(userdata, error); !error && user != fs::directory_iterator(); user.increment(error)) {
        const fs::path file = asWineFindsIt(user->path() / "config" / "shortcuts.vdf");
        if (fs::is_regular_file(file, error)) files.push_back(textOf(file));
    }
    // Sorted, so files are searched in the same order on every run; the first match wins in
    // steamAddedGame.
    std::sort(files.begin(), files.end());
    return files;
}

// A path as Steam stores it for a game added from elsewhere: in quotes, which
// are not the path's.
std::string unquoted(const std::string& text) {
    // Removes only a pair of quotes at both ends: `"C:\a.exe"` becomes C:\a.exe, while a lone `"`
    // or unquoted text is kept as it is.
    return text.size() >= 2 && text.front() == '"' && text.back() == '"' ? text.substr(1, text.size() - 2) : text;
}

}  // namespace

std::uint64_t steamGameIdOf(const std::string& url) {
    for (const char* prefix : {"steam://rungameid/", "steam://run/"}) {
        const std::string start = prefix;
        // The link needs at least one character after the prefix.
        if (url.size() <= start.size() || !sameFileName(url.substr(0, start.size()), start)) continue;
        std::uint64_t id = 0;
        std::size_t at = start.size();
        for (; at < url.size() && url[at] >= '0' && url[at] <= '9'; ++at) {
            const std::uint64_t digit = static_cast<std::uint64_t>(url[at] - '0');
            // Past 64 bits: no game of Steam's, nor a part of one.
            if (id > (UINT64_MAX - digit) / 10) return 0;
            id = id * 10 + digit;
        }
        const bool ended = at == url.size() || url[at] == '/' || url[at] == '?' || url[at] == '"';
        // steam://run/ takes Steam's apps only.
        const bool takes = start == "steam://rungameid/" || !isAddedToSteam(id);
        // at > start.size() requires at least one digit; 0 always means no id.
        return at > start.size() && ended && takes ? id : 0;
    }
    return 0;
}

// Any id that fits in 32 bits is false; every id addedGameId makes is true.
bool isAddedToSteam(std::uint64_t id) { return id > 0xFFFFFFFFu; }

std::vector<std::string> steamFoldersOf(SteamStarter starter, const SteamPlaces& places) {
    switch (starter) {
        case SteamStarter::Native:
            return places.native;
        case SteamStarter::Flatpak:
            return places.flatpak;
        case SteamStarter::Snap:
            return places.snap;
        case SteamStarter::Unknown:
            break;
    }
    // Unknown: all three lists, native first, so a link that names no Steam is looked for in each.
    std::vector<std::string> all = places.native;
    all.insert(all.end(), places.flatpak.begin(), places.flatpak.end());
    all.insert(all.end(), places.snap.begin(), places.snap.end());
    return all;
}

SteamGame steamGameFolders(unsigned app, const std::vector<std::string>& steamFolders) {
    SteamGame game;
    std::vector<std::string> steams;
    std::vector<std::string> recorded;
    for (const std::string& steam : steamFolders) {
        // One Steam by two names (~/.steam/steam, ~/.steam/root) is read once.
        if (!isFolder(steam) || listed(steams, steam)) continue;
        steams.push_back(steam);
        addLibraries(steam, app, &game, &recorded);
    }
    // No Steam folder exists: copies stays empty and why explains.
    if (steams.empty()) {
        game.why = "Steam's folder was not found";
        return game;
    }
    game.recorded = recorded;
    // Recorded libraries that are not there, without repeats; any one of them makes
    // copySteamStarts decline.
    for (const std::string& library : recorded) {
        if (!isFolder(library) && std::find(game.recordedAbsent.begin(), game.recordedAbsent.end(), library) ==
                                      game.recordedAbsent.end()) {
            game.recordedAbsent.push_back(library);
        }
    }
    // App 440 gives appmanifest_440.acf.
    const std::string manifestName = "appmanifest_" + std::to_string(app) + ".acf";
    // The last install folder named but missing, kept for the reason below.
    std::string missing;
    for (const std::string& library : game.looked) {
        std::vector<KeyValue> keys;
        if (!readSteamTextFile(pathOf(library) / "steamapps" / pathOf(manifestName), &keys)) continue;
        const KeyValue* state = keyNamed(keys, "AppState");
        const KeyValue* folder = state != nullptr && state->isBlock ? keyNamed(state->block, "installdir") : nullptr;
        if (folder == nullptr || folder->isBlock || folder->value.empty()) continue;
        // A name, not a path: one that would lead out of the library is none.
        const fs::path installdir = pathOf(folder->value);
        bool outside = installdir.has_root_path();
        // "../x" or "/home/x" is skipped; "Half-Life 2" is kept.
        for (const fs::path& part : installdir) outside = outside || part == "..";
        if (outside) continue;
        const fs::path path =
            asWineFindsIt(pathOf(asTheSystemNamesIt(textOf(pathOf(library) / "steamapps" / "common" / installdir))));
        if (!isFolder(textOf(path))) {
            missing = textOf(path);
            continue;
        }
        SteamCopy copy;
        copy.folder = textOf(path);
        copy.library = library;
        // Matches by text or by file identity, as listed does.
        copy.recorded = listed(recorded, library);
        const KeyValue* updated = keyNamed(state->block, "LastUpdated");
        // A missing or block LastUpdated counts as 0, which sorts that copy last among its group.
        copy.lastUpdated = updated != nullptr && !updated->isBlock ? numberOf(updated->value) : 0;
        // Two libraries that are one folder by two names hold one copy.
        const bool known = std::any_of(game.copies.begin(), game.copies.end(),
                                       [&copy](const SteamCopy& c) { return sameFolder(c.folder, copy.folder); });
        if (!known) game.copies.push_back(copy);
    }
    // The copy Steam's record names first, then the one Steam updated last.
    std::stable_sort(game.copies.begin(), game.copies.end(), [](const SteamCopy& a, const SteamCopy& b) {
        // Recorded copies come first, and within each group the newest LastUpdated first; the
        // stable sort keeps library order on ties.
        return a.recorded != b.recorded ? a.recorded : a.lastUpdated > b.lastUpdated;
    });
    if (!game.copies.empty()) return game;
    // The reasons in order of precedence: an absent recorded library, then a manifest whose folder
    // is missing, then nothing found.
    if (!game.recordedAbsent.empty()) {
        game.why = "Steam's library list puts app " + std::to_string(app) + " in " + game.recordedAbsent.front() +
                   ", which Steam lists, but which is not there: is its disk mounted?";
    } else if (!missing.empty()) {
        game.why = "app " + std::to_string(app) + " is not installed (its folder, " + missing + ", is not there)";
    } else {
        game.why = "no Steam library here holds app " + std::to_string(app) + ": it is not installed";
    }
    return game;
}

const SteamCopy* copySteamStarts(const SteamGame& game) {
    // With a recorded library absent, the copy Steam would start may be the one that cannot be
    // seen, so no copy is chosen.
    if (game.copies.empty() || !game.recordedAbsent.empty()) return nullptr;
    const auto recorded = std::count_if(game.copies.begin(), game.copies.end(), [](const SteamCopy& c) { return c.recorded; });
    // Exactly one recorded copy: the sort put it first.
    if (recorded == 1) return &game.copies.front();
    // With no record kept, a single copy is the one; two recorded copies, or several unrecorded
    // ones, choose none.
    if (recorded == 0 && !game.recordKept && game.copies.size() == 1) return &game.copies.front();
    return nullptr;
}

std::uint64_t addedGameId(const std::string& executable, const std::string& name) {
    // CRC-32 as zip and PNG compute it (polynomial 0xEDB88320, reflected).
    std::uint32_t crc = 0xFFFFFFFFu;
    // Hashes the executable and then the name with no separator between them, as Steam stores
    // them, quotes included.
    for (const char c : executable + name) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    // The CRC becomes the top 32 bits with its high bit forced on, and the low 32 bits are fixed;
    // crc 0x12345678 gives 0x9234567802000000. The result is always above 32 bits.
    return (std::uint64_t{crc | 0x80000000u} << 32) | 0x02000000u;
}

SteamAddedGame steamAddedGame(std::uint64_t id, const std::vector<std::string>& steamFolders) {
    SteamAddedGame game;
    std::vector<std::string> steams;
    for (const std::string& steam : steamFolders) {
        if (!isFolder(steam) || listed(steams, steam)) continue;
        steams.push_back(steam);
        for (const std::string& file : shortcutFiles(steam)) {
            // Every shortcuts file found is listed, read or not, so why can tell "none kept" from
            // "none matched".
            game.looked.push_back(file);
            std::vector<unsigned char> bytes;
            std::vector<KeyValue> keys;
            std::string why;
            if (!readSteamFile(pathOf(file), &bytes) || !readBinaryKeyValues(bytes, &keys, &why)) continue;
            const KeyValue* list = keyNamed(keys, "shortcuts");
            if (list == nullptr || !list->isBlock) continue;
            for (const KeyValue& entry : list->block) {
                if (!entry.isBlock) continue;
                const KeyValue* exe = keyNamed(entry.block, "Exe");
                const KeyValue* name = keyNamed(entry.block, "AppName");
                const KeyValue* start = keyNamed(entry.block, "StartDir");
                const KeyValue* appid = keyNamed(entry.block, "appid");
                if (exe == nullptr || exe->isBlock) continue;
                const std::string appName = name != nullptr && !name->isBlock ? name->value : "";
                // Steam stores the entry's id since 2019; before, the id came from its executable and name.
                const bool byStoredId =
                    appid != nullptr && !appid->isBlock && !appid->value.empty() &&
                    ((std::uint64_t{static_cast<std::uint32_t>(std::strtoll(appid->value.c_str(), nullptr, 10))} << 32) | 0x02000000u) == id;
                // The stored appid is read with strtoll and cut to 32 bits, so "-1" and
                // "4294967295" give the same 0xFFFFFFFF before the shift. Without a stored match,
                // the hash of the raw Exe value and name is tried.
                if (!byStoredId && addedGameId(exe->value, appName) != id) continue;
                // The first matching entry is returned; later files and entries are not read.
                game.executable = unquoted(exe->value);
                game.startFolder = start != nullptr && !start->isBlock ? unquoted(start->value) : "";
                game.name = appName;
                return game;
            }
        }
    }
    // Three reasons: no Steam folder, no shortcuts file, or files that name no matching entry.
    game.why = steams.empty() ? "a game added to Steam from elsewhere, but Steam's folder was not found"
               : game.looked.empty()
                   ? "a game added to Steam from elsewhere, but Steam here keeps no list of such games"
                   : "a game added to Steam from elsewhere, but no list of such games here names it";
    return game;
}
