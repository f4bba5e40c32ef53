// A game under Wine as Linux shows it: /proc/PID/maps read into the regions a
// Windows program would be told of, and Linux's refusals in words.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <cerrno>
#include <string>
#include <vector>

#include "checker/decide/game_view.h"
#include "checker/system/linux_process.h"
#include "host/page_access.h"
#include "tests/support/temp_folder.h"

namespace {

// As the kernel writes it: neighbours of other permissions, a guard page Wine
// maps without any, a gap, a line that is no mapping, and mappings above 4 GiB.
const std::string kMaps =
    "00400000-00401000 r--p 00000000 08:01 1234 /games/game.exe\n"
    "00401000-0048d000 r-xp 00001000 08:01 1234 /games/game.exe\n"
    "0048d000-00498000 r-xp 00000000 00:00 0\n"
    "00498000-00499000 rw-p 00000000 00:00 0\n"
    "00499000-0049a000 ---p 00000000 00:00 0\n"
    "0049a000-0049b000 rwxp 00000000 00:00 0\n"
    "004a0000-004a1000 --xp 00000000 00:00 0\n"
    "not a mapping at all\n"
    "004b0000-004a0000 r--p 00000000 00:00 0\n"
    "004c0000-004c0000 r--p 00000000 00:00 0\n"
    "fffff000-100001000 r--p 00000000 00:00 0\n"
    "7ffd0000000-7ffd0001000 rw-p 00000000 00:00 0 [stack]\n";

// The files Wine maps into a game's process, from its maps: its executable,
// the DLLs it loaded (in whatever case their folder spells them), a name with
// spaces; not anonymous memory, nor the kernel's own names. A module is mapped
// private; a DLL read only as data is mapped shared; a file replaced on disk
// since is marked deleted, and is still the module that was loaded.
TEST(ProcessMaps, MappedFilesAndTheModuleByItsName) {
    const std::string maps =
        "00120000-00131000 r--s 00000000 fe:00 1107512                   /usr/lib/wine/apisetschema.dll\n"
        "00400000-00401000 r--p 00000000 fe:00 10953009                  /home/p/My Games/Game.exe\n"
        "0085f000-00866000 r--p 00056000 fe:00 10953009                  /home/p/My Games/Game.exe\n"
        "10000000-10001000 r--p 00000000 fe:00 10953012                  /home/p/My Games/MenuPatch.DLL\n"
        "20000000-20001000 rw-p 00000000 00:00 0\n"
        "30000000-30001000 r--p 00000000 fe:00 77                        /old/menupatch.dll (deleted)\n"
        "40000000-40001000 r--p 00000000 fe:00 78                        /menupatch.dll/inside.dll\n"
        "50000000-50001000 r--s 00000000 fe:00 79                        /viewer/data/menupatch.dll\n"
        "7ffd0000000-7ffd0001000 rw-p 00000000 00:00 0                   [stack]\n";
    struct Expected {
        const char* path;
        bool deleted;
        bool image;
        std::uint64_t first;
    };
    const Expected kFiles[] = {{"/usr/lib/wine/apisetschema.dll", false, false, 0x120000},
                               {"/home/p/My Games/Game.exe", false, true, 0x400000},
                               {"/home/p/My Games/MenuPatch.DLL", false, true, 0x10000000},
                               {"/old/menupatch.dll", true, true, 0x30000000},
                               {"/menupatch.dll/inside.dll", false, true, 0x40000000},
                               {"/viewer/data/menupatch.dll", false, false, 0x50000000}};
    const std::vector<MappedFile> files = mappedFiles(maps);
    ASSERT_EQ(files.size(), std::size(kFiles));
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(kFiles[i].path);
        EXPECT_EQ(files[i].path, kFiles[i].path);
        EXPECT_EQ(files[i].deleted, kFiles[i].deleted);
        EXPECT_EQ(files[i].image, kFiles[i].image);
        EXPECT_EQ(files[i].first, kFiles[i].first);
    }
    EXPECT_TRUE(mapsHoldModuleNamed(maps, "menupatch.dll"));
    EXPECT_TRUE(mapsHoldModuleNamed(maps, "game.EXE"));
    EXPECT_FALSE(mapsHoldModuleNamed(maps, "inside"));
    EXPECT_FALSE(mapsHoldModuleNamed(maps, "apisetschema.dll")) << "mapped shared: no module";
    const auto without = [&maps](const std::vector<std::string>& starts) {
        std::string kept;
        std::istringstream lines(maps);
        for (std::string line; std::getline(lines, line);) {
            bool dropped = false;
            for (const std::string& start : starts) dropped = dropped || line.rfind(start, 0) == 0;
            if (!dropped) kept += line + "\n";
        }
        return kept;
    };
    // Only the replaced one: still loaded. Only as data: not loaded.
    EXPECT_TRUE(mapsHoldModuleNamed(without({"10000000-"}), "menupatch.dll"));
    EXPECT_FALSE(mapsHoldModuleNamed(without({"10000000-", "30000000-"}), "menupatch.dll"));
    EXPECT_TRUE(mappedFiles("").empty());
    EXPECT_TRUE(mappedFiles("00400000-00401000 r--p 00000000 fe:00 10953009\n").empty());
}

