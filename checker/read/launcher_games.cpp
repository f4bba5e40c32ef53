/*
 * Finds the game behind a Lutris, Bottles or Heroic desktop entry by reading that launcher's files
 * under the player's home, trying the launcher's Flatpak folders first when the entry starts its
 * Flatpak, and its system folders first otherwise. launcherGame picks the launcher; each finder
 * records every file it reads or looks for in find.read, in order, and fills executable, folder or
 * why. Paths the launchers give relative to the game's folder are joined to it by under. Lutris's
 * database is read through SQLite with a bounded wait on its lock.
 */
#include "checker/read/launcher_games.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "checker/find/paths.h"
#include "checker/read/launcher_config.h"
#include "checker/read/whole_file.h"

namespace fs = std::filesystem;

namespace {

// A launcher that is locked by the launcher itself (writing its database) is
// waited for this long, then answered as unreadable: never a hang.
constexpr int kBusyMilliseconds = 500;

bool readText(const std::string& path, std::string* text, std::string* why) {
    std::vector<unsigned char> bytes;
    if (!readWholeFile(path, &bytes, why)) return false;
    text->assign(bytes.begin(), bytes.end());
    return true;
}

bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(pathOf(path), error);
}

// The launcher's own folders: those of its Flatpak first where the entry starts that.
std::vector<std::string> homes(const std::string& home, const std::string& flatpakApp, bool flatpak,
                               const std::string& native, const std::string& inFlatpak) {
    // With home /home/p, flatpakApp com.usebottles.bottles and inFlatpak data/bottles, this gives
    // /home/p/.var/app/com.usebottles.bottles/data/bottles.
    const std::string ofFlatpak = home + "/.var/app/" + flatpakApp + "/" + inFlatpak;
    const std::string ofSystem = home + "/" + native;
    return flatpak ? std::vector<std::string>{ofFlatpak, ofSystem} : std::vector<std::string>{ofSystem, ofFlatpak};
}

// A path a launcher names relative to the game's folder, made whole.
std::string under(const std::string& folder, const std::string& path) {
    // An empty or absolute path, or an empty folder, is returned as it is: folder /games/foo and
    // path bin/x give /games/foo/bin/x, while /opt/x stays /opt/x.
    if (path.empty() || path[0] == '/' || folder.empty()) return path;
    return textOf(pathOf(folder) / pathOf(path));
}

struct LutrisRow {
    std::string configpath;
    std::string directory;
};

// The game's row in Lutris's database, by id or slug; false with why.
bool lutrisRow(const std::string& database, const LauncherGame& game, LutrisRow* row, std::string* why) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (opened != SQLITE_OK) {
        *why = "Lutris's games database (" + database + ") cannot be opened: " + sqlite3_errstr(opened);
        sqlite3_close(db);
        return false;
    }
    // Without a busy timeout a database locked by a running Lutris would fail at the first step;
    // with it, SQLite retries for up to kBusyMilliseconds before the step reports busy.
    sqlite3_busy_timeout(db, kBusyMilliseconds);
    const char* query = game.bySlug ? "SELECT configpath, directory FROM games WHERE slug = ?1 LIMIT 1"
                                    : "SELECT configpath, directory FROM games WHERE id = ?1 LIMIT 1";
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, query, -1, &statement, nullptr);
    if (result == SQLITE_OK) {
        result = game.bySlug ? sqlite3_bind_text(statement, 1, game.id.c_str(), -1, SQLITE_TRANSIENT)
                             : sqlite3_bind_int64(statement, 1, std::strtoll(game.id.c_str(), nullptr, 10));
    }
    if (result == SQLITE_OK) result = sqlite3_step(statement);
    const auto column = [statement](int at) {
        const unsigned char* text = sqlite3_column_text(statement, at);
        return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
    };
    bool found = false;
    // Only the first row is read; a row whose configpath is empty or NULL counts as not found,
    // with its own why.
    if (result == SQLITE_ROW) {
        row->configpath = column(0);
        row->directory = column(1);
        found = !row->configpath.empty();
        if (!found) *why = "Lutris's games database has game " + game.id + " with no config";
    } else if (result == SQLITE_DONE) {
        *why = "Lutris's games database (" + database + ") has no game " + game.id + " (removed from Lutris?)";
    } else {
        // Locked past the wait, damaged, or not Lutris's: said as SQLite says it.
        *why = "Lutris's games database (" + database + ") cannot be read: " + sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return found;
}

