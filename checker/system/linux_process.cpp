#include "checker/system/linux_process.h"

#include <windows.h>  // page protection constants, as a Windows program is told them

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "checker/find/beside.h"
#include "checker/find/paths.h"
#include "checker/system/proc_file.h"
#include "host/page_access.h"
#include "text/text.h"

namespace {

constexpr std::uint64_t kPage = 0x1000;

bool hexNumberAt(const std::string& text, std::uint64_t* value) {
    if (text.empty() || text.size() > 16) return false;
    std::uint64_t number = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        number = number << 4 | static_cast<std::uint64_t>(digit);
    }
    *value = number;
    return true;
}

}  // namespace

std::uint32_t protectionOfPermissions(const std::string& permissions, Execute execute) {
    const bool r = permissions.size() > 0 && permissions[0] == 'r';
    const bool w = permissions.size() > 1 && permissions[1] == 'w';
    const bool x = (permissions.size() > 2 && permissions[2] == 'x') || (execute == Execute::KeptByEmulator && r);
    if (x) return w ? PAGE_EXECUTE_READWRITE : r ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
    if (w) return PAGE_READWRITE;
    // Wine maps its guard pages, and what it reserves, without any permission.
    return r ? PAGE_READONLY : PAGE_NOACCESS;
}

std::vector<Mapping> parseMaps(const std::string& text, Execute execute) {
    std::vector<Mapping> mappings;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string range;
        std::string permissions;
        fields >> range >> permissions;
        const auto dash = range.find('-');
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
        if (dash == std::string::npos || !hexNumberAt(range.substr(0, dash), &begin) ||
            !hexNumberAt(range.substr(dash + 1), &end) || end <= begin || permissions.size() < 3) {
            continue;
        }
        // The kernel lists mappings in address order; the game's lie below 4 GiB.
        if (begin >= kAddressSpaceEnd) break;
        mappings.push_back(
            {begin, std::min(end, kAddressSpaceEnd), protectionOfPermissions(permissions, execute)});
    }
    return mappings;
}

std::vector<MappedFile> mappedFiles(const std::string& text) {
    constexpr char kDeleted[] = " (deleted)";
    std::vector<MappedFile> files;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Range, permissions, offset, device and inode, then the path, which may hold spaces.
        std::size_t at = 0;
        for (int field = 0; field < 5 && at != std::string::npos; ++field) {
            at = line.find_first_not_of(' ', at);
            at = at == std::string::npos ? at : line.find(' ', at);
        }
        at = at == std::string::npos ? at : line.find_first_not_of(' ', at);
        if (at == std::string::npos || line[at] != '/') continue;
        MappedFile mapped;
        mapped.path = line.substr(at);
        const std::size_t suffix = mapped.path.size() - std::min(mapped.path.size(), sizeof kDeleted - 1);
        if (mapped.path.compare(suffix, std::string::npos, kDeleted) == 0) {
            mapped.path.erase(suffix);
            mapped.deleted = true;
        }
        std::istringstream fields(line);
        std::string range;
        std::string permissions;
        fields >> range >> permissions;
        mapped.image = permissions.size() > 3 && permissions[3] == 'p';
        hexNumberAt(range.substr(0, range.find('-')), &mapped.first);
        const auto same = std::find_if(files.begin(), files.end(), [&](const MappedFile& f) {
            return f.path == mapped.path && f.deleted == mapped.deleted;
        });
        if (same == files.end()) {
            files.push_back(mapped);
        } else {
            same->image = same->image || mapped.image;
            same->first = std::min(same->first, mapped.first);
        }
    }
    return files;
}

std::string pathFromItsRoot(const std::string& shownPath, const std::string& root) {
    if (root.empty() || root == "/" || shownPath.size() <= root.size() || shownPath[root.size()] != '/' ||
        shownPath.compare(0, root.size(), root) != 0) {
        return shownPath;
    }
    return shownPath.substr(root.size());
}

