#include "checker/read/shortcut.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <cstdint>
#include <cstring>
#include <functional>

#include "text/text.h"

namespace {

// The Shell Link format, as its documentation lays it out.
constexpr std::uint32_t kHeaderSize = 0x4C;
constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::uint32_t kHasTargetIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kHasName = 0x4;
constexpr std::uint32_t kHasRelativePath = 0x8;
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kHasDarwinId = 0x1000;
constexpr std::uint32_t kVolumeAndLocalPath = 0x1;
constexpr std::uint32_t kNetworkPath = 0x2;
constexpr std::uint32_t kLinkInfoHeaderWithUnicode = 0x24;
constexpr std::uint32_t kNetworkLinkWithUnicode = 0x14;

// Bounds-checked little-endian reads: false past the end.
struct Reader {
    const std::vector<unsigned char>& bytes;
    std::uint64_t begin;  // of the part read, within the file
    std::uint64_t end;

    bool u16(std::uint64_t at, std::uint32_t* value) const {
        if (begin + at + 2 > end) return false;
        *value = bytes[begin + at] | bytes[begin + at + 1] << 8;
        return true;
    }
    bool u32(std::uint64_t at, std::uint32_t* value) const {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        if (!u16(at, &low) || !u16(at + 2, &high)) return false;
        *value = low | high << 16;
        return true;
    }
    // A NUL-terminated string of bytes, ended inside the part.
    bool narrow(std::uint64_t at, std::string* text) const {
        for (std::uint64_t i = begin + at; i < end; ++i) {
            if (bytes[i] == 0) return true;
            *text += static_cast<char>(bytes[i]);
        }
        return false;
    }
    // A NUL-terminated UTF-16 string, as UTF-8.
    bool wide(std::uint64_t at, std::string* text) const {
        std::u16string units;
        for (std::uint64_t i = at;; i += 2) {
            std::uint32_t unit = 0;
            if (!u16(i, &unit)) return false;
            if (unit == 0) break;
            units += static_cast<char16_t>(unit);
        }
        *text = utf8FromUtf16(units);
        return true;
    }
};

ShellLinkTarget noFile(const std::string& why) {
    ShellLinkTarget target;
    target.why = why;
    return target;
}

// The target from the LinkInfo structure: a local path, or a network one.
bool linkInfoPath(const Reader& info, AnsiDecoder fromAnsi, ShellLinkTarget* target) {
    std::uint32_t headerSize = 0, flags = 0, localOffset = 0, networkOffset = 0, suffixOffset = 0;
    if (!info.u32(4, &headerSize) || !info.u32(8, &flags) || !info.u32(16, &localOffset) ||
        !info.u32(20, &networkOffset) || !info.u32(24, &suffixOffset)) {
        return false;
    }
    const bool unicode = headerSize >= kLinkInfoHeaderWithUnicode;
    std::uint32_t localOffsetWide = 0, suffixOffsetWide = 0;
    if (unicode && (!info.u32(28, &localOffsetWide) || !info.u32(32, &suffixOffsetWide))) return false;

    std::string suffix;
    if (unicode && suffixOffsetWide != 0) {
        if (!info.wide(suffixOffsetWide, &suffix)) return false;
    } else if (info.narrow(suffixOffset, &suffix)) {
        suffix = fromAnsi(suffix);
    } else {
        return false;
    }
    std::string base;
    if (flags & kVolumeAndLocalPath) {
        if (unicode && localOffsetWide != 0) {
            if (!info.wide(localOffsetWide, &base)) return false;
        } else {
            if (!info.narrow(localOffset, &base)) return false;
            base = fromAnsi(base);
        }
    } else if (flags & kNetworkPath) {
        const Reader network{info.bytes, info.begin + networkOffset, info.end};
        std::uint32_t nameOffset = 0, nameOffsetWide = 0;
        if (networkOffset >= info.end - info.begin || !network.u32(8, &nameOffset)) return false;
        if (nameOffset > kNetworkLinkWithUnicode && network.u32(0x14, &nameOffsetWide) && nameOffsetWide != 0) {
            if (!network.wide(nameOffsetWide, &base)) return false;
        } else {
            if (!network.narrow(nameOffset, &base)) return false;
            base = fromAnsi(base);
        }
        if (!suffix.empty()) base += '\\';
    } else {
        return false;
    }
    target->path = base + suffix;
    return !target->path.empty();
}

constexpr char kInternetShortcut[] = "InternetShortcut";


// Each line of an INI file (sections, and key=value lines), as Windows reads
// them: the section it stands in (its name without brackets), the key and the
// value; a section's own line with an empty key. Names compare without case.
void forEachIniLine(const std::vector<unsigned char>& file,
                    const std::function<void(const std::string&, const std::string&, const std::string&)>& each) {
    const std::string text(file.begin(), file.end());
    std::string section;
    // A byte order mark before the first line.
    for (std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        if (line[first] == '[') {
            const std::size_t close = line.find(']', first);
            if (close == std::string::npos) continue;
            section = line.substr(first + 1, close - first - 1);
            each(section, "", "");
            continue;
        }
        // Spaces around the key and before the value are not theirs.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(first, equals - first);
        const std::size_t value = std::min(line.find_first_not_of(" \t", equals + 1), line.size());
        each(section, key.substr(0, key.find_last_not_of(" \t") + 1), line.substr(value));
    }
}

}  // namespace

