// Where Windows' Steam is: the folder its registry key names, as Windows
// names it (Steam writes it with forward slashes), then its default folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/find/steam_folders.h"

namespace {

TEST(WindowsSteamFolders, TheRegistrysFolderFirstThenTheDefault) {
    struct Case {
        std::string steamPath;
        std::string programFilesX86;
        std::string programFiles;
        std::vector<std::string> folders;
    };
    const Case kCases[] = {
        {"c:/program files (x86)/steam", "C:\\Program Files (x86)", "C:\\Program Files",
         {"c:\\program files (x86)\\steam", "C:\\Program Files (x86)\\Steam"}},
        {"D:/Games/Steam", "C:\\Program Files (x86)", "C:\\Program Files", {"D:\\Games\\Steam", "C:\\Program Files (x86)\\Steam"}},
        // No key: the default only; a 32-bit Windows has no Program Files (x86).
        {"", "C:\\Program Files (x86)", "C:\\Program Files", {"C:\\Program Files (x86)\\Steam"}},
        {"", "", "C:\\Program Files", {"C:\\Program Files\\Steam"}},
        {"E:\\Steam", "", "", {"E:\\Steam"}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(windowsSteamFolders(c.steamPath, c.programFilesX86, c.programFiles), c.folders) << c.steamPath;
    }
    EXPECT_EQ(windowsFolderName("D:/SteamLibrary/steamapps/common/Space Game"), "D:\\SteamLibrary\\steamapps\\common\\Space Game");
}

}  // namespace
