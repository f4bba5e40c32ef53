#include "checker/read/launcher_games.h"

// Lutris, Bottles and Heroic are Linux's launchers: their files are not on
// Windows, and the Linux checker follows their entries.

const char* launcherName(Launcher launcher) {
    return launcher == Launcher::Lutris    ? "Lutris"
           : launcher == Launcher::Bottles ? "Bottles"
           : launcher == Launcher::Heroic  ? "Heroic"
                                           : "its launcher";
}

LauncherFind launcherGame(const LauncherGame&, const std::string&) {
    LauncherFind find;
    find.why = "its files are on Linux, where menupatch-check for Linux follows them";
    return find;
}
