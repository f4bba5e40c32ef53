// menupatch-check: does the plug-in apply to this game, and did it apply?
// The command line comes in as UTF-16, so that any folder name reaches it whole.

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/system/platform.h"
#include "checker/find/virtual_store.h"

namespace {

std::string utf8(const wchar_t* text) {
    const int length = static_cast<int>(std::wcslen(text));
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size : 0, '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &result[0], size, nullptr, nullptr);
    return result;
}

// The checker as a prompt reaches it: its full path, or the bare name that the
// player typed where cmd found it through PATH.
std::string program(const wchar_t* argv0) {
    // A path may be longer than MAX_PATH; 32767 units is the most Windows has.
    std::wstring path(32768, L'\0');
    const DWORD size = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    path.resize(size < path.size() ? size : 0);
    std::wstring current(32768, L'\0');
    current.resize(GetCurrentDirectoryW(static_cast<DWORD>(current.size()), &current[0]));
    return programAsTyped(argv0 != nullptr ? utf8(argv0) : "", utf8(path.c_str()), utf8(current.c_str()));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(utf8(argv[i]));
    std::string out;
    std::string err;
    const int status = runChecker(args, systemVirtualStore(), systemProcesses(), &out, &err, Speech::Windows,
                                  program(argc > 0 ? argv[0] : nullptr));
    writeOut(out);
    writeErr(err);
    holdOwnConsoleWindow();
    return status;
}
