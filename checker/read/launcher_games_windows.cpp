#include "checker/read/launcher_games.h"

// Lutris, Bottles and Heroic are Linux's launchers: their files are not on
// Windows, and the Linux checker follows their entries.

LauncherFind launcherGame(const LauncherGame&, const std::string&) {
    LauncherFind find;
    find.why = "its files are on Linux, where menupatch-check for Linux follows them";
    return find;
}
