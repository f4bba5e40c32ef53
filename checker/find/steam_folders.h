#pragma once

// Where Steam is installed on Windows: the folder its registry key names
// (HKCU\Software\Valve\Steam, SteamPath), then its default folder under
// Program Files (x86), else Program Files. Steam writes its folders, in the
// registry and in its library list, with forward slashes: they are named here
// as Windows names them, with backslashes.

#include <string>
#include <vector>

// A folder Steam wrote, as Windows names it.
std::string windowsFolderName(std::string path);

// `steamPath`: the key's value, empty where there is none; the two Program
// Files folders as the environment names them, empty where not set.
std::vector<std::string> windowsSteamFolders(const std::string& steamPath, const std::string& programFilesX86,
                                             const std::string& programFiles);
