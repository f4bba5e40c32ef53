#include "checker/checker.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "checker/decide/game_check.h"
#include "checker/decide/running_games.h"
#include "checker/find/beside.h"
#include "checker/find/paths.h"
#include "checker/read/launcher_games.h"
#include "checker/read/steam_library.h"
#include "checker/read/pe_image.h"
#include "checker/system/platform.h"
#include "checker/tell/file_report.h"
#include "checker/tell/json_report.h"
#include "checker/tell/running_report.h"
#include "checker/read/shortcut.h"
#include "checker/tell/command.h"
#include "checker/read/whole_file.h"
#include "text/text.h"
#include "plugin/settings_flag.h"

namespace {

constexpr int kApplies = 0;
constexpr int kDoesNotApply = 1;
constexpr int kCannotTell = 2;

constexpr char kUsage[] =
    "usage: menupatch-check [--settings PATH] [--json] [--details] GAME.EXE\n"
    "       menupatch-check [--settings PATH] [--json] [--details] SHORTCUT.lnk\n"
    "       menupatch-check [--json] [--details] --pid PID\n"
    "       menupatch-check [--json] [--details] --process NAME.exe\n"
    "       menupatch-check [--json] [--details]\n"
    "       menupatch-check [--json] --help (or -h, /?)\n"
    "       menupatch-check [--json] --version\n"
    "\n"
    "With GAME.EXE, reads the game's executable without running it and tells\n"
    "whether the plug-in will apply. --settings names the settings file or the\n"
    "folder that holds it (by default the executable's folder). With --pid or\n"
    "--process, reads the running game and tells whether the plug-in's changes are\n"
    "in place. With nothing named, finds the running games itself and tells the\n"
    "same of each. A file whose game is running is answered by the running game\n"
    "too. --details adds every place, row and address; --json says it all as JSON.\n"
    "After --, each word is a file, though it begins with -.\n"
    "Exit status: 0 applies (or applied), 1 does not (or not in place, or partly),\n"
    "2 cannot tell.\n";

struct Options {
    Speech speech = Speech::Windows;
    std::string program;  // the checker as a command reaches it
    std::string game;
    std::string settings;
    bool json = false;
    bool details = false;
    bool help = false;
    bool version = false;
    bool ownWinePrefixOnly = false;  // under Wine: only its own prefix's games are seen
    unsigned pid = 0;
    std::string processName;
    // How the player reached the executable, where it is not the file named:
    // the folder, or the Steam shortcut through its folder.
    std::string foundIn;
    SteamShortcut viaSteam;
};

namespace fs = std::filesystem;

Telling telling(const Options& options) {
    return {options.speech, options.details, options.program, options.settings, options.ownWinePrefixOnly};
}

// A message on standard error: a sentence, wrapped to the console as every
// answer is; a command in it (on a line of its own) ends it as it stands.
std::string errorMessage(const std::string& text) {
    const bool ended = !text.empty() && (text.back() == '.' || text.back() == '\n');
    return keptWhole(wrapLines(paragraph("menupatch-check: " + text + (ended ? "" : "."))));
}

// A reason as a message shows it: whatever the names in it hold, no line breaks
// a line or the terminal but a command's own, and a name kept whole stays so.
std::string shownReason(const std::string& why) {
    std::string shown;
    for (std::size_t at = 0; at < why.size();) {
        const std::size_t end = std::min(why.find('\n', at), why.size());
        const std::string line = why.substr(at, end - at);
        if (!line.empty() && line[0] == kCommandMark) {
            shown += line;
        } else {
            for (std::size_t from = 0; from <= line.size();) {
                const std::size_t space = std::min(line.find(kSpaceInName, from), line.size());
                shown += shownName(line.substr(from, space - from)) + (space < line.size() ? std::string(1, kSpaceInName) : "");
                from = space + 1;
            }
        }
        shown += end < why.size() ? "\n" : "";
        at = end + 1;
    }
    return shown;
}

// Why it cannot tell, whatever the names in it hold; with --json, as JSON on
// standard output, as every answer is.
int cannotTell(const Options& options, std::string* out, std::string* err, const std::string& what,
               const std::string& why, const ProcessPaths& processes = {}) {
    if (options.json) {
        *out += cannotTellJson(what, why, processes);
    } else {
        *err += errorMessage(named(what) + ": " + shownReason(why));
    }
    return kCannotTell;
}


// A reason a game was not found, and under Wine what the checker cannot see there.
std::string withOtherPrefixes(const std::string& why, const Options& options) {
    const std::string line = otherPrefixesLine(telling(options));
    return line.empty() ? why : followedBy(why + ".", line);
}

bool parsePid(const std::string& text, unsigned* pid) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    *pid = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    return *pid != 0;
}

