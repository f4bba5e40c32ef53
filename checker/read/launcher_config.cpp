/*
 * Reads the files of Lutris, Bottles and Heroic that name a game's executable: YAML through
 * yaml-cpp, JSON through nlohmann::json. Each public reader parses the whole text first, then
 * walks down it with child and scalar for YAML or text for JSON. These helpers return an empty
 * node or string where a key is missing or of the wrong kind, so a file of any shape gives either
 * the fields or false with why, never an exception out of here.
 */
#include "checker/read/launcher_config.h"

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

namespace {

using Json = nlohmann::json;

// yaml-cpp tells a file it cannot read by an exception: caught here, at the one
// place the checker calls it, and said as why.
bool parseYaml(const std::string& text, YAML::Node* node, std::string* why) {
    try {
        *node = YAML::Load(text);
        return true;
    } catch (const YAML::Exception& error) {
        *why = "not YAML that can be read (" + std::string(error.what()) + ")";
        return false;
    }
}

// A scalar's text; empty where the node is none or not a scalar.
std::string scalar(const YAML::Node& node) {
    try {
        return node && node.IsScalar() ? node.as<std::string>() : std::string();
    } catch (const YAML::Exception&) {
        return {};
    }
}

// node[key] on a const map that lacks the key gives a node that tests false, so chains such as
// child(child(root, "game"), "exe") end in an empty string at the first missing level.
YAML::Node child(const YAML::Node& node, const char* key) {
    try {
        return node && node.IsMap() ? node[key] : YAML::Node();
    } catch (const YAML::Exception&) {
        return {};
    }
}

bool parseJson(const std::string& text, Json* json, std::string* why) {
    *json = Json::parse(text, nullptr, false);
    if (json->is_discarded()) {
        *why = "not JSON that can be read";
        return false;
    }
    return true;
}

// Empty where the value is not an object, lacks the key, or holds a number, bool or other
// non-string under it.
std::string text(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

bool readLutrisConfig(const std::string& yaml, LutrisConfig* config, std::string* why) {
    YAML::Node root;
    if (!parseYaml(yaml, &root, why)) return false;
    const YAML::Node game = child(root, "game");
    // All three fields are set before exe is checked, so on false the config still holds whatever
    // prefix and working_dir the file gave.
    config->exe = scalar(child(game, "exe"));
    config->prefix = scalar(child(game, "prefix"));
    config->workingDir = scalar(child(game, "working_dir"));
    if (config->exe.empty()) {
        *why = "the game's config names no executable (game: exe:)";
        return false;
    }
    return true;
}

bool readBottlesProgram(const std::string& yaml, const std::string& program, std::string* path, std::string* why) {
    YAML::Node root;
    if (!parseYaml(yaml, &root, why)) return false;
    const YAML::Node programs = child(root, "External_Programs");
    if (programs && programs.IsMap()) {
        for (const auto& entry : programs) {
            const YAML::Node& one = entry.second;
            // An entry matches if either its name or its executable equals program; a match with
            // an empty path does not end the search, and a later match may still supply one.
            if (scalar(child(one, "name")) != program && scalar(child(one, "executable")) != program) continue;
            *path = scalar(child(one, "path"));
            if (!path->empty()) return true;
        }
    }
    *why = "the bottle lists no program named " + program;
    return false;
}

bool readLegendaryInstalled(const std::string& json, const std::string& appName, HeroicGame* game, std::string* why) {
    Json root;
    if (!parseJson(json, &root, why)) return false;
    const auto found = root.is_object() ? root.find(appName) : root.end();
    if (found == root.end() || !found->is_object()) {
        *why = "Heroic's list of installed Epic games does not name " + appName;
        return false;
    }
    // The executable may be empty and the result still true; only a missing install_path fails.
    game->installPath = text(*found, "install_path");
    game->executable = text(*found, "executable");
    if (game->installPath.empty()) {
        *why = "Heroic's list names " + appName + " with no folder";
        return false;
    }
    return true;
}

bool readGogInstalled(const std::string& json, const std::string& appName, HeroicGame* game, std::string* why) {
    Json root;
    if (!parseJson(json, &root, why)) return false;
    const auto list = root.is_object() ? root.find("installed") : root.end();
    if (list != root.end() && list->is_array()) {
        for (const Json& entry : *list) {
            if (text(entry, "appName") != appName) continue;
            // Only installPath is set here; game->executable is left as the caller had it.
            game->installPath = text(entry, "install_path");
            if (!game->installPath.empty()) return true;
        }
    }
    *why = "Heroic's list of installed GOG games does not name " + appName;
    return false;
}

bool readGogPlayTask(const std::string& json, std::string* path, std::string* why) {
    Json root;
    if (!parseJson(json, &root, why)) return false;
    const auto tasks = root.is_object() ? root.find("playTasks") : root.end();
    if (tasks != root.end() && tasks->is_array()) {
        for (const Json& task : *tasks) {
            const auto primary = task.is_object() ? task.find("isPrimary") : task.end();
            // Only a task whose isPrimary is the JSON boolean true counts; "true" as a string or 1
            // is passed over.
            if (primary == task.end() || !primary->is_boolean() || !primary->get<bool>()) continue;
            *path = text(task, "path");
            if (!path->empty()) return true;
        }
    }
    *why = "the game's own file names no primary play task";
    return false;
}

bool readSideloadedGame(const std::string& json, const std::string& appName, HeroicGame* game, std::string* why) {
    Json root;
    if (!parseJson(json, &root, why)) return false;
    const auto list = root.is_object() ? root.find("games") : root.end();
    if (list != root.end() && list->is_array()) {
        for (const Json& entry : *list) {
            if (text(entry, "app_name") != appName) continue;
            const auto install = entry.find("install");
            // An entry without install gives an empty executable and the search goes on;
            // folder_name becomes installPath even where it is empty.
            game->executable = install != entry.end() ? text(*install, "executable") : "";
            game->installPath = text(entry, "folder_name");
            if (!game->executable.empty()) return true;
        }
    }
    *why = "Heroic's list of added games does not name " + appName;
    return false;
}