ShortcutKind shortcutKind(const std::vector<unsigned char>& file) {
    if (file.size() >= kHeaderSize && file[0] == kHeaderSize && file[1] == 0 && file[2] == 0 && file[3] == 0 &&
        std::memcmp(&file[4], kLinkClsid, sizeof kLinkClsid) == 0) {
        return ShortcutKind::ShellLink;
    }
    // An INI file (it begins with a section) that has the section, wherever
    // it stands: Windows' shell and Steam write a property section before it.
    std::size_t at = 0;
    if (file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF) at = 3;
    while (at < file.size() && (file[at] == ' ' || file[at] == '\r' || file[at] == '\n' || file[at] == '\t')) ++at;
    // A desktop entry may begin with comments (#!/usr/bin/env xdg-open).
    while (at < file.size() && file[at] == '#') {
        while (at < file.size() && file[at] != '\n') ++at;
        while (at < file.size() && (file[at] == ' ' || file[at] == '\r' || file[at] == '\n' || file[at] == '\t')) ++at;
    }
    static const std::string kDesktopEntry = "[Desktop Entry]";
    if (file.size() - at >= kDesktopEntry.size() && std::memcmp(&file[at], kDesktopEntry.data(), kDesktopEntry.size()) == 0) {
        return ShortcutKind::DesktopEntry;
    }
    if (at == file.size() || file[at] != '[') return ShortcutKind::None;
    bool found = false;
    forEachIniLine(file, [&found](const std::string& section, const std::string&, const std::string&) {
        found = found || sameFileName(section, kInternetShortcut);
    });
    return found ? ShortcutKind::InternetShortcut : ShortcutKind::None;
}