bool isOption(const std::string& arg) {
    constexpr const char* kOptions[] = {"--json", "--details", "--help", "-h", "/?", "--version",
                                        "--settings", "--pid", "--process", "--"};
    return std::any_of(std::begin(kOptions), std::end(kOptions), [&arg](const char* option) { return arg == option; });
}

// False with the reason when the words do not make one request.
bool parse(const std::vector<std::string>& args, Options* options, std::string* why) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (optionsEnded || arg == "--") {
            // After "--" every word is a file, as for other tools: a name that begins with "-".
            if (optionsEnded && !options->game.empty()) {
                *why = "one executable at a time (" + options->game + " and " + arg + ")";
                return false;
            }
            if (optionsEnded) options->game = arg;
            optionsEnded = true;
        } else if (arg == "--json") {
            options->json = true;
        } else if (arg == "--details") {
            options->details = true;
        } else if (arg == "--help" || arg == "-h" || arg == "/?") {
            options->help = true;
        } else if (arg == "--version") {
            options->version = true;
        } else if (arg == "--settings" || arg == "--pid" || arg == "--process") {
            // "--process --json": the value left out, not a process named --json.
            if (!hasValue || isOption(args[i + 1])) {
                *why = arg + " needs a value";
                return false;
            }
            const std::string& value = args[++i];
            if (arg == "--settings") {
                options->settings = value;
            } else if (arg == "--process") {
                options->processName = value;
            } else if (!parsePid(value, &options->pid)) {
                *why = "--pid takes a process id, a whole number above 0, not \"" + value + "\"";
                return false;
            }
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            *why = "unknown option " + arg;
            return false;
        } else if (!options->game.empty()) {
            *why = "one executable at a time (" + options->game + " and " + arg + ")";
            return false;
        } else {
            options->game = arg;
        }
    }
    if (options->help || options->version) return true;
    // None: the running games are looked for.
    const int targets = !options->game.empty() + (options->pid != 0) + !options->processName.empty();
    if (targets > 1) {
        *why = "name one of: an executable, --pid, --process";
        return false;
    }
    if (!options->settings.empty() && options->game.empty()) {
        *why = "--settings goes with an executable, not with a running game";
        return false;
    }
    return true;
}

// The folder the plug-in would find the settings file in; empty, with the reason, if none.
std::string settingsFolder(const std::string& game, const std::string& settings, std::string* why) {
    std::error_code error;
    fs::path folder;
    const fs::path named = pathOf(settings);
    const fs::file_status status = settings.empty() ? fs::file_status() : fs::status(named, error);
    if (settings.empty()) {
        folder = pathOf(game).parent_path();
    } else if (error == std::errc::no_such_file_or_directory && sameFileName(textOf(named.filename()), kSettingsFileName) &&
               !spellingsIn(named.parent_path().empty() ? fs::path(".") : named.parent_path(),
                            textOf(named.filename())).empty()) {
        // Named in another case than the folder spells it: the game opens it all the same.
        folder = named.parent_path();
    } else if (error) {
        *why = fileProblem(error, "no such file or folder");
        return {};
    } else if (fs::is_directory(status)) {
        folder = named;
    } else {
        if (!sameFileName(textOf(named.filename()), kSettingsFileName)) {
            *why = std::string("the plug-in reads ") + kSettingsFileName + ", not " +
                   textOf(named.filename());
            return {};
        }
        folder = named.parent_path();
    }
    if (folder.empty()) folder = ".";
    return textOf(systemAbsolute(folder));
}

