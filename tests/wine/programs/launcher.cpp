// Starts a game as launchers do, then waits for it:
//
//   launcher.exe unquoted GAME   CreateProcessW(GAME, "GAME -windowed"): the path
//                                unquoted, spaces and all, as the command line
//   launcher.exe arguments GAME  CreateProcessW(GAME, "-windowed"): the arguments alone
//   launcher.exe suspended GAME  as "unquoted", but CREATE_SUSPENDED, never resumed
//                                (a launcher or a DRM stub that holds the game back)
//
// Prints "ready=yes" once the game's process is there.

#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: launcher.exe unquoted|arguments|suspended GAME\n", stderr);
        return 2;
    }
    const std::wstring mode = argv[1];
    const std::wstring game = argv[2];
    std::wstring commandLine = mode == L"arguments" ? L"-windowed" : game + L" -windowed";
    // The folder holds the plug-in and the settings file, as a game's does.
    std::wstring folder = game.substr(0, game.find_last_of(L"\\/"));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const DWORD flags = mode == L"suspended" ? CREATE_SUSPENDED : 0;
    if (!CreateProcessW(game.c_str(), &commandLine[0], nullptr, nullptr, FALSE, flags, nullptr, folder.c_str(),
                        &startup, &process)) {
        std::fprintf(stderr, "CreateProcessW failed: %lu\n", GetLastError());
        return 1;
    }
    std::printf("pid=%lu\nready=yes\n", process.dwProcessId);
    std::fflush(stdout);
    WaitForSingleObject(process.hProcess, INFINITE);
    return 0;
}
