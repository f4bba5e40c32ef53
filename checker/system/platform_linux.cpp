#include "checker/system/platform.h"

// A game under Wine or Proton is a Linux process that keeps the game's image at
// its Windows addresses: the regions come from /proc/PID/maps, the bytes from
// /proc/PID/mem. That file reads pages the game itself may not, so every read
// is asked about in the maps first, as VirtualQueryEx would be on Windows.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <windows.h>  // page protection constants, as a Windows program is told them

#include "checker/system/linux_process.h"
#include "checker/system/proc_file.h"
#include "checker/find/beside.h"
#include "checker/find/paths.h"
#include "text/text.h"
#include "checker/find/virtual_store.h"
#include "checker/find/wine_paths.h"
#include "host/page_access.h"

namespace {

int gMemory = -1;
unsigned gPid = 0;
std::string gMaps;  // the open process's /proc/PID/maps, as read when it was opened
std::string gProgram;  // the open process's program, as its command line names it
std::string gStartedAs;  // the path it was started by, in its own view; empty where unknown
std::vector<Mapping> gMappings;
std::string gReadProblem;
bool gOpenRefused = false;

// Empty when it cannot be read, or not to its end: a process may end at any moment.
std::string readText(const std::string& path) {
    std::string text;
    return readProcFile(path, &text) ? text : std::string();
}

HostRegion processRegion(HostAddress address) { return mappedRegion(gMappings, address); }

long readMemory(HostAddress address, unsigned char* out, std::uint32_t size) {
    return static_cast<long>(pread(gMemory, out, size, static_cast<off_t>(address)));
}

bool readProcess(HostAddress address, unsigned char* out, std::uint32_t size) {
    return readWhereReadable(address, out, size, readMemory, &gReadProblem);
}

std::string ptraceScope() {
    std::string scope = readText("/proc/sys/kernel/yama/ptrace_scope");
    while (!scope.empty() && (scope.back() == '\n' || scope.back() == ' ')) scope.pop_back();
    return scope;
}

// Why Linux would not let us read the process's memory, from the error of the
// call that failed, taken before anything else can change errno.
std::string refusal(unsigned pid, int error) {
    struct stat owner {};
    const bool another =
        stat(("/proc/" + std::to_string(pid)).c_str(), &owner) == 0 && owner.st_uid != geteuid();
    return memoryRefusal(error, another, geteuid() == 0, ptraceScope());
}

// What Linux shows of the program a process runs: a Wine process, another
// process, or (another user's, to one who is not root) nothing.
enum class Shown { Wine, NotWine, Hidden };

bool refused(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

// The file name of the process's executable; `hidden` when Linux will not say.
std::string executableNameOf(unsigned pid, bool* hidden) {
    std::error_code error;
    const std::string name =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename().string();
    *hidden = refused(error);
    return name;
}

// The process's /proc/PID/maps: 0, or why they could not be read (errno).
int readMaps(unsigned pid, std::string* maps) {
    return readProcFile("/proc/" + std::to_string(pid) + "/maps", maps) ? 0 : errno;
}

// `maps`: the process's /proc/PID/maps, where it could be read.
// `mapsError`: why they could not be, or 0.
Shown programShown(const std::string& executableName, bool hidden, int mapsError, const std::string& maps) {
    if (hidden) return Shown::Hidden;
    if (isWineLoader(executableName)) return Shown::Wine;
    // A loader of another name (Proton's, a packaged Wine), or Wine under an
    // emulator: Wine's own ntdll is mapped.
    if (mapsError != 0) return mapsError == EACCES ? Shown::Hidden : Shown::NotWine;  // or ended since it was listed
    return maps.find("/ntdll.so") != std::string::npos || maps.find("/ntdll.dll.so") != std::string::npos
               ? Shown::Wine
               : Shown::NotWine;
}

// The program a process runs as its command line names it; the executable
// Wine maps names it better once it is there (programOfMaps).
std::string programOfCommandLine(unsigned pid, const std::string& executableName) {
    return windowsProgramOf(readText("/proc/" + std::to_string(pid) + "/cmdline"), executableName);
}

}  // namespace

bool openGameProcess(unsigned pid, GameSource* source, std::string* name, std::string* why) {
    gReadProblem.clear();
    gOpenRefused = false;
    const std::string folder = "/proc/" + std::to_string(pid);
    if (access(folder.c_str(), F_OK) != 0) {
        *why = "no process with that id is running";
        return false;
    }
    bool hidden = false;
    const std::string executable = executableNameOf(pid, &hidden);
    std::string maps;
    const int mapsError = hidden ? 0 : readMaps(pid, &maps);
    const Shown shown = programShown(executable, hidden, mapsError, maps);
    if (shown == Shown::Hidden) {
        gOpenRefused = true;
        *why = refusal(pid, EACCES);
        return false;
    }
    if (shown == Shown::NotWine) {
        *why = "not a Windows program running under Wine or Proton (the game runs as one)";
        return false;
    }
    gMemory = open((folder + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (gMemory < 0) {
        const int error = errno;
        gOpenRefused = error == EACCES || error == EPERM;
        *why = refusal(pid, error);
        return false;
    }
    if (mapsError != 0) {
        const int error = mapsError;
        gOpenRefused = error == EACCES || error == EPERM;
        *why = refusal(pid, error);
        closeGameProcess();
        return false;
    }
    gPid = pid;
    gMaps = maps;
    // Wine's own loader runs the game's code itself; any other program that
    // maps Wine's ntdll runs it under an emulator.
    gMappings = parseMaps(gMaps, isWineLoader(executable) ? Execute::Shown : Execute::KeptByEmulator);
    // /proc/PID/mem opens for a process we may not trace, and then refuses the read.
    unsigned char probe = 0;
    const auto readable = std::find_if(gMappings.begin(), gMappings.end(),
                                       [](const Mapping& m) { return m.protection != PAGE_NOACCESS; });
    if (readable != gMappings.end() && pread(gMemory, &probe, 1, static_cast<off_t>(readable->begin)) != 1) {
        const int error = errno;
        gOpenRefused = error == EACCES || error == EPERM;
        *why = refusal(pid, error);
        closeGameProcess();
        return false;
    }
    gProgram = programOfCommandLine(pid, executable);
    // Its working folder as Linux shows it to us, in its own view.
    std::error_code error;
    const std::string root = std::filesystem::read_symlink(folder + "/root", error).string();
    const std::string cwd = std::filesystem::read_symlink(folder + "/cwd", error).string();
    gStartedAs = error ? "" : startedAsPath(readText(folder + "/cmdline"), executable, pathFromItsRoot(cwd, root));
    *name = programOfMaps(gMaps, gProgram);
    *source = {processRegion, readProcess};
    return true;
}

void closeGameProcess() {
    if (gMemory >= 0) close(gMemory);
    gMemory = -1;
    gPid = 0;
    gMaps.clear();
    gProgram.clear();
    gStartedAs.clear();
    gMappings.clear();
}

std::string processReadProblem() { return gReadProblem.empty() ? "the game's memory could not be read" : gReadProblem; }

bool processOpenRefused() { return gOpenRefused; }

bool listProcesses(std::vector<RunningProcess>* all, std::string* why) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        *why = "the list of running processes cannot be read (/proc)";
        return false;
    }
    const unsigned self = static_cast<unsigned>(getpid());
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const unsigned long pid = std::strtoul(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid == 0 || pid == self) continue;
        // Another user's process shows its command line, not what it runs: it
        // is listed, and opening it says why it cannot be read.
        bool hidden = false;
        const std::string executable = executableNameOf(static_cast<unsigned>(pid), &hidden);
        std::string maps;
        const int mapsError = hidden ? 0 : readMaps(static_cast<unsigned>(pid), &maps);
        if (programShown(executable, hidden, mapsError, maps) == Shown::NotWine) continue;
        // Wine shows the program's name in comm only cut to 15 characters, and
        // writes a launcher's command line into the process's as it was given
        // (a path with spaces, unquoted; or only the arguments): the name is
        // the file's it maps.
        const std::string commandName = programOfCommandLine(static_cast<unsigned>(pid), executable);
        const std::string program = programOfMaps(maps, commandName);
        // Of another user's processes, only those that name a Windows program may be the game.
        if (hidden && !namedAsExecutable(program)) continue;
        all->push_back({static_cast<unsigned>(pid), program, sameFileName(commandName, program) ? "" : commandName});
    }
    closedir(proc);
    return true;
}