// A process in a root of its own has its files shown with that root's place
// before them; seen from its root, they are without it. Another root's files,
// and a root that only starts with the same letters, stay as shown.
TEST(ProcessMaps, APathAsTheProcessSeesIt) {
    const struct {
        const char* shown;
        const char* root;
        const char* seen;
    } kCases[] = {
        {"/games/Game.exe", "/", "/games/Game.exe"},
        {"/games/Game.exe", "", "/games/Game.exe"},
        {"/srv/roots/wine10/tmp/My Game/Game.exe", "/srv/roots/wine10", "/tmp/My Game/Game.exe"},
        {"/srv/roots/wine10/Game.exe", "/srv/roots/wine10", "/Game.exe"},
        {"/srv/roots/wine10", "/srv/roots/wine10", "/srv/roots/wine10"},
        {"/srv/roots/wine10x/Game.exe", "/srv/roots/wine10", "/srv/roots/wine10x/Game.exe"},
        {"/home/p/Game.exe", "/srv/roots/wine10", "/home/p/Game.exe"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(pathFromItsRoot(c.shown, c.root), c.seen) << c.shown << " in " << c.root;
    }
}

// A process's mounts as its mountinfo shows them, and where a path inside its
// root may stand in ours: the folder of the device its mount shows, wherever
// one of our mounts shows that folder. A mount over another hides it.
TEST(ProcessMounts, WhereAPathInItsRootMayStandInOurs) {
    const std::vector<Mount> its = parseMountInfo(
        "75 51 254:0 /usr /usr ro,relatime - ext4 /dev/vda rw\n"
        "76 51 254:0 /home/p/.local/share/Steam /home/p/.local/share/Steam rw - ext4 /dev/vda rw\n"
        "77 51 254:0 /mnt/big\\040disk/SteamLibrary /run/host/library rw - ext4 /dev/vda rw\n"
        "78 51 0:55 / /overlay rw - overlay overlay rw\n"
        "79 51 254:0 /srv/old /run/host/library/old rw - ext4 /dev/vda rw\n"
        "no mount here\n");
    ASSERT_EQ(its.size(), 5u);
    EXPECT_EQ(its[2].root, "/mnt/big disk/SteamLibrary");
    EXPECT_EQ(its[2].at, "/run/host/library");
    EXPECT_EQ(its[2].device, "254:0");
    const std::vector<Mount> ours = parseMountInfo(
        "22 28 0:21 / /proc rw - proc proc rw\n"
        "30 1 254:0 / / rw - ext4 /dev/vda rw\n"
        "31 30 254:0 /mnt/big\\040disk /media/big rw - ext4 /dev/vda rw\n");
    const struct {
        const char* inside;
        std::vector<std::string> paths;
    } kCases[] = {
        {"/home/p/.local/share/Steam/steamapps/common/G/game.exe", {"/home/p/.local/share/Steam/steamapps/common/G/game.exe"}},
        {"/run/host/library/steamapps/common/G/game.exe",
         {"/mnt/big disk/SteamLibrary/steamapps/common/G/game.exe", "/media/big/SteamLibrary/steamapps/common/G/game.exe"}},
        {"/run/host/library/old/game.exe", {"/srv/old/game.exe"}},
        {"/run/host/libraryx/game.exe", {}},
        {"/overlay/game.exe", {}},
        {"/tmp/game.exe", {}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(pathsThroughMounts(c.inside, its, ours), c.paths) << c.inside;
    }
}

// The path a player is given for a process's file: the first that is that
// very file in that very folder, as the maps show it, inside its root, or
// through its mounts; else through its own root, and said so.
TEST(ProcessMounts, ThePlayersPathForAProcesssFile) {
    namespace fs = std::filesystem;
    TempFolder temp;
    const std::string t = temp.path;
    const auto file = [](const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << path;
        return path;
    };
    // The process's root, as /proc/PID/root leads there: its folders lead to ours.
    const std::string processRoot = t + "/its-root";
    const std::string library = file(t + "/library/G/game.exe");
    fs::create_directories(processRoot + t);
    fs::create_symlink(t + "/library", processRoot + t + "/library");
    fs::create_symlink(t + "/library", processRoot + "/games");
    // Its own copy, in a world nothing of ours shows.
    file(processRoot + "/own/game.exe");
    // The same file hard-linked into another folder: another install.
    fs::create_directories(t + "/other/G");
    fs::create_hard_link(library, t + "/other/G/game.exe");
    const std::string itsMounts = "77 51 7:1 " + t + "/library /games rw - ext4 /dev/loop1 rw\n";
    const std::string ourMounts = "30 1 7:1 / / rw - ext4 /dev/loop1 rw\n";
    struct Case {
        const char* name;
        std::string shown;
        std::string root;
        std::string itsMounts;
        std::string path;
        bool throughItsRoot;
    };
    const Case kCases[] = {
        {"AsTheMapsShowIt", library, "/", "", library, false},
        {"InsideAChrootAtTheSamePath", "/srv/root" + library, "/srv/root", "", library, false},
        {"BoundAtAnotherPath", "/games/G/game.exe", "/", itsMounts, library, false},
        {"BoundAtAnotherPathInAChroot", "/srv/root/games/G/game.exe", "/srv/root", itsMounts, library, false},
        {"ItsOwnCopy", "/own/game.exe", "/", itsMounts, processRoot + "/own/game.exe", true},
        {"AHardLinkElsewhereIsNotIt", t + "/other/G/game.exe", "/", "", processRoot + t + "/other/G/game.exe", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ProcessPath path = playerPathOf(c.shown, processRoot, c.root, c.itsMounts, ourMounts);
        EXPECT_EQ(path.path, c.path);
        EXPECT_EQ(path.throughItsRoot, c.throughItsRoot);
    }
}

// The program a Wine process runs is the executable it maps, whatever its
// command line says: a launcher may have given the path unquoted, with its
// spaces, or only the arguments.
TEST(ProcessMaps, TheProgramIsTheExecutableMapped) {
    const std::string game = "00400000-00401000 r--p 00000000 fe:00 11 /games/My Game/Game.exe\n";
    const std::string tool = "00300000-00301000 r--p 00000000 fe:00 12 /tools/Tool.EXE\n";
    const std::string asData = "00200000-00201000 r--s 00000000 fe:00 13 /other/viewer.exe\n";
    const std::string dll = "10000000-10001000 r--p 00000000 fe:00 14 /games/My Game/menupatch.dll\n";
    struct Case {
        const char* name;
        std::string maps;
        const char* commandLine;
        const char* program;
    };
    const Case kCases[] = {
        {"PathWithSpacesUnquoted", game + dll, "My", "Game.exe"},
        {"OnlyTheArguments", game + dll, "-windowed", "Game.exe"},
        {"AsTheCommandLineSays", game, "game.exe", "Game.exe"},
        // An executable loaded beside it (lower, here): the one the command line names.
        {"TwoMapped_TheNamedOne", tool + game, "Game.exe", "Game.exe"},
        {"TwoMapped_NoneNamed_TheLowest", game + tool, "My", "Tool.EXE"},
        {"AnExecutableReadAsDataIsNotRun", asData + game, "x", "Game.exe"},
        {"NothingMappedYet", "", "Game.exe", "Game.exe"},
        {"OnlyADll", dll, "My", "My"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(programOfMaps(c.maps, c.commandLine), c.program);
    }
}

struct RegionCase {
    HostAddress address;
    HostRegion region;
};

TEST(ProcessMaps, RegionsAsVirtualQueryWouldGiveThem) {
    const std::vector<Mapping> mappings = parseMaps(kMaps);
    const RegionCase kCases[] = {
        {0x3FF123, {0x3FF000, 0x1000, false, 0}},                            // before the first
        {0x400FFF, {0x400000, 0x1000, true, PAGE_READONLY}},                 // not joined to the code after it
        {0x401000, {0x401000, 0x97000, true, PAGE_EXECUTE_READ}},            // two of one protection: one region
        {0x497FFF, {0x497000, 0x1000, true, PAGE_EXECUTE_READ}},
        {0x498000, {0x498000, 0x1000, true, PAGE_READWRITE}},
        {0x499800, {0x499000, 0x1000, true, PAGE_NOACCESS}},
        {0x49A000, {0x49A000, 0x1000, true, PAGE_EXECUTE_READWRITE}},
        {0x49B000, {0x49B000, 0x5000, false, 0}},                            // a gap, to the next mapping
        {0x4A0000, {0x4A0000, 0x1000, true, PAGE_EXECUTE}},
        {0x4A1000, {0x4A1000, 0xFFFFF000 - 0x4A1000, false, 0}},             // the bad line is passed over
        {0xFFFFF000, {0xFFFFF000, 0x1000, true, PAGE_READONLY}},             // cut at 4 GiB
    };
    for (const RegionCase& c : kCases) {
        const HostRegion region = mappedRegion(mappings, c.address);
        SCOPED_TRACE(testing::Message() << std::hex << "at 0x" << c.address);
        EXPECT_EQ(region.base, c.region.base);
        EXPECT_EQ(region.size, c.region.size);
        EXPECT_EQ(region.committed, c.region.committed);
        EXPECT_EQ(region.protection, c.region.protection);
    }
    EXPECT_EQ(mappings.size(), 8u);  // the line that is none, the backwards and empty ones and those above 4 GiB left out
}

TEST(ProcessMaps, PermissionsAsProtections) {
    const std::pair<const char*, std::uint32_t> kCases[] = {
        {"r--p", PAGE_READONLY},          {"rw-p", PAGE_READWRITE}, {"r-xp", PAGE_EXECUTE_READ},
        {"rwxp", PAGE_EXECUTE_READWRITE}, {"--xp", PAGE_EXECUTE},   {"-w-p", PAGE_READWRITE},
        {"---p", PAGE_NOACCESS},          {"r--s", PAGE_READONLY},
    };
    for (const auto& [permissions, protection] : kCases) {
        EXPECT_EQ(protectionOfPermissions(permissions), protection) << permissions;
    }
    // Under an emulator, which maps the game's code readable only: what may be read may be code.
    const std::pair<const char*, std::uint32_t> kEmulated[] = {
        {"r--p", PAGE_EXECUTE_READ}, {"rw-p", PAGE_EXECUTE_READWRITE}, {"r-xp", PAGE_EXECUTE_READ},
        {"---p", PAGE_NOACCESS},     {"-w-p", PAGE_READWRITE},         {"--xp", PAGE_EXECUTE},
    };
    for (const auto& [permissions, protection] : kEmulated) {
        EXPECT_EQ(protectionOfPermissions(permissions, Execute::KeptByEmulator), protection) << permissions;
    }
}

// /proc/PID/mem as it answers: every byte of any mapping, whatever its permissions.
int gReads = 0;
long anyPage(HostAddress, unsigned char* out, std::uint32_t size) {
    ++gReads;
    std::fill(out, out + size, 0x5A);
    return size;
}

// Every read is asked about in the maps first: one that runs from a readable
// page into one without permissions is refused, and /proc/PID/mem not read.
TEST(ProcessMaps, AReadIntoAPageWithoutPermissionsIsRefused) {
    const std::vector<Mapping> mappings = parseMaps(kMaps);
    const GameSource source = {[&mappings](HostAddress a) { return mappedRegion(mappings, a); },
                               [](HostAddress, unsigned char*, std::uint32_t) { return false; }};
    openGameView(source, {});
    struct ReadCase {
        HostAddress address;
        std::uint32_t size;
        bool read;
    };
    const ReadCase kReads[] = {
        {0x498000, 0x1000, true},    // the last byte in
        {0x498000, 0x1001, false},   // the first byte out
        {0x498FFC, 8, false},
        {0x400000, 0x98000, true},   // across three readable regions
        {0x49AFFC, 8, false},        // into a gap
        {0x4A0000, 4, false},        // run-only
        {0x3FFFFF, 2, false},        // from nothing into the image
    };
    for (const ReadCase& c : kReads) {
        std::vector<unsigned char> bytes(c.size);
        std::string why;
        gReads = 0;
        EXPECT_EQ(readWhereReadable(c.address, bytes.data(), c.size, anyPage, &why), c.read) << std::hex << c.address;
        EXPECT_EQ(gReads, c.read ? 1 : 0) << std::hex << c.address;
        EXPECT_EQ(why, c.read ? "" : "part of the game's memory could not be read");
    }
    closeGameView();
}

// A game that ends while it is read: /proc/PID/mem then gives nothing, or ESRCH.
TEST(ProcessMaps, AGameThatEndsDuringTheCheckHasEnded) {
    const std::vector<Mapping> mappings = parseMaps(kMaps);
    const GameSource source = {[&mappings](HostAddress a) { return mappedRegion(mappings, a); },
                               [](HostAddress, unsigned char*, std::uint32_t) { return false; }};
    openGameView(source, {});
    const MemoryReader kEnded[] = {
        [](HostAddress, unsigned char*, std::uint32_t) -> long { return 0; },
        [](HostAddress, unsigned char*, std::uint32_t) -> long { errno = ESRCH; return -1; },
    };
    for (const MemoryReader read : kEnded) {
        unsigned char bytes[4];
        std::string why;
        EXPECT_FALSE(readWhereReadable(0x400000, bytes, 4, read, &why));
        EXPECT_EQ(why, "it has ended");
    }
    // Not a whole read of a game still there: a part it could not read.
    std::string why;
    unsigned char bytes[4];
    EXPECT_FALSE(readWhereReadable(0x400000, bytes, 4, [](HostAddress, unsigned char*, std::uint32_t) -> long {
        errno = EIO;
        return 2;
    }, &why));
    EXPECT_EQ(why, "part of the game's memory could not be read");
    closeGameView();
}

// One file mapped as a module and as data in one process (a mod tool that
// loaded the plug-in and also reads it): loaded, whichever the kernel lists last.
TEST(ProcessMaps, AModuleMappedAsDataTooIsStillLoaded) {
    const std::string module = "10000000-10001000 r--p 00000000 fe:00 12 /games/menupatch.dll\n";
    const std::string data = "50000000-50001000 r--s 00000000 fe:00 12 /games/menupatch.dll\n";
    for (const std::string& maps : {module + data, data + module}) {
        SCOPED_TRACE(maps);
        const std::vector<MappedFile> files = mappedFiles(maps);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(files[0].image);
        EXPECT_EQ(files[0].first, 0x10000000u);
        EXPECT_TRUE(mapsHoldModuleNamed(maps, "menupatch.dll"));
    }
    EXPECT_FALSE(mapsHoldModuleNamed(data + data, "menupatch.dll"));
}

// Which file a Wine process runs from which folder, as players lay their games
// out: the process's own view (its root, as /proc/PID/root leads there) is
// a folder of the test's, its maps name what it sees. Each dragged file is
// answered by the process only where it runs that very file from that file's
// folder; what the maps name is never looked up in the checker's own view.
TEST(ProcessRunsTheFile, FromItsFolderAsItsOwnViewShowsIt) {
    namespace fs = std::filesystem;
    TempFolder temp;
    const auto file = [](const std::string& path, const char* content) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << content;
        return path;
    };
    const std::string t = temp.path;
    // A native install, and a sandbox (Flatpak's --persist=.) whose home holds
    // its own copy at the very path the native one has outside.
    const std::string native = file(t + "/home/p/Games/game.exe", "native");
    const std::string sandboxRoot = t + "/sandbox";
    const std::string sandboxCopy = file(sandboxRoot + native, "sandbox's copy");
    // Hard-linked installs: vanilla runs, the modded copy shares its file.
    const std::string vanilla = file(t + "/vanilla/game.exe", "game");
    const std::string modded = t + "/modded/game.exe";
    fs::create_directories(t + "/modded");
    fs::create_hard_link(vanilla, modded);
    // A link of another name on the desktop, which the game was started through.
    const std::string desktop = t + "/Desktop/mygame.exe";
    fs::create_directories(t + "/Desktop");
    fs::create_symlink(vanilla, desktop);
    // An overlay's view: the game's folder with a mod manager's layered over
    // it, mounted in the game's own namespace: another file at the same path.
    const std::string overlayRoot = t + "/overlay";
    file(overlayRoot + vanilla, "overlay's view");
    // A root of its own (a chroot): Linux shows its mapped files with the root's place before them.
    const std::string chrootRoot = t + "/srv/root";
    const std::string inChroot = file(chrootRoot + "/tmp/game.exe", "chroot");
    const std::string replaced = file(t + "/replaced/game.exe", "new");
    // A relative link of another name (ln -s ../vanilla/game.exe play.exe), resolved from its own folder.
    const std::string relativeLink = t + "/Desktop/play.exe";
    fs::create_symlink("../vanilla/game.exe", relativeLink);

    struct Case {
        const char* name;
        std::string mapped;       // as the maps show it
        std::string processRoot;  // where /proc/PID/root leads
        std::string root;         // its target
        std::string dragged;
        bool runs;
        std::string startedAs = "";  // the path it was started by; "": unknown
    };
    const Case kCases[] = {
        {"NativeGame", native, "", "/", native, true},
        {"SandboxCopyIsNotTheNativeOne", native, sandboxRoot, "/", native, false},
        {"SandboxCopyDraggedThroughItsRoot", native, sandboxRoot, "/", sandboxCopy, true},
        {"HardLinkInAnotherFolder", vanilla, "", "/", modded, false},
        {"HardLinkItsOwnFolder", vanilla, "", "/", vanilla, true},
        {"StartedThroughALinkOfAnotherName", vanilla, "", "/", desktop, true},
        {"OverlayViewIsNotTheGamesFile", vanilla, overlayRoot, "/", vanilla, false},
        {"RootOfItsOwn", chrootRoot + "/tmp/game.exe", chrootRoot, chrootRoot, inChroot, true},
        {"ReplacedSinceItWasMapped", replaced + " (deleted)", "", "/", replaced, false},
        // A process of another name (started through a link), whose file the dragged one has since replaced.
        {"AnotherNameItsFileReplacedByTheDraggedOne", replaced + " (deleted)", "", "/", replaced, false,
         t + "/Desktop/other.exe"},
        {"StartedThroughARelativeLinkOfAnotherName", vanilla, "", "/", relativeLink, true},
        {"StartedThroughARelativeLink_TheLink", vanilla, "", "/", relativeLink, true, relativeLink},
        {"AnotherFile", native, "", "/", vanilla, false},
        {"NoSuchFile", native, "", "/", t + "/none/game.exe", false},
        // Started through the desktop's link: Wine looks in the desktop for its
        // DLLs, so the link is its file, and the file it leads to is not.
        {"StartedThroughALink_TheLink", vanilla, "", "/", desktop, true, desktop},
        {"StartedThroughALink_WhereItLeads", vanilla, "", "/", vanilla, false, desktop},
        {"StartedFromItsFolder_ALinkElsewhere", vanilla, "", "/", desktop, false, vanilla},
        {"StartedFromItsFolder", vanilla, "", "/", vanilla, true, vanilla},
        // A path that leads elsewhere says nothing of where it runs from.
        {"StartedAsAnotherFile", vanilla, "", "/", vanilla, true, native},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string maps = "00400000-00401000 r--p 00000000 fe:00 7 " + c.mapped + "\n";
        EXPECT_EQ(runsFromItsFolder(mappedFiles(maps), c.processRoot, c.root, c.dragged, c.startedAs), c.runs);
    }
}

struct RefusalCase {
    const char* name;
    int error;
    bool anotherUser;
    bool root;
    const char* scope;
    const char* words;
};

TEST(ProcessRefusals, TheCauseOfTheReadThatFailed) {
    const RefusalCase kCases[] = {
        {"AnotherUsers", EACCES, true, false, "1", "another user's process: run menupatch-check as that user"},
        {"AnotherUsers_Root", EACCES, true, true, "1", "its memory cannot be read (Permission denied)"},
        {"Yama_NotRoot", EPERM, false, false, "1", "kernel.yama.ptrace_scope is 1): run menupatch-check with sudo"},
        {"Yama2_NotRoot", EPERM, false, false, "2", "kernel.yama.ptrace_scope is 2)"},
        {"Yama_Root", EPERM, false, true, "1", "its memory cannot be read (Operation not permitted)"},
        {"Yama3_EvenRoot", EPERM, false, true, "3", "kernel.yama.ptrace_scope is 3, which only a restart lifts"},
        {"NoYama", EPERM, false, false, "", "its memory cannot be read (Operation not permitted)"},
        {"YamaOff", EIO, false, false, "0", "its memory cannot be read (Input/output error)"},
        // Ended between the list and the read: its /proc folder gone, or its memory no more.
        {"EndedFolderGone", ENOENT, false, false, "1", "no process with that id is running"},
        {"EndedMemoryGone", ESRCH, true, false, "3", "no process with that id is running"},
    };
    for (const RefusalCase& c : kCases) {
        const std::string words = memoryRefusal(c.error, c.anotherUser, c.root, c.scope);
        EXPECT_NE(words.find(c.words), std::string::npos) << c.name << ": " << words;
    }
}

struct ProgramCase {
    const char* name;
    std::vector<std::string> arguments;  // each ended by NUL, as the kernel writes them
    const char* executable;
    const char* program;
    const char* startedAs;  // the path it was started by, its working folder /home/p/Desktop; "": unknown
};

// Native Wine and Proton rewrite the command line to the program's Windows
// path; under an emulator the emulator's own stays, the program after Wine's loader.
const ProgramCase kProgramCases[] = {
    {"Wine", {"C:\\Games\\Korvan\\Game.exe", "-windowed"}, "wine", "Game.exe", ""},
    {"Proton", {"Z:\\home\\deck\\Game.exe"}, "wine64-preloader", "Game.exe", "/home/deck/Game.exe"},
    {"ForwardSlashes", {"C:/Games/Game.exe"}, "wine-preloader", "Game.exe", ""},
    {"Qemu", {"/usr/bin/qemu-i386", "/usr/lib/wine/wine", "C:\\Games\\Game.exe", "-x"}, "qemu-i386", "Game.exe", ""},
    {"EmulatorWithOptions", {"FEXInterpreter", "-v", "/opt/wine/bin/wine64", "C:\\G\\Game.exe"}, "FEXInterpreter",
     "Game.exe", ""},
    // An argument of the game's that names a file called wine...
    {"GameArgumentNamedWine", {"C:\\Game.exe", "/tmp/wine.log", "x"}, "wine", "Game.exe", ""},
    // ...and an emulator whose command line names no Wine loader: its first argument.
    {"EmulatorWithoutWine", {"/usr/bin/qemu-i386", "/bin/true"}, "qemu-i386", "qemu-i386", "/usr/bin/qemu-i386"},
    {"Empty", {}, "wine", "", ""},
    // Started by a Unix path (wine ./mygame.exe): relative to its working
    // folder, .. and . taken as text as Wine takes them; a bare name there too.
    {"LinkOnTheDesktop", {"./mygame.exe", "-x"}, "wine", "mygame.exe", "/home/p/Desktop/mygame.exe"},
    {"BareName", {"game.exe"}, "wine64-preloader", "game.exe", "/home/p/Desktop/game.exe"},
    {"UpAndOver", {"../Games/./a/game.exe"}, "wine", "game.exe", "/home/p/Games/a/game.exe"},
    {"UnixAbsolute", {"/games/a/game.exe"}, "wine", "game.exe", "/games/a/game.exe"},
    {"QemuRelative", {"/usr/bin/qemu-i386", "/usr/lib/wine/wine", "./g.exe"}, "qemu-i386", "g.exe",
     "/home/p/Desktop/g.exe"},
};

std::string commandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) line += argument + '\0';
    return line;
}

class WindowsProgram : public testing::TestWithParam<ProgramCase> {};

TEST_P(WindowsProgram, FromTheCommandLine) {
    const ProgramCase& c = GetParam();
    EXPECT_EQ(windowsProgramOf(commandLine(c.arguments), c.executable), c.program);
    EXPECT_EQ(startedAsPath(commandLine(c.arguments), c.executable, "/home/p/Desktop"), c.startedAs);
}

INSTANTIATE_TEST_SUITE_P(Processes, WindowsProgram, testing::ValuesIn(kProgramCases),
                         [](const auto& info) { return std::string(info.param.name); });

// When a process started, from its stat line: the name in parentheses may
// hold spaces and parentheses of its own.
TEST(ProcessStart, TicksAfterBootFromItsStatLine) {
    const std::string fields = " S 1 20 20 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 123456 1000 10";
    const std::pair<std::string, std::uint64_t> kCases[] = {
        {"20 (game.exe)" + fields, 123456},
        {"20 (wine (a) b)" + fields, 123456},
        {"20 (x) S 1 2", 0},
        {"no name here", 0},
        {"", 0},
    };
    for (const auto& [line, ticks] : kCases) EXPECT_EQ(processStartTicks(line), ticks) << line;
}

// A running game's file written shortly after the game started (within the
// start time's margin: the start is known to a tick, the write to the file
// system's step) is not written since; one written well after is.
TEST(ProcessStart, AFileWrittenSinceItStartedByMoreThanTheMargin) {
    // Started 250 ticks (2.5 s at 100 a second) after a boot 1000 s before the wall clock's 5000.
    const double started = startedOnTheWallClock(250, 100, 5000.0, 1000.0);
    EXPECT_DOUBLE_EQ(started, 4002.5);
    EXPECT_DOUBLE_EQ(startedOnTheWallClock(250, 0, 5000.0, 1000.0), 4002.5);  // no tick rate: Linux's 100
    const std::pair<double, bool> kWrites[] = {
        {started - 3600.0, false},  // before it started
        {started, false},
        {started + 0.4, false},  // within the margin: the same moment, as far as can be told
        {started + kStartMarginSeconds, false},
        {started + kStartMarginSeconds + 0.01, true},
        {started + 120.0, true},  // well after: an update, a patch
    };
    for (const auto& [written, since] : kWrites) EXPECT_EQ(writtenSinceStart(written, started), since) << written - started;
}

}  // namespace
