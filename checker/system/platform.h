#pragma once

// What menupatch-check needs of the system beyond the C++ library. Every name
// the checker handles is UTF-8; the platform turns it into what its system
// calls take. On Windows a running game is read through its process handle, on
// Linux (a game under Wine or Proton) through /proc.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "checker/game_source.h"

// The file players drop into the game's folder, as a loaded module is named.
constexpr char kPluginFileName[] = "menupatch.dll";

// How a reason a process could not be read ends where root may read it (on
// Linux): the report then gives the check again under sudo, as a command.
constexpr char kWithSudo[] = "with sudo";

struct RunningProcess {
    unsigned pid;
    std::string name;
    // The name its command line gives, where that is another (a game started
    // through a link of another name); empty where it is the same.
    std::string commandName = {};
};

// The running process as a read-only game source: query and read rights only,
// every read asked about first. False, with the reason in a player's words.
// `name`: its executable's file name; empty where the system cannot say yet.
bool openGameProcess(unsigned pid, GameSource* source, std::string* name, std::string* why);
void closeGameProcess();
// Why the last read of the open process failed, in a player's words.
std::string processReadProblem();

// The last openGameProcess failed because this user may not read that
// process (not because it has ended, or is none of the game's kind).
bool processOpenRefused();

// Every running process there is to look at for the game, but the checker
// itself: on Linux those that may be Windows programs under Wine or Proton.
bool listProcesses(std::vector<RunningProcess>* all, std::string* why);

// Of the open process: whether it has loaded a module named menupatch.dll (in
// any case), and whether it runs this very file from this file's folder, where
// the loader looks for menupatch.dll (not one of the same name, nor the same
// file hard-linked into another install's folder). What the process sees is
// looked up through its own view (a container's, a sandbox's), never ours.
bool openProcessHasPlugin();
bool openProcessRuns(const std::string& executable);
// A running executable's full path as the player's system shows it, a path the
// player can open; empty where the system cannot say.
struct ProcessPath {
    std::string path;
    // It leads there only through the process's own root (Linux's
    // /proc/PID/root/...): the game's world is its own (an overlay, a
    // container's copy), and nothing in the player's is that file.
    bool throughItsRoot = false;
    // Deleted or replaced on disk since the process mapped it (Linux's maps
    // say so): the path names what stands there now, or nothing.
    bool replaced = false;
};
// Of the open process.
ProcessPath openProcessPath();
// Whether `file` was written after the open process started (by more than a
// second, the finest the system's start times let us tell apart): then the
// game's memory holds the file as it was, not as it is.
bool openProcessFileChangedSince(const std::string& file);

// The running processes as the checker sees them: the system's, or a test's.
// One is open at a time.
struct Processes {
    std::function<bool(std::vector<RunningProcess>*, std::string*)> list;
    std::function<bool(unsigned, GameSource*, std::string*, std::string*)> open;
    std::function<bool()> openRefused;
    std::function<std::string()> readProblem;
    std::function<bool()> hasPlugin;
    std::function<bool(const std::string&)> runs;
    std::function<void()> close;
    std::function<ProcessPath()> path;
    std::function<bool(const std::string&)> fileChangedSince;
    // Under Wine the Windows checker sees only the processes of its own
    // prefix's server: a game in Proton's or another launcher's prefix is not
    // among them.
    bool ownWinePrefixOnly = false;
};

Processes systemProcesses();

// A file by its UTF-8 name, for reading in byte mode; null if it cannot be opened.
std::FILE* openToRead(const std::string& path);

// Text in the system's ANSI code page (an old shortcut's path), as UTF-8. On
// Linux, Windows-1252's, which Wine uses in the Western locales.
std::string fromSystemCodePage(const std::string& text);

// The folders Steam may be installed in, most likely first, by the Steam that
// keeps them: on Windows the one Steam's registry key names (SteamPath), then
// its default; on Linux the system's Steam's ~/.steam/steam, ~/.steam/root and
// ~/.local/share/Steam, Flatpak's in its app's home, Snap's in its own.
struct SteamPlaces {
    std::vector<std::string> native;
    std::vector<std::string> flatpak;
    std::vector<std::string> snap;
};
SteamPlaces steamPlaces();

// The player's home folder (HOME; on Windows USERPROFILE), where launchers keep
// their files; empty where it is not set.
std::string homeFolder();

// The file a shortcut's path names, as this system reaches it: `target` in
// Windows' form (UTF-8), relative to the shortcut's folder when `relative`.
// False with the reason when it cannot be reached at all.
bool shortcutTargetPath(const std::string& shortcut, const std::string& target, bool relative,
                        std::string* path, std::string* why);

// A Windows path as a Linux desktop entry names it for Wine, through the
// prefix it sets (`prefix`; empty: WINEPREFIX, else ~/.wine); on Windows, as
// it stands. False with the reason when it cannot be reached.
bool windowsPathThroughPrefix(const std::string& windowsPath, const std::string& prefix, std::string* path,
                              std::string* why);

// What the checker says, on standard output or standard error.
void writeOut(const std::string& text);
void writeErr(const std::string& text);

// Explorer gives a program started by dropping a file on it a console window of
// its own, which closes when the program ends: keep it open until Enter.
void holdOwnConsoleWindow();