namespace {

namespace fs = std::filesystem;

// The root a path lies in as the system walks it: a process's own
// (/proc/PID/root), where the path goes through it, else ours.
fs::path rootOfPath(const fs::path& path) {
    auto part = path.begin();
    if (part == path.end() || *part != "/" || ++part == path.end() || *part != "proc" || ++part == path.end()) return "/";
    const std::string pid = part->string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || ++part == path.end() ||
        *part != "root") {
        return "/";
    }
    return fs::path("/proc") / pid / "root";
}

// The file a link of another name leads to, the links it is followed one by
// one, and only those: a path through a process's own root stays in that
// root, where resolving the whole path as text would leave it.
fs::path linkTarget(fs::path path) {
    std::error_code error;
    for (int hop = 0; hop < 40 && fs::is_symlink(path, error); ++hop) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? rootOfPath(path) / target.relative_path() : path.parent_path() / target;
    }
    return path;
}

// The same file in the same folder (a hard link of it elsewhere is another
// install), whatever names lead to either.
bool sameFileInItsFolder(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && fs::equivalent(a.parent_path(), b.parent_path(), error);
}

// The text of a mountinfo field, whose spaces, tabs, newlines and backslashes are escaped in octal.
std::string unescapedField(const std::string& field) {
    const auto octal = [&field](std::size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// `path` with `folder` taken off its front, "" for the folder itself; false
// where the path does not lie in that folder.
bool pathWithin(const std::string& path, const std::string& folder, std::string* rest) {
    if (folder == "/") {
        *rest = path == "/" ? "" : path;
        return !path.empty() && path[0] == '/';
    }
    if (path.compare(0, folder.size(), folder) != 0 || (path.size() > folder.size() && path[folder.size()] != '/')) {
        return false;
    }
    *rest = path.substr(folder.size());
    return true;
}

}  // namespace

std::vector<Mount> parseMountInfo(const std::string& text) {
    std::vector<Mount> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // ID, parent's ID, major:minor, root, mount point, then options.
        std::istringstream fields(line);
        std::string id;
        std::string parent;
        Mount mount;
        if (!(fields >> id >> parent >> mount.device >> mount.root >> mount.at) ||
            mount.device.find(':') == std::string::npos || mount.root[0] != '/' || mount.at[0] != '/') {
            continue;
        }
        mount.root = unescapedField(mount.root);
        mount.at = unescapedField(mount.at);
        mounts.push_back(mount);
    }
    return mounts;
}

std::vector<std::string> pathsThroughMounts(const std::string& inside, const std::vector<Mount>& its,
                                            const std::vector<Mount>& ours) {
    // The process's mount that holds the path: the last of the deepest, as a
    // mount over another hides it.
    const Mount* holding = nullptr;
    std::string rest;
    for (const Mount& mount : its) {
        std::string within;
        if (pathWithin(inside, mount.at, &within) && (holding == nullptr || mount.at.size() >= holding->at.size())) {
            holding = &mount;
            rest = within;
        }
    }
    if (holding == nullptr) return {};
    const std::string onDevice = (holding->root == "/" ? "" : holding->root) + rest;
    std::vector<std::string> paths;
    for (const Mount& mount : ours) {
        std::string within;
        if (mount.device != holding->device || !pathWithin(onDevice.empty() ? "/" : onDevice, mount.root, &within)) continue;
        const std::string path = (mount.at == "/" ? "" : mount.at) + within;
        if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
    }
    return paths;
}

ProcessPath playerPathOf(const std::string& shownPath, const std::string& processRoot, const std::string& root,
                         const std::string& itsMounts, const std::string& ourMounts) {
    const std::string inside = pathFromItsRoot(shownPath, root);
    const std::string itsOwn = processRoot + inside;
    std::vector<std::string> tried = {shownPath, inside};
    for (const std::string& path : pathsThroughMounts(inside, parseMountInfo(itsMounts), parseMountInfo(ourMounts))) {
        tried.push_back(path);
    }
    for (const std::string& path : tried) {
        if (sameFileInItsFolder(pathOf(path), pathOf(itsOwn))) return {path, false};
    }
    return {itsOwn, !processRoot.empty()};
}