bool openProcessHasPlugin() { return mapsHoldModuleNamed(gMaps, kPluginFileName); }

bool openProcessRuns(const std::string& executable) {
    // Wine maps the program's file into its process, and looks for the
    // program's DLLs in the folder it was started from. A path in the maps
    // lies in the process's view (a container's, Proton's, Flatpak's; a root
    // of its own): seen through its own root.
    const std::string processRoot = "/proc/" + std::to_string(gPid) + "/root";
    std::error_code error;
    const std::string root = std::filesystem::read_symlink(processRoot, error).string();
    return runsFromItsFolder(mappedFiles(gMaps), processRoot, root, executable, gStartedAs);
}

ProcessPath openProcessPath() {
    // The file Wine maps for the program, named by the path the player has
    // wherever it stands in the player's view: a runtime's container binds the
    // game's library in at the same path, or at another. Only where nothing
    // the player sees is that file does its root lead there.
    const MappedFile program = programFileOfMaps(gMaps, gProgram);
    if (program.path.empty()) return {};
    // Deleted or replaced since: nothing anywhere is that file now, so no path is proven.
    if (program.deleted) return {program.path, false, true};
    const std::string folder = "/proc/" + std::to_string(gPid);
    std::error_code error;
    const std::string root = std::filesystem::read_symlink(folder + "/root", error).string();
    // Started through a link of another name (on the desktop): that path is
    // the program's to Wine, whose folder it looks in for DLLs.
    std::string shown = program.path;
    const std::string inItsRoot = folder + "/root";
    if (!gStartedAs.empty() &&
        std::filesystem::equivalent(inItsRoot + gStartedAs, inItsRoot + pathFromItsRoot(program.path, root), error)) {
        shown = (root == "/" ? "" : root) + gStartedAs;
    }
    return playerPathOf(shown, inItsRoot, root, readText(folder + "/mountinfo"), readText("/proc/self/mountinfo"));
}

