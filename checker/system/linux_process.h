#pragma once

// A game under Wine or Proton as Linux shows it, read the way a Windows
// program would ask: /proc/PID/maps as the regions VirtualQuery would report,
// and Linux's refusals in a player's words. Text in, answers out: what
// platform_linux.cpp reads from /proc, the tests write.

#include <cstdint>
#include <string>
#include <vector>

#include "checker/system/platform.h"
#include "host/host_memory.h"

struct Mapping {
    std::uint64_t begin;
    std::uint64_t end;
    std::uint32_t protection;  // as a Windows program is told it
};

// How Linux shows a Windows program's pages: as they are (Wine's own loader),
// or without their execute permission, which a user-mode emulator (QEMU, FEX,
// Box86) keeps to itself: it maps the game's code readable only.
enum class Execute { Shown, KeptByEmulator };

// What a Windows program would be told of a page with these permissions
// ("rwxp"). Where the emulator keeps execute to itself, a page that may be
// read may be code: it is taken for code, so that no code is missed.
std::uint32_t protectionOfPermissions(const std::string& permissions, Execute execute = Execute::Shown);

// Every mapping below 4 GiB, in address order, from the text of /proc/PID/maps;
// a line that is not a mapping is passed over.
std::vector<Mapping> parseMaps(const std::string& text, Execute execute = Execute::Shown);

// A file mapped into the process, as /proc/PID/maps shows it.
struct MappedFile {
    std::string path;        // as Linux shows it to us, " (deleted)" taken off
    bool deleted = false;    // removed or replaced on disk since it was mapped
    // Mapped private: Wine maps an executable, and each DLL it loads as a
    // module, so. A DLL only read as data (LOAD_LIBRARY_AS_DATAFILE) is mapped
    // shared, and is no module of the process.
    bool image = false;
    std::uint64_t first = 0;  // the lowest address it is mapped at
};

// The files mapped into the process, each once in the order of their first
// mapping, from the text of /proc/PID/maps.
std::vector<MappedFile> mappedFiles(const std::string& text);

// The path of a mapped file as the process itself sees it. Linux shows the
// path from our root: a process in a root of its own (a chroot, as a runtime
// or a container may make) has its root's place before it. `root` is where its
// root lies as we see it (the link /proc/PID/root); a path outside it stays.
std::string pathFromItsRoot(const std::string& shownPath, const std::string& root);

// A mount as /proc/PID/mountinfo shows it: its device ("major:minor"), the
// folder of that device it shows (a bind shows a folder, not the device's
// top), and where it is mounted, in the root of the process that reads it.
struct Mount {
    std::string device;
    std::string root;
    std::string at;
};

// Every mount of the text of /proc/PID/mountinfo, in its order; a line that
// is not one is passed over. Octal escapes (\040 for a space) are undone.
std::vector<Mount> parseMountInfo(const std::string& text);

// Where the file a process sees at `inside` (a path in its own root) may stand
// in our view: the folder of the device its mount shows, wherever one of our
// mounts shows that folder (a library bound in at another path). Places to
// try, not answers: each is to be proven the same file.
std::vector<std::string> pathsThroughMounts(const std::string& inside, const std::vector<Mount>& its,
                                            const std::vector<Mount>& ours);

// Of the paths that may name the file a process maps at `shownPath`, the
// first that is that very file in that very folder, in the player's view: the
// path as the maps show it; the path inside the process's root (`root`, the
// target of `processRoot`, /proc/PID/root); a path its mounts (`itsMounts`,
// its mountinfo) lead to through ours. Else the path through its own root.
ProcessPath playerPathOf(const std::string& shownPath, const std::string& processRoot, const std::string& root,
                         const std::string& itsMounts, const std::string& ourMounts);

// Whether a module of this file name is loaded, in any case (a DLL is loaded
// under whatever case its folder spells it), whether or not its file has since
// been replaced on disk.
bool mapsHoldModuleNamed(const std::string& text, const std::string& fileName);