// Wine, like Windows, opens a file whatever the case of its name; a Linux folder
// may hold korvan.set as KORVAN.SET, or as more than one of its spellings.
bool settingsNameInFolder(const std::string& folder, std::string* name, std::string* why) {
    std::vector<std::string> spellings = spellingsIn(pathOf(folder), kSettingsFileName);
    std::sort(spellings.begin(), spellings.end());
    if (spellings.size() > 1) {
        std::string list;
        for (const std::string& file : spellings) list += (list.empty() ? "" : ", ") + file;
        *why = std::to_string(spellings.size()) + " files named " + kSettingsFileName + " but for case (" + list +
               "): the game under Wine opens whichever the folder lists first; keep one of them";
        return false;
    }
    if (spellings.size() == 1) *name = spellings.front();
    return true;
}

// A dragged shortcut stands for the file it names: the game's path, or false
// with the reason (an internet shortcut names no file).
bool followShortcut(const std::string& shortcut, const std::vector<unsigned char>& bytes, const Telling& how,
                    std::string* game, std::string* why) {
    const ShortcutKind kind = shortcutKind(bytes);
    const DesktopLaunch launch = kind == ShortcutKind::DesktopEntry ? readDesktopEntry(bytes) : DesktopLaunch{};
    const std::string steamUrl = kind == ShortcutKind::InternetShortcut ? internetShortcutUrl(bytes) : launch.steamUrl;
    // A game added to Steam from elsewhere: Steam's own list names its executable.
    if (isAddedToSteam(steamGameIdOf(steamUrl))) {
        const SteamAddedGame added = steamAddedGame(steamGameIdOf(steamUrl), steamFoldersOf(launch.steam, steamPlaces()));
        if (added.executable.empty()) {
            *why = "a Steam shortcut (" + steamUrl + ") to " + added.why + ". " + startFromLauncher(how, "Steam");
            return false;
        }
        *game = textOf(asWineFindsIt(pathOf(added.executable)));
        return true;
    }
    if (kind == ShortcutKind::InternetShortcut) {
        const std::string url = internetShortcutUrl(bytes);
        *why = "an internet shortcut" + (url.empty() ? std::string() : " (" + url + ")") +
               ", which starts the game through its store or launcher and names no file. Check the game's own "
               "executable: in its launcher, open the game's folder (in Steam: Manage, Browse local files), "
               "then " + checkAFile(how, "the .exe there");
        return false;
    }
    if (kind == ShortcutKind::DesktopEntry && launch.launcher.launcher != Launcher::None && launch.unixPath.empty()) {
        // Another launcher's game: its own files name the executable.
        const std::string launcher = launcherName(launch.launcher.launcher);
        const LauncherFind found = launcherGame(launch.launcher, homeFolder());
        if (found.executable.empty() && found.folder.empty()) {
            *why = "a desktop entry that starts " + launcher + "'s game " + launch.launcher.id + ", but " + found.why +
                   ". " + startFromLauncher(how, launcher);
            return false;
        }
        *game = textOf(asWineFindsIt(pathOf(found.executable.empty() ? found.folder : found.executable)));
        return true;
    }
    if (kind == ShortcutKind::DesktopEntry) {
        if (!launch.steamUrl.empty()) {
            *why = "a desktop entry that starts Steam (" + launch.steamUrl + "), which names no game installed in Steam";
            return false;
        }
        if (!launch.why.empty()) {
            *why = launch.why + ": " + checkAFile(how, "the game's executable instead");
            return false;
        }
        if (!launch.unixPath.empty()) {
            *game = textOf(asWineFindsIt(pathOf(launch.unixPath)));
            return true;
        }
        return windowsPathThroughPrefix(launch.windowsPath, launch.winePrefix, game, why);
    }
    const ShellLinkTarget target = readShellLink(bytes, fromSystemCodePage);
    if (target.path.empty()) {
        *why = target.why;
        return false;
    }
    return shortcutTargetPath(shortcut, target.path, target.relative, game, why);
}

