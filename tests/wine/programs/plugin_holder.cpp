// A program that is not the game but holds the plug-in, as a mod manager or a
// version reader does, then waits:
//
//   plugin_holder.exe module DLL   LoadLibraryW: loaded as a module, its entry point run
//   plugin_holder.exe data DLL     LoadLibraryExW(LOAD_LIBRARY_AS_DATAFILE): mapped as data only
//
// Prints "ready=yes" once it holds it.

#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: plugin_holder.exe module|data DLL\n", stderr);
        return 2;
    }
    const bool asData = std::wstring(argv[1]) == L"data";
    const HMODULE held = asData ? LoadLibraryExW(argv[2], nullptr, LOAD_LIBRARY_AS_DATAFILE) : LoadLibraryW(argv[2]);
    if (held == nullptr) {
        std::fprintf(stderr, "could not load it: %lu\n", GetLastError());
        return 1;
    }
    std::printf("pid=%lu\nready=yes\n", GetCurrentProcessId());
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
