#pragma once

// Names in the checker are UTF-8 text; the file system wants its own: bytes on
// Linux, UTF-16 on Windows. The conversions here cannot fail, where the C++
// library's (u8path, u8string) end the program on a name that is not text (it
// is built without exceptions): half a surrogate pair in a Windows folder
// entry, a stray byte from an old shortcut.

#include <filesystem>
#include <string>
#include <vector>

// A path from UTF-8 text. On Windows an ill-formed byte becomes U+FFFD; on
// Linux the bytes are the name, whatever they are.
std::filesystem::path pathOf(const std::string& text);

// A path as UTF-8 text. On Windows half a surrogate pair becomes U+FFFD; on
// Linux the name's bytes as they are (the JSON writer mends what is not text).
std::string textOf(const std::filesystem::path& path);

// A path made absolute as the system resolves it. Windows (and Wine's Win32
// side) takes ".." as text; Linux takes it where the name before it leads, so
// that "og/../b" after a link og is b beside og's target: there the part up to
// the last ".." is resolved as the system does (its links followed), the rest
// kept as named. Where that part cannot be resolved, as text.
std::filesystem::path systemAbsolute(const std::filesystem::path& path);

// How a folder spells `name`, as Wine finds a file whatever the case of its
// name: the name itself when it is there; else every entry that is the name
// but for case, in the order the folder lists them (the first is the one Wine
// opens); none when there is none, or the folder cannot be read.
std::vector<std::string> spellingsIn(const std::filesystem::path& folder, const std::string& name);

// The entry of `folder` named `name` but for case, as Wine takes it (the first
// the folder lists); else `name` as it stands.
std::string nameOnDisk(const std::filesystem::path& folder, const std::string& name);

// A path as Wine and Windows find it: each name that is not there as spelled
// is taken in the case the disk has it (Steam's folder and a command line
// say game.exe where a copy on a case-sensitive disk holds GAME.EXE). Names
// after one that is not there at all stay as they are.
std::filesystem::path asWineFindsIt(const std::filesystem::path& path);

// A file:// URL pasted for a path (a file manager's copy gives one): the path
// it names, its %XX escapes undone, on Windows a drive's path with
// backslashes; false where the text is no such URL.
bool pathOfFileUrl(const std::string& url, std::string* path);
