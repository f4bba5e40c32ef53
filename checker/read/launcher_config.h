#pragma once

// Other launchers' own files, which name the executable their desktop entries
// start: Lutris's game config (YAML: game: exe:, prefix:, working_dir:),
// Bottles' bottle.yml (its External_Programs, each with a name and a path),
// Heroic's lists of installed games (JSON: Legendary's, keyed by appName, with
// install_path and executable; GOG's "installed" list, whose game's goggame-ID.info
// names its primary play task; sideloaded games with install.executable).
// Each reader takes the file's text and stays inside it whatever it holds;
// false with why, in a player's words, where it does not name the game.

#include <string>

struct LutrisConfig {
    std::string exe;         // as the config names it: absolute, or relative to the game's folder
    std::string prefix;      // the Wine prefix; empty: not said
    std::string workingDir;  // empty: not said
};
bool readLutrisConfig(const std::string& yaml, LutrisConfig* config, std::string* why);

// The path of the program of that name (or of that executable's name) in a bottle.
bool readBottlesProgram(const std::string& yaml, const std::string& program, std::string* path, std::string* why);

struct HeroicGame {
    std::string installPath;  // the game's folder
    std::string executable;   // absolute, or relative to installPath; empty: not said
};
// Legendary's installed.json (an object keyed by appName).
bool readLegendaryInstalled(const std::string& json, const std::string& appName, HeroicGame* game, std::string* why);
// GOG's installed.json ({"installed": [{"appName", "install_path"}]}).
bool readGogInstalled(const std::string& json, const std::string& appName, HeroicGame* game, std::string* why);
// A GOG game's goggame-ID.info: the path of its primary play task.
bool readGogPlayTask(const std::string& json, std::string* path, std::string* why);
// Sideloaded games' library.json ({"games": [{"app_name", "install": {"executable"}}]}).
bool readSideloadedGame(const std::string& json, const std::string& appName, HeroicGame* game, std::string* why);
