// menupatch-check on Linux: the same checks, of a game's file or of the game
// running under Wine or Proton.

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "checker/checker.h"
#include "checker/system/platform.h"
#include "checker/find/paths.h"
#include "checker/find/virtual_store.h"

// The checker as the player's shell reaches it: the path it was started by,
// made absolute (a link keeps its own name), or its bare name found through PATH.
std::string program(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code error;
    const std::string typed = argv0 != nullptr ? argv0 : "";
    const fs::path started = typed.find('/') != std::string::npos ? systemAbsolute(typed)
                                                                   : fs::read_symlink("/proc/self/exe", error);
    return programAsTyped(typed, started.string(), fs::current_path(error).string());
}

int main(int argc, char** argv) {
    std::string out;
    std::string err;
    const int status =
        runChecker(std::vector<std::string>(argv + 1, argv + argc), systemVirtualStore(), systemProcesses(), &out, &err,
                   Speech::Linux, program(argc > 0 ? argv[0] : nullptr));
    writeOut(out);
    writeErr(err);
    return status;
}