bool runsFromItsFolder(const std::vector<MappedFile>& files, const std::string& processRoot, const std::string& root,
                       const std::string& file, const std::string& startedAs) {
    std::error_code error;
    const fs::path dragged = fs::absolute(pathOf(file), error);
    if (error) return false;
    const fs::path started = startedAs.empty() ? fs::path() : pathOf(processRoot + startedAs);
    for (const MappedFile& mapped : files) {
        // One replaced since it was mapped is not the file there now.
        if (!mapped.image || mapped.deleted || !namedAsExecutable(lastPathName(mapped.path))) continue;
        const fs::path seen = pathOf(processRoot + pathFromItsRoot(mapped.path, root));
        if (!fs::equivalent(seen, dragged, error)) continue;
        // Started by a path that leads to it: that path's folder is Wine's,
        // and only the file dragged from there (by whatever name) is its.
        if (!started.empty() && fs::equivalent(started, seen, error)) {
            return fs::equivalent(dragged.parent_path(), started.parent_path(), error);
        }
        // Else a link of another name leads to the file the loader opened, in its folder.
        return fs::equivalent(seen.parent_path(), linkTarget(dragged).parent_path(), error);
    }
    return false;
}

std::string startedAsPath(const std::string& cmdline, const std::string& executableName, const std::string& cwd) {
    std::string program = programArgument(cmdline, executableName);
    if (program.size() > 2 && (program[0] == 'Z' || program[0] == 'z') && program[1] == ':' && program[2] == '\\') {
        program = program.substr(2);
        std::replace(program.begin(), program.end(), '\\', '/');
    } else if (program.find('\\') != std::string::npos || (program.size() > 1 && program[1] == ':')) {
        return "";
    }
    if (program.empty()) return "";
    // A bare name too: Wine looks for it in its working folder first.
    const fs::path path = program[0] == '/' ? fs::path(program) : fs::path(cwd) / program;
    // Wine takes .. and . in its Windows path as text.
    return path.is_absolute() ? path.lexically_normal().string() : "";
}

double startedOnTheWallClock(std::uint64_t startTicks, long ticksPerSecond, double wallClockNow, double bootClockNow) {
    return wallClockNow - bootClockNow +
           static_cast<double>(startTicks) / static_cast<double>(ticksPerSecond > 0 ? ticksPerSecond : 100);
}

bool writtenSinceStart(double writtenAt, double startedAt) { return writtenAt > startedAt + kStartMarginSeconds; }

bool mapsHoldModuleNamed(const std::string& text, const std::string& fileName) {
    for (const MappedFile& file : mappedFiles(text)) {
        if (file.image && sameFileName(lastPathName(file.path), fileName)) return true;
    }
    return false;
}

MappedFile programFileOfMaps(const std::string& text, const std::string& commandLineName) {
    const std::vector<MappedFile> files = mappedFiles(text);
    const MappedFile* lowest = nullptr;
    for (const MappedFile& file : files) {
        const std::string name = lastPathName(file.path);
        if (!file.image || !namedAsExecutable(name)) continue;
        if (sameFileName(name, commandLineName)) return file;
        if (lowest == nullptr || file.first < lowest->first) lowest = &file;
    }
    return lowest != nullptr ? *lowest : MappedFile{};
}

std::string programPathOfMaps(const std::string& text, const std::string& commandLineName) {
    return programFileOfMaps(text, commandLineName).path;
}

std::uint64_t processStartTicks(const std::string& stat) {
    // The name may hold spaces and parentheses: the fields follow its last ")".
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return 0;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    // Fields 3 to 21, then the start time.
    for (int i = 3; i <= 21; ++i) {
        if (!(fields >> field)) return 0;
    }
    std::uint64_t ticks = 0;
    return fields >> ticks ? ticks : 0;
}

