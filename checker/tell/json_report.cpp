/*
 * Turns the checker's results into its machine-readable answers, each an ordered JSON object
 * written as one line of text. Every public function gathers the fields of its own way in and
 * passes them through answer(), which puts "verdict", "executable" and, where it is given,
 * "executables" first, and then through written(). The small key functions turn the checker's
 * enums into fixed words, and orNull and textOrNull write null where a value is not known.
 * fileJson is the largest: where the file hides what the plug-in reads, it writes its dry-run
 * fields as null and takes its verdict from the running games.
 */
#include "checker/tell/json_report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "checker/tell/file_report.h"
#include "checker/tell/words.h"
#include "text/text.h"

namespace {

// Keys in the order a reader of docs/checker.md finds them.
using Json = nlohmann::ordered_json;

// Maps each HostCheck to its key word; the empty string after the switch is returned only for a
// value outside the listed enumerators.
const char* checkKey(HostCheck check) {
    switch (check) {
        case HostCheck::Fit: return "fit";
        case HostCheck::PageSlot: return "page_slot";
        case HostCheck::FlagSourceSlot: return "flag_source_slot";
        case HostCheck::FlagOperand: return "flag_operand";
        case HostCheck::MenuRows: return "menu_rows";
        case HostCheck::FlagByte: return "flag_byte";
        case HostCheck::EnterSettingsDirRoutine: return "enter_settings_dir_routine";
        case HostCheck::SetDirRoutine: return "set_dir_routine";
    }
    return "";
}

// Both Applied::No and any unlisted value reach the "no" after the switch.
const char* appliedWord(Applied applied) {
    switch (applied) {
        case Applied::Yes: return "yes";
        case Applied::Partly: return "partly";
        case Applied::No: break;
    }
    return "no";
}

// Each ValueRead has its own key; a value outside the listed ones gives the empty string.
const char* valueKey(ValueRead what) {
    switch (what) {
        case ValueRead::SignatureProbe: return "signature_probe";
        case ValueRead::PageSlot: return "page_slot";
        case ValueRead::FlagSourceSlot: return "flag_source_slot";
        case ValueRead::FlagOperand: return "flag_operand";
    }
    return "";
}

// Each Held state has its own key; a value outside the listed ones gives the empty string.
const char* heldKey(Held held) {
    switch (held) {
        case Held::InFile: return "in_file";
        case Held::NoRawData: return "no_raw_data";
        case Held::PastRawData: return "past_raw_data";
        case Held::PastEndOfFile: return "past_end_of_file";
        case Held::NotMapped: return "not_mapped";
    }
    return "";
}

// Folder breaks out to the default "folder", so an unlisted value is also written as the folder.
const char* settingsSourceKey(SettingsSource source) {
    switch (source) {
        case SettingsSource::Folder: break;
        case SettingsSource::VirtualStore: return "virtual_store";
        case SettingsSource::NotVirtualised: return "folder_not_virtualised";
    }
    return "folder";
}

// A value, or null where it is not known.
template <typename T>
Json orNull(bool known, const T& value) {
    // The ternary builds Json(value) only when known, but the caller's argument expression is
    // still evaluated either way.
    return known ? Json(value) : Json(nullptr);
}

// An empty string counts as unknown, so an empty path or name goes out as null, never as "".
Json textOrNull(const std::string& text) { return orNull(!text.empty(), text); }

// A measure to a fixed number of decimals, as a number.
Json rounded(double value, int decimals) {
    // For 12.3456 with 2 decimals: scale is 100, std::round(1234.56) is 1235, divided by 100 gives
    // 12.35; the result is still a double, so the JSON holds the nearest binary value.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Names of files and processes go out as they are where they are UTF-8; any
// byte that is not (a Linux file name may hold any) becomes U+FFFD.
std::string written(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

Json codeJson(const CodeMeasure& code) {
    // Only the odd percentage is rounded, to 2 decimals; the filler count and window go out as
    // they are.
    return {{"odd_percent", rounded(code.oddPercent(), 2)}, {"filler_bytes", code.filler}, {"code_window", code.window}};
}

// `head`'s keys, then `tail`'s, in their order.
Json followedBy(Json head, const Json& tail) {
    // On an ordered_json, assigning to a key the head already has replaces its value in place, so
    // a shared key keeps its head position; new keys are appended in tail's order.
    for (const auto& [key, value] : tail.items()) head[key] = value;
    return head;
}

// The file a process runs, however it is named: its path, and whether that
// leads there only through its own root, or names a file replaced since.
Json fileFields(const std::string& path, bool throughItsRoot, bool replaced) {
    // The path is null where empty; the two flags are always written.
    return {{"path", textOrNull(path)}, {"path_through_its_root", throughItsRoot}, {"path_replaced", replaced}};
}

// A running game's process and the file it runs.
Json whoAndWhat(const RunningGame& game) {
    // Identity first (pid, process name), then the three file fields, so every process entry
    // starts the same way.
    return followedBy({{"pid", game.pid}, {"process", game.name}},
                      fileFields(game.path, game.pathThroughItsRoot, game.pathReplaced));
}

Json processFields(const RunningGame& game) {
    const ProcessCheck& check = game.check;
    // The page base and flag address are written only where the slots check fit; otherwise both
    // are null.
    const bool slots = check.slots == HostCheck::Fit;
    // Build is named where a signature chose it or the layout fits; applied is null while the game
    // is still starting; the code fields appear only where codeAt is nonzero; operand only where
    // read; rows as hex only where any were read.
    return followedBy(whoAndWhat(game), {
            {"build", check.signature || check.layout == HostCheck::Fit ? Json(buildName(*check.build)) : Json(nullptr)},
            {"signature", check.signature},
            {"applied", stillStarting(game) ? Json(nullptr) : Json(appliedWord(check.applied))},
            {"check", checkKey(check.layout)},
            {"still_starting", stillStarting(game)},
            {"code_not_there_at", orNull(check.codeAt != 0, check.codeAt)},
            {"code", check.codeAt != 0 ? codeJson(check.code) : Json(nullptr)},
            {"page_base", orNull(slots, check.pageBase)},
            {"flag_address", orNull(slots, check.flagAddress)},
            {"operand", orNull(check.operandRead, check.operand)},
            {"rows", orNull(!check.rows.empty(), hexBytes(check.rows))},
            {"rows_in_place", check.rowsInPlace},
            {"plugin_loaded", game.pluginLoaded}});
}

// A running game found by the checker: its running-game result, or where its
// memory could not be read, that.
Json runningGameJson(const RunningGame& game) {
    // Where memory could not be read, none of processFields' results are written: only identity, a
    // null applied and plugin_loaded.
    Json fields = game.problem.empty()
                      ? processFields(game)
                      : followedBy(whoAndWhat(game), {{"applied", nullptr}, {"plugin_loaded", game.pluginLoaded}});
    // Appended last in both shapes, so every entry has a problem key, null where there was none.
    fields["problem"] = textOrNull(game.problem);
    return fields;
}

Json runningGamesArray(const std::vector<RunningGame>& games) {
    Json items = Json::array();
    // One entry per game in the given order; an empty vector gives an empty array, not null.
    for (const RunningGame& game : games) items.push_back(runningGameJson(game));
    return items;
}

// Processes of a file's name that run another file, or one not proven to be it.
Json othersArray(const std::vector<RunningGame>& others) {
    Json items = Json::array();
    for (const RunningGame& other : others) {
        // Each other process carries its identity and file fields plus whether its file changed.
        items.push_back(followedBy(whoAndWhat(other), {{"file_changed", other.fileChanged}}));
    }
    return items;
}

Json refusedArray(const std::vector<RefusedProcess>& refused) {
    Json items = Json::array();
    for (const RefusedProcess& process : refused) {
        // Each refused process gives its pid, name and the reason it was not read.
        items.push_back({{"pid", process.pid}, {"process", process.name}, {"why", process.why}});
    }
    return items;
}

Json besideArray(const FileCheck& check) {
    Json beside = Json::array();
    for (const BesideGame& game : check.beside) {
        // Without a matched build both build and applies are null, so applies is never false here:
        // true or null.
        beside.push_back({{"file", game.path},
                          {"build", game.build != nullptr ? Json(buildName(*game.build)) : Json(nullptr)},
                          {"applies", game.build != nullptr ? Json(true) : Json(nullptr)}});
    }
    return beside;
}

// The verdict of a running game: its changes in place, not, partly; not laid
// out as the game; or not to be told (not read to the end, still starting).
const char* runningVerdict(const RunningGame& game) {
    // Status 2 is checked first, so it overrides both the layout and the applied state; a layout
    // other than Fit then comes before applied.
    if (runningStatus(game) == 2) return "cannot_tell";
    if (game.check.layout != HostCheck::Fit) return "does_not_apply";
    return game.check.applied == Applied::Yes ? "applied" : game.check.applied == Applied::Partly ? "partly_applied"
                                                                                                 : "not_applied";
}

// Of several: the one the exit status gives (runningStatus), the plainest word for it.
const char* runningVerdict(const std::vector<RunningGame>& games) {
    // No games at all is cannot_tell; status 0 gives applied whatever the single verdicts say.
    if (games.empty() || runningStatus(games) == 2) return "cannot_tell";
    if (runningStatus(games) == 0) return "applied";
    // The words are compared as std::string because each verdict is a separate literal, and
    // comparing the char pointers would not be reliable.
    const auto any = [&games](const char* verdict) {
        return std::any_of(games.begin(), games.end(),
                           [verdict](const RunningGame& g) { return std::string(runningVerdict(g)) == verdict; });
    };
    const auto all = [&games](const char* verdict) {
        return std::all_of(games.begin(), games.end(),
                           [verdict](const RunningGame& g) { return std::string(runningVerdict(g)) == verdict; });
    };
    // Only where every game does not apply is that the verdict; a mix, such as one applied and one
    // not_applied, gives partly_applied.
    if (all("does_not_apply")) return "does_not_apply";
    return any("partly_applied") || any("applied") ? "partly_applied" : "not_applied";
}

Json pathsOf(const std::vector<RunningGame>& games) {
    Json paths = Json::array();
    for (const RunningGame& game : games) {
        // Games with no known path are skipped, so the array can be shorter than the list of
        // games.
        if (!game.path.empty()) paths.push_back(game.path);
    }
    return paths;
}

Json pathsOf(const FileCheck& check) {
    Json paths = Json::array();
    // Unlike the running games' list, every beside path goes in, even an empty one.
    for (const BesideGame& game : check.beside) paths.push_back(game.path);
    return paths;
}

// Every answer leads with the same two keys, whatever the way in: its verdict
// (one word of a small set, the same for the same state) and the game's
// executable it speaks of, or null; where it speaks of several, all of them.
Json answer(const char* verdict, const Json& executable, const Json& fields, const Json& executables = nullptr) {
    // An empty array is not null, so passing [] still writes the executables key; only a null
    // leaves it out.
    Json head = {{"verdict", verdict}, {"executable", executable}};
    if (!executables.is_null()) head["executables"] = executables;
    return followedBy(head, fields);
}

// One path of several speaks for the answer where it is the only one.
Json onlyOne(const Json& paths) { return paths.size() == 1 ? paths.front() : Json(nullptr); }

}  // namespace

std::string cannotTellJson(const std::string& target, const std::string& why, const ProcessPaths& processes) {
    // The executable is always null here; the list of executables is written only where processes
    // were given.
    Json fields = {{"check", "cannot_tell"}, {"target", textOrNull(target)}, {"reason", keptWhole(why)}};
    Json executables = nullptr;
    if (!processes.empty()) {
        Json list = Json::array();
        executables = Json::array();
        // Each process becomes a pid with its file fields, and only non-empty paths join
        // executables.
        for (const auto& [pid, path] : processes) {
            list.push_back(followedBy({{"pid", pid}}, fileFields(path.path, path.throughItsRoot, path.replaced)));
            if (!path.path.empty()) executables.push_back(path.path);
        }
        fields["processes"] = list;
    }
    return written(answer("cannot_tell", nullptr, fields, executables));
}

std::string notTheGameJson(const std::string& path, const std::string& why, const FileCheck& check) {
    // The executable named is the dragged file itself, while executables lists the games beside
    // it; applies is always false.
    return written(answer("not_the_game", path,
                          {{"file", path}, {"check", "not_the_game"}, {"applies", false}, {"reason", why},
                           {"beside", besideArray(check)}},
                          pathsOf(check)));
}

std::string pluginFileJson(const std::string& path, const FileCheck& beside) {
    // The executable is named only where exactly one game was found beside the plug-in.
    return written(answer("not_the_game", onlyOne(pathsOf(beside)),
                          {{"file", path}, {"check", "plugin"}, {"applies", false},
                           {"reason", "this is menupatch.dll, the plug-in, not the game"}, {"beside", besideArray(beside)}},
                          pathsOf(beside)));
}

std::string folderJson(const std::string& folder, const FileCheck& check, const SteamShortcut& steam) {
    // A game beside whose file cannot tell makes the verdict cannot_tell and applies null;
    // otherwise the folder applies.
    const bool hidden = hiddenBeside(check);
    return written(answer(hidden ? "cannot_tell" : "applies", onlyOne(pathsOf(check)), {{"file", folder},
                    {"shortcut", textOrNull(steam.path)},
                    {"steam_app", orNull(steam.app != 0, steam.app)},
                    {"other_copies", steam.otherCopies},
                    {"check", "folder"},
                    {"applies", hidden ? Json(nullptr) : Json(true)},
                    {"reason", "a folder, not the game's executable"},
                    {"beside", besideArray(check)}}, pathsOf(check)));
}

std::string steamCopiesJson(const SteamShortcut& steam, const std::vector<SteamCopyCheck>& copies,
                            const std::vector<std::string>& recordedAbsent) {
    // Executables gathers the beside paths of every copy, copy by copy, so one path may appear
    // once for each copy holding it.
    Json list = Json::array();
    Json executables = Json::array();
    for (const SteamCopyCheck& copy : copies) {
        list.push_back({{"folder", copy.copy.folder}, {"recorded", copy.copy.recorded}, {"beside", besideArray(copy.check)}});
        for (const Json& path : pathsOf(copy.check)) executables.push_back(path);
    }
    // Unlike folderJson, steam_app and shortcut are written as they are, with no null for zero or
    // empty.
    return written(answer("cannot_tell", nullptr, {{"shortcut", steam.path},
                    {"steam_app", steam.app},
                    {"check", "steam_copies"},
                    {"applies", nullptr},
                    {"reason", "Steam has the app in several libraries and does not say which copy it starts"},
                    {"copies", list},
                    {"recorded_not_there", recordedAbsent}}, executables));
}

std::string fileJson(const std::string& path, const PeImage& image, const FileCheck& check,
                     const RunningGames& running) {
    // Where the file hides what the plug-in reads, nothing of the dry run stands.
    const bool told = check.hidden.empty();
    // Fit requires told, so a file that hides values is never fit.
    const bool fit = told && check.check == HostCheck::Fit;
    Json changes = Json::array();
    Json calls = Json::array();
    // Where the file hides values, changes and calls stay empty arrays rather than null.
    if (told) {
        for (const WrittenRun& run : check.changes) {
            changes.push_back({{"address", run.address}, {"before", hexBytes(run.before)}, {"after", hexBytes(run.after)}});
        }
        for (const RoutineCall& call : check.calls) {
            // The argument is null for a call that passes no text.
            calls.push_back({{"routine", call.routine}, {"argument", orNull(call.withText, call.text)}});
        }
    }
    const SettingsFile& s = check.settings;
    // The size is written only where the settings file was found.
    const Json settings = {{"file", s.path},
                           {"found", s.found},
                           {"size", orNull(s.found, s.size)},
                           {"flag_byte", orNull(s.hasFlagByte, s.flagByte)},
                           {"source", settingsSourceKey(check.settingsChoice.source)},
                           {"virtual_store_copy", textOrNull(check.settingsChoice.copy)}};
    Json hidden = Json::array();
    for (const HiddenValue& value : check.hidden) {
        // Entropy and its window are only measured for a value held in the file; the code fields
        // only where a code window was measured.
        const bool measured = value.held == Held::InFile;
        const bool code = value.code.window != 0;
        hidden.push_back({{"what", valueKey(value.what)},
                          {"address", value.address},
                          {"section", textOrNull(value.section)},
                          {"held", heldKey(value.held)},
                          {"entropy", measured ? rounded(value.entropy.bitsPerByte, 3) : Json(nullptr)},
                          {"window", orNull(measured, value.entropy.window)},
                          {"not_code", value.notCode},
                          {"odd_percent", code ? rounded(value.code.oddPercent(), 2) : Json(nullptr)},
                          {"filler_bytes", orNull(code, value.code.filler)},
                          {"code_window", orNull(code, value.code.window)}});
    }
    // These packer signs are written whether or not the file hides values.
    const Json signs = {{"upx_sections", check.signs.upxSections},
                        {"entry_section", textOrNull(check.signs.entrySection)},
                        {"entry_outside_code", check.signs.entryOutsideCode}};
    // The verdict the first line gives: the file's; where the file cannot
    // tell, its running game's; a launcher beside the game is not the game.
    const bool launcher = told && !fit && !check.signature && gameBeside(check);
    // The order matters: a hidden file takes the running games' verdict (cannot_tell where none
    // runs), then launcher, then fit, else does_not_apply.
    const char* verdict = !told ? runningVerdict(running.games) : launcher ? "not_the_game"
                          : fit ? "applies"
                                : "does_not_apply";
    // Most dry-run fields are gated on told, so a hidden file shows nulls there; reason is null
    // only where the file fits.
    const Json fields = {
        {"file", path},
        {"shortcut", textOrNull(check.shortcut)},
        {"found_in", textOrNull(check.foundIn)},
        {"steam_app", orNull(check.steamApp != 0, check.steamApp)},
        {"other_copies", check.otherCopies},
        {"plugin_beside", check.pluginBeside},
        {"image_base", image.imageBase},
        // None of the builds, as the text says, where no signature chose one and the plug-in leaves it alone.
        {"build", orNull(told && (fit || check.signature), std::string(buildName(*check.build)))},
        {"signature", orNull(told, check.signature)},
        {"applies", orNull(told, fit)},
        {"check", told ? checkKey(check.check) : "hidden"},
        {"reason", fit ? Json(nullptr)
                       : Json(told ? reasonOf(check.check)
                                   : "what the plug-in reads is not in the file as the game will have it")},
        {"hidden", hidden},
        {"packer_signs", signs},
        {"relocatable", check.canMove},
        {"page_base", orNull(check.slotsRead && told, check.pageBase)},
        {"flag_address", orNull(check.slotsRead && told, check.flagAddress)},
        {"rows_before", orNull(!check.rowsBefore.empty() && told, hexBytes(check.rowsBefore))},
        {"rows_after", orNull(!check.rowsAfter.empty() && told, hexBytes(check.rowsAfter))},
        {"operand_before", orNull(check.operandRead && told, check.operandBefore)},
        {"operand_after", orNull(check.operandRead && told, check.operandAfter)},
        {"flag_before", orNull(check.flagRead && told, check.flagBefore)},
        {"flag_after", orNull(check.flagRead && told, check.flagAfter)},
        {"changes", changes},
        {"calls", calls},
        {"settings", settings},
        {"beside", besideArray(check)},
        {"beside_not_read", check.besideNotRead},
        {"running_games", runningGamesArray(running.games)},
        {"running_not_read", refusedArray(running.refused)},
        {"running_others", othersArray(running.others)}};
    // The executable here is always the file's path, and no executables list is given.
    return written(answer(verdict, path, fields));
}

std::string processJson(const RunningGame& game) {
    // The executable is null where the process's path is empty.
    return written(answer(runningVerdict(game), textOrNull(game.path), processFields(game)));
}

std::string runningGamesJson(const RunningGames& found) {
    const Json paths = pathsOf(found.games);
    // The executable is named only with exactly one game that has a path; not_read is a count,
    // while refused lists those processes.
    return written(answer(runningVerdict(found.games), found.games.size() == 1 ? onlyOne(paths) : Json(nullptr),
                          {{"check", "running_games"},
                           {"looked_at", found.lookedAt},
                           {"not_read", found.refused.size()},
                           {"games", runningGamesArray(found.games)},
                           {"plugin_elsewhere", runningGamesArray(found.pluginElsewhere)},
                           {"refused", refusedArray(found.refused)}},
                          paths));
}

// Asked for the usage or the version, the answer is that: its own verdict word.
std::string helpJson(const std::string& usage) {
    // The help answer carries no executable; its verdict word is help.
    return written(answer("help", nullptr, {{"check", "help"}, {"usage", usage}}));
}

std::string versionJson(const std::string& version) {
    // The version answer has the same shape as help, with version as both its verdict and its
    // check.
    return written(answer("version", nullptr, {{"check", "version"}, {"version", version}}));
}