LauncherFind lutrisGame(const LauncherGame& game, const std::string& home) {
    // Lutris's data and config folders, the system's and its Flatpak's; it keeps
    // games' configs in its data folder since 0.5.13, before in its config folder.
    struct Install {
        std::string data;
        std::string config;
    };
    const std::string flatpak = home + "/.var/app/net.lutris.Lutris";
    const Install ofSystem{home + "/.local/share/lutris", home + "/.config/lutris"};
    const Install ofFlatpak{flatpak + "/data/lutris", flatpak + "/config/lutris"};
    LauncherFind find;
    for (const Install& install : game.flatpak ? std::vector<Install>{ofFlatpak, ofSystem}
                                               : std::vector<Install>{ofSystem, ofFlatpak}) {
        const std::string database = install.data + "/pga.db";
        find.read.push_back(database);
        if (!exists(database)) continue;
        LutrisRow row;
        // The first database that exists decides: if its row cannot be read, the other install's
        // database is not tried.
        if (!lutrisRow(database, game, &row, &find.why)) return find;
        // Configs are looked for in the data folder's games first, then the config folder's, so a
        // config in either layout is found.
        for (const std::string& folder : {install.data + "/games", install.config + "/games"}) {
            const std::string file = folder + "/" + row.configpath + ".yml";
            find.read.push_back(file);
            if (!exists(file)) continue;
            std::string text;
            LutrisConfig settings;
            if (!readText(file, &text, &find.why) || !readLutrisConfig(text, &settings, &find.why)) {
                find.why = file + ": " + find.why;
                return find;
            }
            // The folder relative paths are taken from: the database's directory, else the
            // config's working_dir, else its Wine prefix. With all three empty, exe is returned as
            // the config names it.
            const std::string folderOfGame = !row.directory.empty() ? row.directory
                                             : !settings.workingDir.empty() ? settings.workingDir
                                                                            : settings.prefix;
            find.executable = under(folderOfGame, settings.exe);
            return find;
        }
        find.why = "Lutris's config of game " + game.id + " (" + row.configpath + ".yml) is not there";
        return find;
    }
    find.why = "Lutris's games database was not found";
    return find;
}

LauncherFind bottlesGame(const LauncherGame& game, const std::string& home) {
    LauncherFind find;
    if (game.bottle.empty() || game.id.empty()) {
        find.why = "the entry names no bottle or no program";
        return find;
    }
    for (const std::string& data :
         homes(home, "com.usebottles.bottles", game.flatpak, ".local/share/bottles", "data/bottles")) {
        const std::string bottle = data + "/bottles/" + game.bottle;
        const std::string file = bottle + "/bottle.yml";
        find.read.push_back(file);
        if (!exists(file)) continue;
        std::string text;
        std::string path;
        if (!readText(file, &text, &find.why) || !readBottlesProgram(text, game.id, &path, &find.why)) {
            find.why = file + ": " + find.why;
            return find;
        }
        // A program in the bottle's own C: drive may be named as Windows names it.
        if (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) {
            std::string rest = path.substr(3);
            for (char& c : rest) c = c == '\\' ? '/' : c;
            path = bottle + "/drive_" + static_cast<char>(path[0] | 0x20) + "/" + rest;
        }
        find.executable = path;
        return find;
    }
    find.why = "the bottle " + game.bottle + " was not found";
    return find;
}

LauncherFind heroicGame(const LauncherGame& game, const std::string& home) {
    LauncherFind find;
    for (const std::string& config :
         homes(home, "com.heroicgameslauncher.hgl", game.flatpak, ".config/heroic", "config/heroic")) {
        struct List {
            const char* runner;
            std::string file;
            bool (*read)(const std::string&, const std::string&, HeroicGame*, std::string*);
        };
        const List lists[] = {{"legendary", config + "/legendaryConfig/legendary/installed.json", readLegendaryInstalled},
                              {"gog", config + "/gog_store/installed.json", readGogInstalled},
                              {"sideload", config + "/sideload_apps/library.json", readSideloadedGame}};
        for (const List& list : lists) {
            // With no runner in the entry, all three lists are tried, in the order legendary, gog,
            // sideload.
            if (!game.runner.empty() && game.runner != list.runner) continue;
            find.read.push_back(list.file);
            std::string text;
            HeroicGame found;
            std::string why;
            if (!exists(list.file) || !readText(list.file, &text, &why) || !list.read(text, game.id, &found, &why)) {
                // A list that is absent is passed over without a word; one that exists but cannot
                // be read or does not name the game leaves its why, which stays the answer unless
                // a later list finds the game.
                if (exists(list.file)) find.why = why;
                continue;
            }
            if (found.executable.empty() && std::string(list.runner) == "gog") {
                // GOG's own file in the game's folder names the program it starts.
                const std::string info = found.installPath + "/goggame-" + game.id + ".info";
                std::string task;
                // If the .info file is missing or names no primary task, its why is dropped and
                // the game is answered by its folder instead.
                if (readText(info, &text, &why) && readGogPlayTask(text, &task, &why)) found.executable = task;
            }
            // A found game returns here: its executable when one is known, else its folder, with
            // why left as an earlier list may have set it.
            if (found.executable.empty()) {
                find.folder = found.installPath;
            } else {
                find.executable = under(found.installPath, found.executable);
            }
            return find;
        }
    }
    // Set only where no list that existed left its own why.
    if (find.why.empty()) find.why = "Heroic's lists of installed games were not found, or do not name " + game.id;
    return find;
}

}  // namespace

LauncherFind launcherGame(const LauncherGame& game, const std::string& home) {
    switch (game.launcher) {
        case Launcher::Lutris:
            return lutrisGame(game, home);
        case Launcher::Bottles:
            return bottlesGame(game, home);
        case Launcher::Heroic:
            return heroicGame(game, home);
        // Launcher::None gives an empty LauncherFind: no executable, folder or why.
        case Launcher::None:
            break;
    }
    return {};
}