ShellLinkTarget readShellLink(const std::vector<unsigned char>& file, AnsiDecoder fromAnsi) {
    const Reader whole{file, 0, file.size()};
    std::uint32_t flags = 0;
    if (shortcutKind(file) != ShortcutKind::ShellLink || !whole.u32(0x14, &flags)) {
        return noFile("not a Windows shortcut");
    }
    if (flags & kHasDarwinId) {
        return noFile("an installer's shortcut, which names no file: open the game's folder and use its executable");
    }
    std::uint64_t at = kHeaderSize;
    if (flags & kHasTargetIdList) {
        std::uint32_t size = 0;
        if (!whole.u16(at, &size)) return noFile("the shortcut is cut off");
        at += 2 + std::uint64_t{size};
    }
    if (flags & kHasLinkInfo) {
        std::uint32_t size = 0;
        if (!whole.u32(at, &size) || size < 0x1C || at + size > file.size()) return noFile("the shortcut is damaged");
        ShellLinkTarget target;
        if (linkInfoPath(Reader{file, at, at + size}, fromAnsi, &target)) return target;
        at += size;
    }
    // Without a path in the LinkInfo, a relative path may follow the name.
    if (flags & kHasRelativePath) {
        const std::uint32_t unitSize = (flags & kIsUnicode) ? 2 : 1;
        std::uint32_t count = 0;
        if ((flags & kHasName) && whole.u16(at, &count)) at += 2 + std::uint64_t{count} * unitSize;
        if (!whole.u16(at, &count) || at + 2 + std::uint64_t{count} * unitSize > file.size()) {
            return noFile("the shortcut is cut off");
        }
        ShellLinkTarget target;
        target.relative = true;
        std::u16string units;
        std::string bytes;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t unit = 0;
            if (unitSize == 2) {
                whole.u16(at + 2 + 2 * std::uint64_t{i}, &unit);
                units += static_cast<char16_t>(unit);
            } else {
                bytes += static_cast<char>(file[at + 2 + i]);
            }
        }
        // Counted, but Windows reads it as a string: it ends at a NUL.
        units = units.substr(0, units.find(u'\0'));
        bytes = bytes.substr(0, bytes.find('\0'));
        target.path = unitSize == 2 ? utf8FromUtf16(units) : fromAnsi(bytes);
        if (!target.path.empty()) return target;
    }
    return noFile("this shortcut names no file (it points at something else than a program on a disk)");
}

std::string internetShortcutUrl(const std::vector<unsigned char>& file) {
    std::string url;
    bool found = false;
    forEachIniLine(file, [&](const std::string& section, const std::string& key, const std::string& value) {
        if (!found && sameFileName(section, kInternetShortcut) && sameFileName(key, "URL")) {
            url = value;
            found = true;
        }
    });
    return url;
}

