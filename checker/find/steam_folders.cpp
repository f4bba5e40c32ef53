/*
 * Builds the candidate Steam folders on Windows, turning the slashes Steam writes into
 * backslashes.
 */
#include "checker/find/steam_folders.h"

#include <algorithm>

std::string windowsFolderName(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::vector<std::string> windowsSteamFolders(const std::string& steamPath, const std::string& programFilesX86,
                                             const std::string& programFiles) {
    std::vector<std::string> folders;
    if (!steamPath.empty()) folders.push_back(windowsFolderName(steamPath));
    // Only one default is offered: Program Files (x86) when set, else Program Files.
    const std::string programs = !programFilesX86.empty() ? programFilesX86 : programFiles;
    if (!programs.empty()) folders.push_back(programs + "\\Steam");
    return folders;
}