// The settings file's folder and name as the game would find them, vetted; false
// with what and why where there is none to read. `virtualised`: no manifest keeps
// Windows from redirecting the game to the VirtualStore.
bool settingsFor(const std::string& game, const Options& options, bool virtualised, const VirtualStore& store,
                 SettingsChoice* settings, std::string* what, std::string* why) {
    const std::string folder = settingsFolder(game, options.settings, why);
    if (folder.empty()) {
        *what = options.settings;
        return false;
    }
    *settings = chooseSettingsFolder(folder, virtualised, store);
    if (!settingsNameInFolder(settings->folder, &settings->fileName, why)) {
        *what = settings->folder;
        return false;
    }
    // The dry run opens the settings file as the game does, which a named pipe would hold for ever.
    std::error_code error;
    const fs::path settingsFile = pathOf(settings->folder) / pathOf(settings->fileName);
    const std::string kind = notAFile(fs::status(settingsFile, error));
    if (!kind.empty()) {
        *what = textOf(settingsFile);
        *why = kind + ", not a settings file: what the game reads from it is not known before it runs";
        return false;
    }
    return true;
}

// A player may have checked the game's launcher: the other executables in its
// folder, each read and checked as any executable is (but not their own neighbours).
void lookBeside(const std::string& game, const SettingsChoice& settings, FileCheck* check) {
    // Enough for any game's folder; a folder of thousands does not slow the check.
    constexpr std::size_t kMostBeside = 16;
    const Beside beside = executablesBeside(game, kMostBeside);
    check->besideLooked = true;
    check->besideNotRead = beside.more;
    for (const std::string& path : beside.paths) {
        std::vector<unsigned char> bytes;
        std::string why;
        PeImage image;
        if (!readWholeFile(path, &bytes, &why) || readPeImage(std::move(bytes), &image).problem != ImageProblem::None) {
            continue;
        }
        ++check->besideRead;
        const FileCheck other = checkGameFile(image, settings);
        if (!other.problem.empty()) continue;
        if (other.hidden.empty() && other.check != HostCheck::Fit) check->notGames.push_back(path);
        if (!other.hidden.empty()) {
            check->beside.push_back({path, nullptr, hiddenReason(other)});
        } else if (other.check == HostCheck::Fit) {
            check->beside.push_back({path, other.build, ""});
        }
    }
}

// A folder dragged for the game's executable, or the one a Steam shortcut
// leads to (`steam`: the shortcut, and its app): the games in it named.
int checkFile(const Options& options, const VirtualStore& store, const Processes& processes, std::string* out,
              std::string* err);

// Of a folder's games, the worst: one whose file cannot tell makes it 2.
int folderStatus(const FileCheck& check) { return hiddenBeside(check) ? kCannotTell : kApplies; }

// The executables of `folder`, each read and checked as those beside a launcher are.
FileCheck gamesIn(const std::string& folder, const Options& options, const VirtualStore& store) {
    SettingsChoice settings;
    std::string where;
    std::string why;
    FileCheck check;
    Options inFolder = options;
    inFolder.game = folder;
    const std::string inside = textOf(pathOf(folder) / ".");
    if (settingsFor(inside, inFolder, true, store, &settings, &where, &why)) lookBeside(inside, settings, &check);
    return check;
}

