#pragma once

// Players drag a game's shortcut more often than its executable: a Shell Link
// (.lnk) is followed to the file it names; an internet shortcut (.url, as a
// store or launcher makes) names no file, but Steam's names its app; a Linux
// desktop entry (.desktop) starts Wine with the game's path, or Steam with its
// app. Shell Links are read by hand, each offset and length checked against
// the file, as the executable is.

#include <string>
#include <vector>

enum class ShortcutKind { None, ShellLink, InternetShortcut, DesktopEntry };

// By the file's contents, not its name.
ShortcutKind shortcutKind(const std::vector<unsigned char>& file);

struct ShellLinkTarget {
    std::string path;        // Windows' form, UTF-8; empty when the link names no file
    bool relative = false;   // relative to the shortcut's own folder
    std::string why;         // when `path` is empty: why, in a player's words
};

// A path is stored in parts (a base and a suffix), each in UTF-16 or in the
// ANSI code page of the system that wrote it, not always the same for both:
// each part is decoded by its own, the ANSI ones with `fromAnsi`.
using AnsiDecoder = std::string (*)(const std::string& bytes);

ShellLinkTarget readShellLink(const std::vector<unsigned char>& file, AnsiDecoder fromAnsi);

// The URL= line of an internet shortcut; empty when there is none.
std::string internetShortcutUrl(const std::vector<unsigned char>& file);

// What a desktop entry's Exec line starts: Steam with an app's link
// (`steam steam://rungameid/N`, Flatpak's `flatpak run ... com.valvesoftware.Steam
// steam://rungameid/N`, Snap's), Wine as its menu builder writes it (`env
// WINEPREFIX="..." wine C:\\windows\\command\\start.exe /Unix PATH`), or as
// players and tools write it (`wine start /unix PATH`, `wine "C:\\Games\\game.exe"`,
// `wine game.exe` with the entry's Path=, `umu-run PATH`), or another
// launcher's game (Lutris's, Bottles', Heroic's): the path it runs, in the
// form it names it, or the launcher's own name for the game.
enum class Launcher { None, Lutris, Bottles, Heroic };

// "Lutris", "Bottles", "Heroic".
const char* launcherName(Launcher launcher);

// Which Steam a shortcut starts: Unknown where it names none (an internet
// shortcut), else the system's own, Flatpak's or Snap's.
enum class SteamStarter { Unknown, Native, Flatpak, Snap };

struct LauncherGame {
    Launcher launcher = Launcher::None;
    bool flatpak = false;   // the launcher's Flatpak (its files are in its own home)
    std::string id;         // Lutris: the game's id or slug; Heroic: its appName; Bottles: the program
    std::string bottle;     // Bottles: the bottle
    bool bySlug = false;    // Lutris: `id` is the game's slug (lutris:rungame/SLUG)
    std::string runner;     // Heroic: the store it was installed from, where the link says
};

struct DesktopLaunch {
    std::string steamUrl;     // a steam:// link; empty: none
    SteamStarter steam = SteamStarter::Unknown;  // the Steam that starts it
    LauncherGame launcher;    // another launcher's game
    std::string unixPath;     // the file Wine starts, by its Linux path (made whole with Path=)
    std::string windowsPath;  // or by its Windows path, through `winePrefix`
    std::string winePrefix;   // WINEPREFIX as the line sets it; empty: not set
    std::string why;          // where it starts none of these: what it starts, in words
};

DesktopLaunch readDesktopEntry(const std::vector<unsigned char>& file);

// The words of a desktop entry's Exec value as a desktop's launcher splits
// them: its string escapes first, then double quotes (in which \ " `
// and $ are escaped by a backslash; outside them a backslash keeps the next
// character, and single quotes keep all in them, as launchers take it), field
// codes (%f, %U, ...) dropped.
std::vector<std::string> execWords(const std::string& exec);
