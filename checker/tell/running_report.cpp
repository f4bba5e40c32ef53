#include "checker/tell/running_report.h"

#include "checker/tell/words.h"
#include "plugin/menu_row.h"
#include "text/row_table.h"
#include "text/text.h"

std::string runningState(const RunningGame& game) {
    if (!game.problem.empty()) return "its memory could not be read (" + game.problem + ")";
    if (game.check.slots != HostCheck::Fit) {
        return std::string("it is untouched by the plug-in (") + reasonOf(game.check.slots) + ")";
    }
    switch (game.check.applied) {
        case Applied::Yes: return "the changes are in place";
        case Applied::Partly: return "the changes are partly in place: something else changed the same places";
        case Applied::No: break;
    }
    return "the changes are not in place";
}

std::string whoRuns(const RunningGame& game) {
    return "process " + std::to_string(game.pid) + " (" + shownName(game.name) + ")";
}

std::string runningGameReport(const RunningGame& game) {
    if (!game.problem.empty()) {
        return "Cannot tell: " + whoRuns(game) + " could not be read: " + game.problem + ".\n";
    }
    return processReport({game.pid, game.name}, game.check);
}

std::string processReport(const ProcessName& process, const ProcessCheck& check) {
    const std::string who = "process " + std::to_string(process.pid) + " (" + shownName(process.name) + ")";
    const std::string build = buildName(*check.build);
    if (check.slots != HostCheck::Fit) {
        return textf("%s%s is untouched by the plug-in, so its changes are not in place (%s).\n",
                     notLaidOut(*check.build, check.signature).c_str(), who.c_str(), reasonOf(check.slots));
    }
    std::string out;
    const bool operandInPlace = check.operandRead && check.operand == check.flagAddress;
    switch (check.applied) {
        case Applied::Yes:
            out += textf("Build %s, %s: the plug-in's changes are in place.\n", build.c_str(), who.c_str());
            break;
        case Applied::No:
            out += textf("Build %s, %s: the plug-in's changes are not in place (the game's own rows are "
                              "there).\n", build.c_str(), who.c_str());
            break;
        case Applied::Partly:
            out += textf("Build %s, %s: the plug-in's changes are partly in place: something else changed "
                              "the same places.\n", build.c_str(), who.c_str());
            break;
    }
    out += "\n";
    if (check.operandRead) {
        out += textf("Flag operand at %s: %s (%s)\n", hex(check.build->flagDestSlot).c_str(),
                     hex(check.operand).c_str(),
                     operandInPlace ? "the flag byte's address: in place" : "not the flag byte's address");
    } else {
        out += textf("Flag operand at %s: cannot be read\n", hex(check.build->flagDestSlot).c_str());
    }
    out += textf("Menu page at %s, rows from +%u: %d of the %u rows are the plug-in's\n",
                 hex(check.pageBase).c_str(), kRowBlockOffset, check.rowsInPlace,
                 static_cast<unsigned>(kMenuRowCount));
    if (!check.rows.empty()) {
        out += "\n";
        out += rowTable("Now", check.rows.data());
    }
    if (check.applied == Applied::No) {
        out += textf("\nIs menupatch.dll in the game's folder, and was the game started after it was "
                          "put there?\n");
    }
    return out;
}

std::string runningGamesReport(const RunningGames& found) {
    const std::string notRead =
        found.notRead == 0 ? ""
                           : "\n" + std::to_string(found.notRead) + (found.notRead == 1 ? " running process" : " running processes") +
                                 " this user may not read " + (found.notRead == 1 ? "was" : "were") + " passed over.\n";
    const std::string lookedAt = std::to_string(found.lookedAt) + (found.lookedAt == 1 ? " running process" : " running processes");
    if (found.games.empty()) {
        return "No running game found: none of the " + lookedAt +
               " looked at has menupatch.dll loaded or holds build A's or build B's signature.\n\n" +
               field("What to do",
                     "To check the game's file, drag its executable (or its shortcut) onto menupatch-check, or name "
                     "it: menupatch-check GAME.exe. To check the running game, start it with menupatch.dll in its "
                     "folder, then start menupatch-check again (a double-click) while the game runs.") +
               notRead;
    }
    std::string out = "Running games found: " + std::to_string(found.games.size()) + " of the " + lookedAt +
                      " looked at.\n";
    for (const RunningGame& game : found.games) {
        out += "\n" + shownName(game.name) + ", process " + std::to_string(game.pid) +
               (game.pluginLoaded ? " (menupatch.dll loaded)" : "") + ":\n" + runningGameReport(game);
    }
    return out + notRead;
}