// A folder named for the game's executable, or the one a Steam shortcut
// leads to (`steam`: the shortcut, and its app): where it holds one game (or,
// where it holds none, one executable), answered as that file, in the same
// words, with the way in said under the verdict; where several, each named
// with what the plug-in does to it.
int checkFolder(const Options& options, const VirtualStore& store, const Processes& processes, std::string* out,
                std::string* err, const SteamShortcut& steam = {}) {
    const FileCheck check = gamesIn(options.game, options, store);
    const std::size_t games = check.beside.size();
    if (games == 1 || (games == 0 && check.notGames.size() == 1)) {
        Options one = options;
        one.game = games == 1 ? check.beside.front().path : check.notGames.front();
        one.foundIn = options.game;
        one.viaSteam = steam;
        return checkFile(one, store, processes, out, err);
    }
    if (games == 0) {
        const std::string none =
            check.notGames.empty()
                ? "no executable in it"
                : std::to_string(check.notGames.size()) + " executables in it, none of them laid out as a known build "
                                                          "of the game";
        return cannotTell(options, out, err, steam.path.empty() ? options.game : steam.path + " -> " + options.game,
                          (steam.path.empty() ? "a folder, with " : "Steam's folder of the game, with ") + none);
    }
    *out += options.json ? folderJson(options.game, check, steam) : folderReport(options.game, check, telling(options), steam);
    return folderStatus(check);
}

// Libraries Steam lists that are not there, for the end of a reason.
std::string absentLibraries(const SteamGame& game) {
    std::string list;
    for (const std::string& library : game.absent) list += (list.empty() ? "" : ", ") + named(library);
    return list.empty() ? "" : "; listed by Steam, but not there: " + list + " (is its disk mounted?)";
}

// A Steam shortcut (an internet shortcut to steam://rungameid/N): its game's
// folder through Steam's libraries, the copy Steam starts answered as that
// folder dragged; where Steam's record does not say which copy it starts,
// every copy named with what it holds; where none is found, what was looked
// for and where, and what to do instead.
int checkSteamShortcut(const Options& options, const VirtualStore& store, const Processes& processes,
                       const std::string& shortcut, const std::string& url, unsigned app, SteamStarter starter,
                       std::string* out, std::string* err) {
    const std::vector<std::string> steams = steamFoldersOf(starter, steamPlaces());
    SteamGame game = steamGameFolders(app, steams);
    if (game.copies.empty()) {
        // The Steam the shortcut starts is named by where it keeps its folder.
        if (game.looked.empty() && !steams.empty() && starter != SteamStarter::Unknown) game.why = "Steam's folder was not found (" + named(steams.front()) + ")";
        std::string looked;
        for (const std::string& library : game.looked) looked += (looked.empty() ? "" : ", ") + named(library);
        return cannotTell(options, out, err, shortcut,
                          "a Steam shortcut (" + url + "), but " + game.why +
                              (looked.empty() ? "" : " (Steam's libraries: " + looked + absentLibraries(game) + ")") +
                              ". In Steam, open the game's folder (Manage, Browse local files), then " +
                              checkAFile(telling(options), "the .exe there"));
    }
    const SteamCopy* starts = copySteamStarts(game);
    if (starts != nullptr) {
        Options inFolder = options;
        inFolder.game = starts->folder;
        SteamShortcut steam{shortcut, app};
        for (const SteamCopy& copy : game.copies) {
            if (&copy != starts) steam.otherCopies.push_back(copy.folder);
        }
        return checkFolder(inFolder, store, processes, out, err, steam);
    }
    // Which copy Steam starts is not known: each named, with what it holds.
    std::vector<SteamCopyCheck> copies;
    for (const SteamCopy& copy : game.copies) copies.push_back({copy, gamesIn(copy.folder, options, store)});
    const SteamShortcut steam{shortcut, app};
    *out += options.json ? steamCopiesJson(steam, copies, game.recordedAbsent)
                         : steamCopiesReport(steam, copies, game, telling(options));
    return kCannotTell;
}

