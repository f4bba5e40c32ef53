#include "checker/tell/running_report.h"

#include <algorithm>

#include "checker/tell/words.h"
#include "plugin/menu_row.h"
#include "text/row_table.h"
#include "text/text.h"

namespace {

// What the code measure found in the running game's memory, in words.
std::string codeInMemoryWords(const ProcessCheck& check) {
    return "the bytes around " + hex(check.codeAt) + " are not plain x86 code: " + codeWords(check.code);
}

// The refusals of one reason as one field: who, then why and what to do.
std::string refusedLines(const std::vector<RefusedProcess>& refused) {
    constexpr std::size_t kNamed = 5;
    std::vector<std::string> reasons;
    for (const RefusedProcess& process : refused) {
        if (std::find(reasons.begin(), reasons.end(), process.why) == reasons.end()) reasons.push_back(process.why);
    }
    std::string out;
    for (const std::string& why : reasons) {
        std::string who;
        std::size_t count = 0;
        for (const RefusedProcess& process : refused) {
            if (process.why != why) continue;
            if (count++ < kNamed) {
                who += (who.empty() ? "" : ", ") + shownName(process.name) + " (process " +
                       std::to_string(process.pid) + ")";
            }
        }
        if (count > kNamed) who += " and " + std::to_string(count - kNamed) + " more";
        out += field(out.empty() ? "Not read" : "", who + ": " + why + ".");
    }
    return out;
}

}  // namespace

std::string runningState(const RunningGame& game) {
    if (!game.problem.empty()) return "its memory could not be read (" + game.problem + ")";
    if (stillStarting(game)) return "it holds none of the game's code yet: it may still be starting";
    if (game.check.layout != HostCheck::Fit) {
        return std::string("it is untouched by the plug-in (") + reasonOf(game.check.layout) + ")";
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
    return processReport(game);
}

std::string processReport(const RunningGame& game) {
    const ProcessCheck& check = game.check;
    const std::string who = whoRuns(game);
    if (stillStarting(game)) {
        return "Cannot tell: " + who + " holds none of the game's code yet where the plug-in reads: it may still "
               "be starting.\n\n" +
               field("Why", codeInMemoryWords(check) +
                                ". A launcher or a wrapper holds the game back until it has restored its code.") +
               field("What to do", "Check again once the game runs (its menu shows).");
    }
    if (check.layout != HostCheck::Fit) {
        if (check.signature || !game.pluginLoaded) {
            return textf("%s%s is untouched by the plug-in, so its changes are not in place (%s).\n",
                         notLaidOut(*check.build, check.signature).c_str(), who.c_str(), reasonOf(check.layout));
        }
        // The plug-in is there, and made the same check: it left the process alone.
        return textf("%smenupatch.dll is loaded in %s, but left it alone (%s).\n\n",
                     notLaidOut(*check.build, false).c_str(), who.c_str(), reasonOf(check.layout)) +
               field("What to do",
                     "If this is the game, drag its executable onto menupatch-check: the check of the file says why "
                     "the plug-in leaves it alone. A program that only loads menupatch.dll (a mod manager, a tool) "
                     "is not the game, and needs nothing.");
    }
    const std::string build = buildName(*check.build);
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
        out += game.pluginLoaded
                   ? "\nmenupatch.dll is loaded, yet its changes are not there: something changed them back since "
                     "it loaded (another mod, or the game itself).\n"
                   : "\nIs menupatch.dll in the game's folder, and was the game started after it was put there?\n";
    }
    return out;
}

std::string runningGamesReport(const RunningGames& found) {
    const std::string lookedAt = std::to_string(found.lookedAt) + (found.lookedAt == 1 ? " running process" : " running processes");
    std::string elsewhere;
    for (const RunningGame& game : found.pluginElsewhere) {
        elsewhere += field(elsewhere.empty() ? "Not the game" : "",
                           "menupatch.dll is loaded in " + whoRuns(game) +
                               ", which is not laid out as any known build of the game: the plug-in left it alone.");
    }
    if (found.games.empty()) {
        std::string out = found.refused.empty()
                              ? "No running game found: none of the " + lookedAt +
                                    " looked at has menupatch.dll loaded or holds build A's or build B's signature.\n\n"
                              : "No running game found among the " + lookedAt +
                                    " this user may read: " + std::to_string(found.refused.size()) +
                                    (found.refused.size() == 1 ? " more" : " more") + " could not be read.\n\n";
        out += refusedLines(found.refused) + elsewhere;
        out += field("What to do",
                     "To check the game's file, drag its executable (or its shortcut) onto menupatch-check, or name "
                     "it: menupatch-check GAME.exe. To check the running game, start it with menupatch.dll in its "
                     "folder, then start menupatch-check again (a double-click) while the game runs.");
        return out;
    }
    std::string out = "Running games found: " + std::to_string(found.games.size()) + " of the " + lookedAt +
                      " looked at.\n";
    for (const RunningGame& game : found.games) {
        out += "\n" + shownName(game.name) + ", process " + std::to_string(game.pid) +
               (game.pluginLoaded ? " (menupatch.dll loaded)" : "") + ":\n" + runningGameReport(game);
    }
    return out + (elsewhere.empty() ? "" : "\n" + elsewhere);
}

std::string refusedReport(const std::vector<RefusedProcess>& refused) { return refusedLines(refused); }
