#pragma once

// What the player names, read whole: the game's executable or its shortcut,
// with the reason in words where it cannot be.

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// The whole file, or false with the reason (a folder, a device, too large to
// be the game's executable, or what the system said).
bool readWholeFile(const std::string& path, std::vector<unsigned char>* bytes, std::string* why);

// Why a file or folder cannot be had, from what the system said, in words.
// Compared as conditions: Windows' own error codes map onto them too.
std::string fileProblem(const std::error_code& error, const char* missing);

// What a file that is not one is, in words; empty for a file, a folder or nothing.
// Such a file may keep a reader waiting for ever (a named pipe) or never end (a device).
std::string notAFile(const std::filesystem::file_status& status);