int checkFile(const Options& options, const VirtualStore& store, const Processes& processes, std::string* out,
              std::string* err) {
    std::string game = options.game;
    // A file manager's copy of a file gives its URL: the file it names.
    pathOfFileUrl(options.game, &game);
    std::string shortcut;
    std::vector<unsigned char> bytes;
    std::string why;
    std::error_code error;
    // Named in another case than the disk has it (game.exe for GAME.EXE): found as Wine finds it.
    if (!fs::exists(pathOf(game), error) && fs::exists(asWineFindsIt(pathOf(game)), error)) {
        game = textOf(asWineFindsIt(pathOf(game)));
    }
    if (fs::is_directory(pathOf(game), error)) {
        Options inFolder = options;
        inFolder.game = game;
        return checkFolder(inFolder, store, processes, out, err);
    }
    if (!readWholeFile(game, &bytes, &why)) return cannotTell(options, out, err, game, why);
    // Steam's shortcuts, on Windows' desktop and in Linux's menus, name an app.
    const ShortcutKind kind = shortcutKind(bytes);
    if (kind == ShortcutKind::InternetShortcut || kind == ShortcutKind::DesktopEntry) {
        const DesktopLaunch launch = kind == ShortcutKind::DesktopEntry ? readDesktopEntry(bytes) : DesktopLaunch{};
        const std::string url = kind == ShortcutKind::InternetShortcut ? internetShortcutUrl(bytes) : launch.steamUrl;
        const std::uint64_t id = steamGameIdOf(url);
        if (id != 0 && !isAddedToSteam(id)) {
            return checkSteamShortcut(options, store, processes, game, url, static_cast<unsigned>(id), launch.steam, out,
                                      err);
        }
    }
    if (kind != ShortcutKind::None) {
        shortcut = game;
        if (!followShortcut(shortcut, bytes, telling(options), &game, &why)) {
            return cannotTell(options, out, err, shortcut, why);
        }
        // A launcher that knows only the game's folder: its games named, as a folder's are.
        if (fs::is_directory(pathOf(game), error)) {
            Options inFolder = options;
            inFolder.game = game;
            return checkFolder(inFolder, store, processes, out, err);
        }
        if (!readWholeFile(game, &bytes, &why)) return cannotTell(options, out, err, shortcut + " -> " + game, why);
        // Wine's menu builder starts the game's own Windows shortcut: followed too.
        if (kind == ShortcutKind::DesktopEntry && shortcutKind(bytes) == ShortcutKind::ShellLink) {
            const std::string link = game;
            if (!followShortcut(link, bytes, telling(options), &game, &why)) {
                return cannotTell(options, out, err, shortcut + " -> " + link, why);
            }
            shortcut += " -> " + link;
            if (!readWholeFile(game, &bytes, &why)) return cannotTell(options, out, err, shortcut + " -> " + game, why);
        }
        // No further: a shortcut to a shortcut is not the game.
        if (shortcutKind(bytes) != ShortcutKind::None) {
            return cannotTell(options, out, err, shortcut + " -> " + game, "a shortcut to another shortcut, not to the game");
        }
    }
    const std::string what = shortcut.empty() ? game : shortcut + " -> " + game;
    PeImage image;
    const ImageReading reading = readPeImage(std::move(bytes), &image);
    SettingsChoice settings;
    std::string where;
    if (reading.problem == ImageProblem::OtherProcessor) {
        // A 64-bit launcher beside the 32-bit game, say: not the game, as a 32-bit one is not.
        FileCheck check;
        if (settingsFor(game, options, true, store, &settings, &where, &why)) lookBeside(game, settings, &check);
        if (!gameBeside(check)) return cannotTell(options, out, err, what, reading.why + besideLine(check, telling(options)));
        *out += options.json ? notTheGameJson(game, reading.why, check)
                             : notTheGameReport(game, reading.why, check, telling(options));
        return kDoesNotApply;
    }
    if (reading.problem != ImageProblem::None) return cannotTell(options, out, err, what, reading.why);

    // The plug-in itself, dragged for the game.
    if (sameFileName(textOf(pathOf(game).filename()), kPluginFileName)) {
        // Dragged from the game's folder, most likely: the game beside it named.
        FileCheck beside;
        if (settingsFor(game, options, true, store, &settings, &where, &why)) lookBeside(game, settings, &beside);
        *out += options.json ? pluginFileJson(game, beside) : pluginFileReport(game, beside, telling(options));
        return kDoesNotApply;
    }
    const bool virtualised = !manifestRequestsExecutionLevel(imageManifest(image));
    if (!settingsFor(game, options, virtualised, store, &settings, &where, &why)) return cannotTell(options, out, err, where, why);

    FileCheck check = checkGameFile(image, settings);
    if (!check.problem.empty()) return cannotTell(options, out, err, check.readFailed ? what : settings.folder, check.problem);
    check.shortcut = shortcut.empty() ? options.viaSteam.path : shortcut;
    check.foundIn = options.foundIn;
    check.steamApp = options.viaSteam.app;
    check.otherCopies = options.viaSteam.otherCopies;
    const fs::path folder = pathOf(game).parent_path();
    check.pluginBeside = !spellingsIn(folder.empty() ? fs::path(".") : folder, kPluginFileName).empty();
    if (!check.hidden.empty() || check.check != HostCheck::Fit) lookBeside(game, settings, &check);
    // The game may be running from this very file: where the file cannot
    // tell, the running game answers; where it can, the running game's state
    // follows.
    const RunningGames running = findRunningFile(processes, game);
    *out += options.json ? fileJson(game, image, check, running) : fileReport(game, image, check, running, telling(options));
    if (!check.hidden.empty()) return running.games.empty() ? kCannotTell : runningStatus(running.games);
    return check.check == HostCheck::Fit ? kApplies : kDoesNotApply;
}