bool openProcessFileChangedSince(const std::string& file) {
    struct stat status {};
    std::string statLine;
    if (::stat(file.c_str(), &status) != 0 || !readProcFile("/proc/" + std::to_string(gPid) + "/stat", &statLine)) {
        return false;
    }
    const std::uint64_t ticks = processStartTicks(statLine);
    if (ticks == 0) return false;
    // Its start in clock ticks since boot: placed on the wall clock through
    // the boot clock now, to a tick (btime in /proc/stat is only to a second).
    timespec boot{};
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    clock_gettime(CLOCK_REALTIME, &now);
    const double startedAt =
        startedOnTheWallClock(ticks, sysconf(_SC_CLK_TCK), static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9,
                              static_cast<double>(boot.tv_sec) + boot.tv_nsec / 1e9);
    return writtenSinceStart(static_cast<double>(status.st_mtim.tv_sec) + status.st_mtim.tv_nsec / 1e9, startedAt);
}

Processes systemProcesses() {
    return {listProcesses,        openGameProcess, processOpenRefused, processReadProblem,
            openProcessHasPlugin, openProcessRuns, closeGameProcess,   openProcessPath,
            openProcessFileChangedSince};
}

std::FILE* openToRead(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::string fromSystemCodePage(const std::string& text) {
    // 0x80 to 0x9F, where Windows-1252 differs from Latin-1; the five it leaves
    // undefined map to the control characters of their number, as Windows does.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::u16string units;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        units += byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
    }
    return utf8FromUtf16(units);
}

bool shortcutTargetPath(const std::string& shortcut, const std::string& target, bool relative,
                        std::string* path, std::string* why) {
    std::error_code error;
    const char* prefix = std::getenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    const WineLookup lookup = {
        textOf(systemAbsolute(pathOf(shortcut)).parent_path()),
        prefix != nullptr ? prefix : "", home != nullptr ? home : ""};
    return unixPathOf(target, relative, lookup, path, why);
}

void writeOut(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }
void writeErr(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

void holdOwnConsoleWindow() {}

VirtualStore systemVirtualStore() { return {}; }

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

SteamPlaces steamPlaces() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return {};
    const std::string h = home;
    return {{h + "/.steam/steam", h + "/.steam/root", h + "/.local/share/Steam"},
            {h + "/.var/app/com.valvesoftware.Steam/.local/share/Steam",
             h + "/.var/app/com.valvesoftware.Steam/.steam/steam"},
            {h + "/snap/steam/common/.local/share/Steam", h + "/snap/steam/common/.steam/steam"}};
}

bool windowsPathThroughPrefix(const std::string& windowsPath, const std::string& prefix, std::string* path,
                              std::string* why) {
    const char* set = std::getenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    const WineLookup lookup = {"", !prefix.empty() ? prefix : set != nullptr ? set : "", home != nullptr ? home : ""};
    return unixPathOf(windowsPath, false, lookup, path, why);
}
