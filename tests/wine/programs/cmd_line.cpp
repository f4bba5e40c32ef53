// Runs a command line as a player's paste into a command prompt runs it:
//
//   cmd_line.exe FILE   the UTF-8 line in FILE, by cmd.exe /s /c "LINE", from the
//                       root of drive C:
//
// (/s /c with the line in one more pair of quotes is how cmd takes a whole
// line as typed: it drops those two quotes and parses the rest as a prompt
// would.) Its output is the command's; its exit status the command's.

#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: cmd_line.exe FILE\n", stderr);
        return 2;
    }
    FILE* file = _wfopen(argv[1], L"rb");
    if (file == nullptr) {
        std::fputs("cmd_line.exe: the file cannot be opened\n", stderr);
        return 2;
    }
    std::string line;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) line.append(buffer, n);
    std::fclose(file);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const int size = MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    std::wstring wide(size > 0 ? size : 0, L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), &wide[0], size);
    std::wstring command = L"cmd.exe /s /c \"" + wide + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, L"C:\\", &startup, &process)) {
        std::fprintf(stderr, "CreateProcessW failed: %lu\n", GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