std::vector<std::string> execWords(const std::string& exec) {
    // The string escapes of a desktop entry's values: \s \n \t \r \\.
    std::string line;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            const char e = exec[++i];
            line += e == 's' ? ' ' : e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
            continue;
        }
        line += exec[i];
    }
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    bool singleQuoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Single quotes as the launchers' shell-like split takes them (Bottles
        // writes its programs' names so): all in them as it stands.
        if (singleQuoted) {
            if (c == '\'') {
                singleQuoted = false;
            } else {
                word += c;
            }
            continue;
        }
        // A field code stands for what the launcher passes: none here; %% is a %.
        if (c == '%' && i + 1 < line.size()) {
            if (line[++i] == '%') word += '%';
            inWord = true;
            continue;
        }
        if (quoted) {
            if (c == '\\' && i + 1 < line.size() && std::strchr("\"`$\\", line[i + 1]) != nullptr) {
                word += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        // Outside quotes, as the launchers' shell-like split takes it (Wine's
        // menu builder writes a path's spaces so): a backslash keeps the next.
        if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"') {
            quoted = true;
        } else if (c == '\'') {
            singleQuoted = true;
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(word);
    // A word that was only a field code is none.
    std::vector<std::string> kept;
    for (const std::string& w : words) {
        if (!w.empty()) kept.push_back(w);
    }
    return kept;
}

namespace {

bool startsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// Heroic's link: heroic://launch/RUNNER/APP, heroic://launch/APP, or
// heroic://launch?appName=APP&runner=RUNNER.
bool heroicGame(const std::string& link, LauncherGame* game) {
    const std::string start = "heroic://launch";
    if (link.size() <= start.size() || !sameFileName(link.substr(0, start.size()), start)) return false;
    std::string rest = link.substr(start.size());
    if (rest[0] == '?') {
        for (std::size_t at = 1; at < rest.size();) {
            const std::size_t end = std::min(rest.find('&', at), rest.size());
            const std::string pair = rest.substr(at, end - at);
            const std::size_t equals = pair.find('=');
            const std::string key = pair.substr(0, equals);
            const std::string value = equals == std::string::npos ? "" : percentDecoded(pair.substr(equals + 1));
            if (key == "appName") game->id = value;
            if (key == "runner") game->runner = value;
            at = end + 1;
        }
    } else if (rest[0] == '/') {
        rest = rest.substr(1, rest.find_first_of("?#") == std::string::npos ? std::string::npos : rest.find_first_of("?#") - 1);
        const std::size_t slash = rest.find('/');
        game->id = percentDecoded(slash == std::string::npos ? rest : rest.substr(slash + 1));
        if (slash != std::string::npos) game->runner = rest.substr(0, slash);
    }
    game->launcher = Launcher::Heroic;
    return !game->id.empty();
}

// The value of an option as bottles-cli takes it: -p VALUE, --program VALUE or --program=VALUE.
bool optionValue(const std::vector<std::string>& words, std::size_t* at, const char* shortName, const char* longName,
                 std::string* value) {
    const std::string& word = words[*at];
    const std::string withEquals = std::string(longName) + "=";
    if (startsWith(word, withEquals.c_str())) {
        *value = word.substr(withEquals.size());
        return true;
    }
    if ((word == shortName || word == longName) && *at + 1 < words.size()) {
        *value = words[++*at];
        return true;
    }
    return false;
}

// A launcher's game named by the words: Lutris's, Heroic's or Bottles'.
bool launcherGame(const std::vector<std::string>& words, DesktopLaunch* launch) {
    LauncherGame& game = launch->launcher;
    for (const std::string& word : words) {
        game.flatpak = game.flatpak || word == "net.lutris.Lutris" || word == "com.heroicgameslauncher.hgl" ||
                       word == "com.usebottles.bottles";
    }
    for (std::size_t at = 0; at < words.size(); ++at) {
        const std::string& word = words[at];
        for (const char* form : {"lutris:rungameid/", "lutris:rungame/"}) {
            if (!startsWith(word, form)) continue;
            game.launcher = Launcher::Lutris;
            game.bySlug = std::string(form) == "lutris:rungame/";
            game.id = percentDecoded(word.substr(std::strlen(form)));
            while (!game.id.empty() && game.id.back() == '/') game.id.pop_back();
            return true;
        }
        if (heroicGame(word, &game)) return true;
        if (lastPathName(word) == "bottles-cli" || word == "--command=bottles-cli") {
            std::string executable;
            for (++at; at < words.size(); ++at) {
                std::string value;
                if (optionValue(words, &at, "-b", "--bottle", &value)) game.bottle = value;
                if (optionValue(words, &at, "-p", "--program", &value)) game.id = value;
                if (optionValue(words, &at, "-e", "--executable", &value)) executable = value;
            }
            game.launcher = Launcher::Bottles;
            // A file run in the bottle: the file itself.
            if (!executable.empty() && executable[0] == '/') launch->unixPath = executable;
            return true;
        }
    }
    game = LauncherGame{};
    return false;
}

// Wine's start with its options before the program: /unix PATH, or a Windows
// path or name (start.exe /d FOLDER /wait "C:\Games\game.exe").
bool afterStart(const std::vector<std::string>& words, std::size_t at, DesktopLaunch* launch) {
    for (; at < words.size(); ++at) {
        const std::string& word = words[at];
        if (sameFileName(word, "/unix")) {
            if (at + 1 >= words.size()) return false;
            launch->unixPath = words[at + 1];
            return true;
        }
        // Options that take a value: the window's title is in quotes, /d a folder.
        if (sameFileName(word, "/d") || sameFileName(word, "/node") || sameFileName(word, "/affinity")) {
            ++at;
            continue;
        }
        if (word.empty() || word[0] == '/') continue;
        launch->windowsPath = word;
        return true;
    }
    return false;
}

}  // namespace

const char* launcherName(Launcher launcher) {
    switch (launcher) {
        case Launcher::Lutris: return "Lutris";
        case Launcher::Bottles: return "Bottles";
        case Launcher::Heroic: return "Heroic";
        case Launcher::None: break;
    }
    return "its launcher";
}

DesktopLaunch readDesktopEntry(const std::vector<unsigned char>& file) {
    std::string exec;
    std::string folder;
    bool found = false;
    forEachIniLine(file, [&](const std::string& section, const std::string& key, const std::string& value) {
        if (section != "Desktop Entry") return;
        if (!found && key == "Exec") {
            exec = value;
            found = true;
        }
        if (key == "Path" && folder.empty()) folder = value;
    });
    DesktopLaunch launch;
    const std::vector<std::string> words = execWords(exec);
    for (const std::string& word : words) {
        if (word.compare(0, 8, "steam://") == 0) {
            launch.steamUrl = word;
            // The Steam that the line starts: Flatpak's by its app's name, Snap's by its own.
            const bool flatpak = std::find(words.begin(), words.end(), "com.valvesoftware.Steam") != words.end();
            const bool snap = lastPathName(words[0]) == "snap" || startsWith(words[0], "/snap/");
            launch.steam = flatpak ? SteamStarter::Flatpak : snap ? SteamStarter::Snap : SteamStarter::Native;
            return launch;
        }
    }
    if (launcherGame(words, &launch)) return launch;
    std::size_t at = 0;
    // env NAME=VALUE ... before the program, or NAME=VALUE alone.
    if (at < words.size() && lastPathName(words[at]) == "env") ++at;
    for (; at < words.size() && words[at].find('=') != std::string::npos && words[at][0] != '/'; ++at) {
        if (words[at].compare(0, 11, "WINEPREFIX=") == 0) launch.winePrefix = words[at].substr(11);
    }
    if (at >= words.size()) {
        launch.why = "a desktop entry that starts nothing";
        return launch;
    }
    const std::string program = lastPathName(words[at]);
    // umu's launcher runs the file it is given under Proton, in the prefix WINEPREFIX names.
    const bool umu = program == "umu-run";
    if (program.compare(0, 4, "wine") != 0 && !umu) {
        launch.why = "a desktop entry that starts " + program + ", not a Windows program under Wine nor a game in Steam";
        return launch;
    }
    ++at;
    // Wine's start: its menu builder's start.exe /Unix PATH, or start as players write it.
    const bool start = at < words.size() && (sameFileName(lastPathName(words[at]), "start.exe") ||
                                             sameFileName(lastPathName(words[at]), "start"));
    const bool started = !umu && start && afterStart(words, at + 1, &launch);
    if (!started && (at >= words.size() || start)) {
        launch.why = "a desktop entry that starts Wine with no program";
        return launch;
    }
    if (!started) (words[at][0] == '/' ? launch.unixPath : launch.windowsPath) = words[at];
    // A name with no folder, or a path from the folder the entry starts in
    // (wine game.exe, wine bin\\game.exe), is found in that folder (Path=).
    const std::string& named = launch.unixPath.empty() ? launch.windowsPath : launch.unixPath;
    const bool relative = !named.empty() && named[0] != '/' && named[0] != '\\' && named.find(':') == std::string::npos;
    if (relative && !folder.empty()) {
        launch.unixPath = folder + (folder.back() == '/' ? "" : "/") + named;
        std::replace(launch.unixPath.begin(), launch.unixPath.end(), '\\', '/');
        launch.windowsPath.clear();
    } else if (relative) {
        launch.why = "a desktop entry that starts " + named + " with no folder named (no Path= line)";
        launch.windowsPath.clear();
        launch.unixPath.clear();
    }
    return launch;
}