std::string programOfMaps(const std::string& text, const std::string& commandLineName) {
    const std::string path = programPathOfMaps(text, commandLineName);
    return path.empty() ? commandLineName : lastPathName(path);
}

HostRegion mappedRegion(const std::vector<Mapping>& mappings, HostAddress address) {
    const std::uint64_t page = address & ~(kPage - 1);
    for (std::size_t i = 0; i < mappings.size(); ++i) {
        const Mapping& m = mappings[i];
        if (page < m.begin) {
            return {static_cast<HostAddress>(page), static_cast<std::uint32_t>(m.begin - page),
                    false, 0};
        }
        if (page >= m.end) continue;
        // Neighbours of the same protection are one region, as Windows reports them.
        std::uint64_t end = m.end;
        for (std::size_t j = i + 1; j < mappings.size() && mappings[j].begin == end &&
                                    mappings[j].protection == m.protection;
             ++j) {
            end = mappings[j].end;
        }
        const std::uint64_t size = std::min(end - page, kAddressSpaceEnd - kPage);
        return {static_cast<HostAddress>(page), static_cast<std::uint32_t>(size), true,
                m.protection};
    }
    const std::uint64_t end = kAddressSpaceEnd - (page == 0 ? kPage : 0);
    return {static_cast<HostAddress>(page), static_cast<std::uint32_t>(end - page), false, 0};
}

bool isWineLoader(const std::string& fileName) { return fileName.rfind("wine", 0) == 0; }

std::string programArgument(const std::string& cmdline, const std::string& executableName) {
    std::vector<std::string> arguments;
    for (std::size_t at = 0; at < cmdline.size();) {
        const std::size_t end = std::min(cmdline.find('\0', at), cmdline.size());
        arguments.push_back(cmdline.substr(at, end - at));
        at = end + 1;
    }
    if (arguments.empty()) return {};
    if (!isWineLoader(executableName)) {
        for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
            if (arguments[i].find('/') != std::string::npos && isWineLoader(lastPathName(arguments[i]))) {
                return arguments[i + 1];
            }
        }
    }
    return arguments[0];
}

std::string windowsProgramOf(const std::string& cmdline, const std::string& executableName) {
    return lastPathName(programArgument(cmdline, executableName));
}

bool readWhereReadable(HostAddress address, unsigned char* out, std::uint32_t size,
                       MemoryReader read, std::string* why) {
    if (!hasAccess(address, size, Access::Readable)) {
        *why = "part of the game's memory could not be read";
        return false;
    }
    const long got = read(address, out, size);
    if (got != static_cast<long>(size)) {
        // A process that has ended has no memory left to read: nothing, or ESRCH.
        *why = got == 0 || (got < 0 && errno == ESRCH) ? "it has ended"
                                                       : "part of the game's memory could not be read";
        return false;
    }
    return true;
}

std::string memoryRefusal(int error, bool anotherUsersProcess, bool root,
                          const std::string& ptraceScope) {
    // Ended between the list and the read: Linux says so either way.
    if (processHasEnded(error)) return "no process with that id is running";
    if (anotherUsersProcess && !root) {
        return std::string("another user's process: run menupatch-check as that user, or ") + kWithSudo;
    }
    // Yama's 3 holds root off too; 1 and 2 only other users.
    if (ptraceScope == "3") {
        return "Linux lets no process read another's memory here (kernel.yama.ptrace_scope is 3, "
               "which only a restart lifts)";
    }
    if (!root && (ptraceScope == "1" || ptraceScope == "2")) {
        return "Linux lets only root or the game's parent read its memory "
               "(kernel.yama.ptrace_scope is " +
               ptraceScope + "): run menupatch-check " + kWithSudo;
    }
    return std::string("its memory cannot be read (") + std::strerror(error) + ")";
}