// The file name of the program a Wine process runs: the executable (.exe) it
// maps as an image; of several, the one its command line names, else the
// lowest. Before Wine has mapped any (a process just started), the name its
// command line gives (windowsProgramOf).
std::string programOfMaps(const std::string& text, const std::string& commandLineName);
// Whether a process whose maps are `files` runs `file` from its folder: an
// executable it maps, seen through the process's own root (`processRoot`, as
// /proc/PID/root, its target `root`), is that file, in the folder the file
// stands in once links are followed. Nothing the maps say is looked up in our
// own view: a sandbox or an overlay may show another file at the same path.
// Where it was started from (`startedAs`, startedAsPath), where that path
// leads to the file it maps: Wine looks for its DLLs in that path's folder, a
// link's own folder (a link on the desktop), not the folder of its target.
// Only the file dragged from that very folder is its.
bool runsFromItsFolder(const std::vector<MappedFile>& files, const std::string& processRoot, const std::string& root,
                       const std::string& file, const std::string& startedAs = "");

// The path a Wine process was started by, in its own view: Wine takes its
// program's argument (as windowsProgramOf finds it) as a Unix path, relative
// to its working folder (`cwd`, in its own view) where it is not absolute, or
// as a Z: path. Empty where the command line names it otherwise (another
// drive's path, which only the prefix maps).
std::string startedAsPath(const std::string& cmdline, const std::string& executableName, const std::string& cwd);

// The path of that file as the maps show it; empty where no executable is mapped yet.
std::string programPathOfMaps(const std::string& text, const std::string& commandLineName);
// The same, with whether it has been deleted or replaced since it was mapped.
MappedFile programFileOfMaps(const std::string& text, const std::string& commandLineName);

// When a process started, in clock ticks after boot, from its /proc/PID/stat
// (its 22nd field, after the name in parentheses, which may hold anything); 0
// where the text is not such a line.
std::uint64_t processStartTicks(const std::string& stat);

// When a process started on the wall clock, in seconds: its start ticks after
// boot placed through the boot clock and the wall clock read at one moment
// (btime in /proc/stat is only to a second).
double startedOnTheWallClock(std::uint64_t startTicks, long ticksPerSecond, double wallClockNow, double bootClockNow);

// A start time is known to a tick, a file's write time to the file system's
// step: a file written within this margin of its game's start is not taken
// for one written since.
constexpr double kStartMarginSeconds = 1.0;

// Whether a file written at `writtenAt` was written after a process that
// started at `startedAt` (both on the wall clock, in seconds).
bool writtenSinceStart(double writtenAt, double startedAt);

// As VirtualQuery answers: from the page asked about to the first page whose
// protection or state differs; outside every mapping, not committed.
HostRegion mappedRegion(const std::vector<Mapping>& mappings, HostAddress address);

// A read of the game's memory by `read` (of /proc/PID/mem, which reads pages
// the game itself may not), made only where every page of the range is
// readable as the regions say (queryRegion), as a Windows program is held to.
// `read` gives the bytes it read, or -1 with errno. False with why in words.
using MemoryReader = long (*)(HostAddress address, unsigned char* out, std::uint32_t size);
bool readWhereReadable(HostAddress address, unsigned char* out, std::uint32_t size,
                       MemoryReader read, std::string* why);

// Whether a file of this name is one of Wine's loaders (wine, wine64,
// wine-preloader, wine64-preloader).
bool isWineLoader(const std::string& fileName);

// The file name of the Windows program a Wine process runs, from its command
// line (/proc/PID/cmdline: arguments ended by NUL) and the file name of its
// executable (/proc/PID/exe). Wine leaves the program's Windows path as the
// first argument; under a user-mode emulator (QEMU, FEX, Box86) the command
// line stays the emulator's, and the program is the argument after Wine's loader.
std::string windowsProgramOf(const std::string& cmdline, const std::string& executableName);
// That argument whole.
std::string programArgument(const std::string& cmdline, const std::string& executableName);

// Why Linux refused to let us read a process's memory, from the error of the
// read that failed (errno) and what else decides it; or that the process has
// ended since it was listed.
std::string memoryRefusal(int error, bool anotherUsersProcess, bool root,
                          const std::string& ptraceScope);
