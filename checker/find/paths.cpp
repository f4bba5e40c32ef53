#include "checker/find/paths.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "text/text.h"

#ifdef _WIN32

std::filesystem::path pathOf(const std::string& text) {
    const std::u16string units = utf16FromUtf8(text);
    return std::filesystem::path(std::wstring(units.begin(), units.end()));
}

std::string textOf(const std::filesystem::path& path) {
    const std::wstring& name = path.native();
    return utf8FromUtf16(std::u16string(name.begin(), name.end()));
}

#else

std::filesystem::path pathOf(const std::string& text) { return std::filesystem::path(text); }

std::string textOf(const std::filesystem::path& path) { return path.native(); }

#endif

std::filesystem::path systemAbsolute(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) return path;
#ifndef _WIN32
    fs::path upToLast;
    fs::path prefix;
    for (const fs::path& part : absolute) {
        prefix /= part;
        // Remembers the prefix ending at the last "..". For /x/og/../b with og a link to /t/og,
        // upToLast is /x/og/.., canonical gives /t, and the rest b yields /t/b.
        if (part == "..") upToLast = prefix;
    }
    if (!upToLast.empty()) {
        const fs::path resolved = fs::canonical(upToLast, error);
        const fs::path rest = absolute.lexically_relative(upToLast);
        // A path ending in ".." leaves rest as ".", so the resolved folder alone is returned. If
        // canonical fails, the textual result is used instead.
        if (!error) return rest == "." ? resolved : (resolved / rest).lexically_normal();
    }
#endif
    return absolute.lexically_normal();
}

std::vector<std::string> spellingsIn(const std::filesystem::path& folder, const std::string& name) {
    std::error_code error;
    // An exact match wins without listing the folder, so only a missing name costs a scan.
    if (std::filesystem::exists(folder / pathOf(name), error)) return {name};
    std::vector<std::string> spellings;
    // Stepped with the error kept: the range-for's step ends the program on an error.
    for (std::filesystem::directory_iterator entry(folder, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string file = textOf(entry->path().filename());
        if (sameFileName(file, name)) spellings.push_back(file);
    }
    // A failed read stops the scan, keeping what matched before it; a folder that cannot be opened
    // gives none.
    return spellings;
}

std::string nameOnDisk(const std::filesystem::path& folder, const std::string& name) {
    const std::vector<std::string> spellings = spellingsIn(folder, name);
    return spellings.empty() ? name : spellings.front();
}

std::filesystem::path asWineFindsIt(const std::filesystem::path& path) {
    std::filesystem::path found;
    for (const std::filesystem::path& part : path) {
        const std::string name = textOf(part);
        // The root, . and .. as they stand.
        if (part.has_root_path() || name.empty() || name == "." || name == "..") {
            found /= part;
            continue;
        }
        // A relative path is looked up from the current folder. Once a name is not found, later
        // folders cannot be listed, so their names stay as given.
        found /= pathOf(nameOnDisk(found.empty() ? std::filesystem::path(".") : found, name));
    }
    return found;
}

bool pathOfFileUrl(const std::string& url, std::string* path) {
    const std::string scheme = "file://";
    if (url.size() <= scheme.size() || !sameFileName(url.substr(0, scheme.size()), scheme)) return false;
    std::string rest = url.substr(scheme.size());
    // file://localhost/path is file:///path.
    if (sameFileName(rest.substr(0, 10), "localhost/")) rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/') return false;
    std::string decoded = percentDecoded(rest);
#ifdef _WIN32
    // file:///C:/Games/game.exe
    if (decoded.size() >= 3 && decoded[2] == ':') decoded = decoded.substr(1);
    std::replace(decoded.begin(), decoded.end(), '/', '\\');
#endif
    *path = decoded;
    return true;
}