int checkProcess(const Options& options, const Processes& processes, std::string* out, std::string* err) {
    unsigned pid = options.pid;
    std::vector<RunningProcess> all;
    std::string why;
    const bool listed = processes.list(&all, &why);
    if (pid == 0) {
        if (!listed) return cannotTell(options, out, err, options.processName, why);
        std::vector<RunningProcess> found;
        for (const RunningProcess& process : all) {
            // Without case, in any script, as Windows and Wine compare names.
            if (sameFileName(process.name, options.processName) || sameFileName(process.commandName, options.processName)) {
                found.push_back(process);
            }
        }
        if (found.empty()) {
            return cannotTell(options, out, err, options.processName,
                              withOtherPrefixes("no running process has that name", options));
        }
        if (found.size() > 1) {
            // Two installs of the game, say: told apart by where each runs from.
            std::sort(found.begin(), found.end(),
                      [](const RunningProcess& a, const RunningProcess& b) { return a.pid < b.pid; });
            ProcessPaths paths;
            std::string list;
            for (const RunningProcess& process : found) {
                GameSource source;
                std::string name;
                ProcessPath path;
                if (processes.open(process.pid, &source, &name, &why)) {
                    path = processes.path ? processes.path() : ProcessPath{};
                    processes.close();
                }
                paths.push_back({process.pid, path});
                // Each with the command that checks it; no full stop glued to a path.
                list += "process " + std::to_string(process.pid) +
                        (path.path.empty() ? " (its path cannot be read)"
                                           : " runs " + namedProcessFile(path.path, path.throughItsRoot, path.replaced)) +
                        pidCommand(telling(options), process.pid);
            }
            return cannotTell(options, out, err, options.processName,
                              std::to_string(found.size()) + " running processes have that name; check the one you "
                              "mean:\n" + list,
                              paths);
        }
        pid = found.front().pid;
    }
    GameSource source;
    std::string name;
    if (!processes.open(pid, &source, &name, &why)) {
        // A process of another prefix is none to Wine's server.
        const bool unseen = !processes.openRefused() && std::none_of(all.begin(), all.end(), [pid](const RunningProcess& p) {
            return p.pid == pid;
        });
        return cannotTell(options, out, err, "process " + std::to_string(pid),
                          unseen ? withOtherPrefixes(why, options) : why);
    }
    // Where the system cannot name its module (a process not yet started), the list's name.
    const auto listedAs = std::find_if(all.begin(), all.end(), [pid](const RunningProcess& p) { return p.pid == pid; });
    if (name.empty()) name = listedAs != all.end() ? listedAs->name : "?";
    const RunningGame game = checkOpenProcess(processes, pid, name, source);
    processes.close();
    if (!game.problem.empty()) return cannotTell(options, out, err, "process " + std::to_string(pid), game.problem);
    *out += options.json ? processJson(game) : processReport(game, telling(options));
    return runningStatus(game);
}

// No file named (a double-click): every running game this user may read.
int checkRunningGames(const Options& options, const Processes& processes, std::string* out, std::string* err) {
    const RunningGames found = findRunningGames(processes);
    if (!found.problem.empty()) return cannotTell(options, out, err, "running games", found.problem);
    *out += options.json ? runningGamesJson(found) : runningGamesReport(found, telling(options));
    return found.games.empty() ? kCannotTell : runningStatus(found.games);
}

}  // namespace

int runChecker(const std::vector<std::string>& args, const VirtualStore& store, const Processes& processes,
               std::string* out, std::string* err, Speech speech, const std::string& program) {
    Options options;
    options.speech = speech;
    options.ownWinePrefixOnly = processes.ownWinePrefixOnly;
    options.program = program;
    std::string why;
    if (!parse(args, &options, &why)) {
        // Asked for JSON, it gets JSON, whatever else went wrong.
        if (std::find(args.begin(), args.end(), "--json") != args.end()) {
            *out += cannotTellJson("", why);
        } else {
            *err += errorMessage(shownReason(why) + ". --help tells how.");
        }
        return kCannotTell;
    }
    // Asked for JSON, the usage and the version are JSON too.
    if (options.help) {
        *out += options.json ? helpJson(kUsage) : kUsage;
        return kApplies;
    }
    if (options.version) {
        *out += options.json ? versionJson(MENUPATCH_VERSION) : "menupatch-check " MENUPATCH_VERSION "\n";
        return kApplies;
    }
    std::string said;
    const int status = !options.game.empty() ? checkFile(options, store, processes, &said, err)
                       : options.pid != 0 || !options.processName.empty() ? checkProcess(options, processes, &said, err)
                                                                           : checkRunningGames(options, processes, &said, err);
    if (options.json) {
        *out += said;
        return status;
    }
    // Every report wrapped to the console's width, then the names' spaces spaces again.
    std::string shown = keptWhole(wrapLines(said));
    // Long (the details, or more than a console of 80x25 shows with the prompt
    // below): the verdict again, where the reader's eyes end.
    if (options.details || terminalRows(shown) > kConsoleRows - 1) {
        shown += "\n" + keptWhole(wrapLines(said.substr(0, said.find("\n\n") + 1)));
    }
    *out += shown;
    return status;
}

std::string programAsTyped(const std::string& argv0, const std::string& fullPath, const std::string& currentFolder) {
    std::error_code error;
    const bool namesAFolder = argv0.find_first_of("/\\") != std::string::npos;
    const bool inCurrentFolder = fs::equivalent(pathOf(fullPath).parent_path(), pathOf(currentFolder), error);
    return !argv0.empty() && !namesAFolder && !inCurrentFolder ? argv0 : fullPath;
}
