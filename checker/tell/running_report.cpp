/*
 * Turns what the checker learned about running processes into text for the player, built from
 * paragraph and field helpers. With nothing named, runningGamesReport leads: it prints one
 * gameLine per game, then each game's What to do (or, with details, its whole runningGameReport).
 * After those come processes that loaded menupatch.dll but fit no build, and the count of
 * processes looked at. processReport tests in a fixed order: still starting, not laid out (split
 * by signature and whether the plug-in is loaded), then how far the changes applied. Refused
 * processes are grouped by reason in refusedLines, with a sudo command where Linux allows it.
 */
#include "checker/tell/running_report.h"

#include <algorithm>

#include "checker/tell/command.h"
#include "checker/find/paths.h"
#include "checker/system/platform.h"
#include "plugin/menu_row.h"
#include "text/row_table.h"
#include "text/text.h"

namespace {

// Both go through pathOf and textOf; whatToDo uses them to name the folder the plug-in belongs in
// and the file it sits beside.
std::string folderOf(const std::string& path) { return textOf(pathOf(path).parent_path()); }
std::string fileNameOf(const std::string& path) { return textOf(pathOf(path).filename()); }

// Windows: "drag game.exe onto menupatch-check."; Linux: the command that checks its file.
std::string checkItsFile(const RunningGame& game, const Telling& how) {
    // No path means the system could not say which file runs, so the player gets checkAFile's
    // general instruction instead of a named file.
    if (game.path.empty()) return checkAFile(how, "its executable");
    if (how.speech == Speech::Windows) return "drag " + named(game.path) + " onto menupatch-check.";
    // A new Telling keeps speech, details and program but leaves its fourth member empty, rather
    // than handing `how` on as it is.
    return "run:" + fileCommand(Telling{how.speech, how.details, how.program, ""}, game.path);
}

// Which install a running game is, as a field, where its answer is not for the
// very file the player named; empty where the system cannot say.
std::string executableField(const RunningGame& game) {
    // Empty also where runsTheFile is set, since the report is then about the file the player
    // already named and the field would only repeat it.
    return game.path.empty() || game.runsTheFile ? ""
                                                 : field("Executable", namedFileOf(game));
}

// What the code measure found in the running game's memory, in words.
std::string codeInMemoryWords(const ProcessCheck& check) {
    // codeAt is shown through hex, which pads to six digits; codeWords picks between the filler
    // wording and the odd-instruction share.
    return "the bytes around " + hex(check.codeAt) + " are not plain x86 code: " + codeWords(check.code);
}

// The refusals of one reason as one field: who, then why and what to do.
// Where Linux says root may read them, the check again under sudo, as a
// command (`again`, this check's own).
std::string refusedLines(const std::vector<RefusedProcess>& refused, const Telling& how, const std::string& again) {
    // At most five processes are named per reason: with eight refused for one reason, five are
    // named, then " and 3 more".
    constexpr std::size_t kNamed = 5;
    std::vector<std::string> reasons;
    for (const RefusedProcess& process : refused) {
        // Distinct reasons, in the order first seen, so each reason gives one field.
        if (std::find(reasons.begin(), reasons.end(), process.why) == reasons.end()) reasons.push_back(process.why);
    }
    std::string out;
    for (const std::string& why : reasons) {
        std::string who;
        std::size_t count = 0;
        for (const RefusedProcess& process : refused) {
            if (process.why != why) continue;
            // count goes on past kNamed so the "more" figure covers every process with this
            // reason.
            if (count++ < kNamed) {
                who += (who.empty() ? "" : ", ") + named(process.name) + " (process " +
                       std::to_string(process.pid) + ")";
            }
        }
        if (count > kNamed) who += " and " + std::to_string(count - kNamed) + " more";
        // The sudo command is added only for Linux speech and only where the reason's text carries
        // kWithSudo; the line then ends in ":" and the command instead of ".".
        const bool sudo = how.speech == Speech::Linux && why.find(kWithSudo) != std::string::npos;
        // Only the first field carries the "Not read" label; later ones get an empty label, which
        // field pads to the same indent, so they line up beneath it.
        out += field(out.empty() ? "Not read" : "", who + ": " + why + (sudo ? ":" + asRoot(again) : "."));
    }
    return out;
}

// The rows and addresses a running game holds: the details.
std::string runningDetails(const ProcessCheck& check) {
    // The leading newline leaves a blank line between the verdict and the details.
    std::string out = "\n";
    // "In place" needs both a successful read and the operand equal to the flag byte's address; an
    // unread operand gets the separate line below.
    const bool operandInPlace = check.operandRead && check.operand == check.flagAddress;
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
    // The row table is left out where no rows were read.
    if (!check.rows.empty()) out += "\n" + rowTable("Now", check.rows.data());
    return out;
}

// What to do where the plug-in's changes are not all in place; empty where they are.
std::string whatToDo(const RunningGame& game, const Telling& how) {
    // Where the layout does not fit, the plug-in never touched the process, and the reports say so
    // themselves; nothing here.
    if (game.check.layout != HostCheck::Fit) return "";
    switch (game.check.applied) {
        case Applied::Yes: return "";
        case Applied::Partly:
            return field("What to do",
                         "Another mod or patch changes the same places as the plug-in, and the two cannot both "
                         "stand. Start the game without the other one (take it out of the game's folder), then "
                         "check again: " +
                             checkTheRunningGame(how));
        case Applied::No: break;
    }
    // Three cases: the plug-in is loaded (so something changed its work back), the path is unknown
    // (generic wording), or the path is known (folder and file named).
    return field("What to do",
                 game.pluginLoaded
                     ? "menupatch.dll is loaded, yet its changes are not there: something changed them back since it "
                       "loaded (another mod, or the game itself). Start the game without other mods and check again."
                     : game.path.empty()
                           ? "Is menupatch.dll in the game's folder, and was the game started after it was put "
                             "there? Put it beside the game's executable, start the game again, and check again."
                           : "Is menupatch.dll in " + namedProcessFile(folderOf(game.path), game.pathThroughItsRoot) +
                                 ", and was the game started "
                             "after it was put there? Put it there, beside " + named(fileNameOf(game.path)) +
                             ", start the game again, and check again.");
}

}  // namespace

// The problem is tested first, then still starting, then the layout, then how far the changes
// applied.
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

std::string namedFileOf(const RunningGame& game) {
    // Only here is pathReplaced passed on; whatToDo names the folder without it.
    return game.path.empty() ? named(game.name) : namedProcessFile(game.path, game.pathThroughItsRoot, game.pathReplaced);
}

std::string whoRuns(const RunningGame& game) {
    return "process " + std::to_string(game.pid) + " (" + named(game.name) + ")";
}

std::string runningGameReport(const RunningGame& game, const Telling& how) {
    // Unread memory skips processReport entirely; the Executable field follows only where the
    // system could say which file runs.
    if (!game.problem.empty()) {
        const std::string where = executableField(game);
        return paragraph("Cannot tell: " + whoRuns(game) + " could not be read: " + game.problem + ".") +
               (where.empty() ? "" : "\n" + where);
    }
    return processReport(game, how);
}

std::string processReport(const RunningGame& game, const Telling& how) {
    const ProcessCheck& check = game.check;
    const std::string who = whoRuns(game);
    const std::string where = executableField(game);
    // Tested before the layout, so a process whose code is not yet restored is called still
    // starting rather than untouched.
    if (stillStarting(game)) {
        std::string out = paragraph("Cannot tell: " + who +
                                    " holds none of the game's code yet where the plug-in reads: it may still be "
                                    "starting.") +
                          "\n" + where;
        // The measure behind the verdict is shown only with details.
        if (how.details) {
            out += field("Why", codeInMemoryWords(check) +
                                    ". A launcher or a wrapper holds the game back until it has restored its code.");
        }
        return out + field("What to do", "Check again once the game runs (its menu shows).");
    }
    if (check.layout != HostCheck::Fit) {
        // Without the plug-in, or with a build's signature, the player is told it is untouched;
        // only a process with neither a signature nor the plug-in gets the "Not the game" field.
        if (check.signature || !game.pluginLoaded) {
            // Of no build and without the plug-in, it may be any other program
            // (one of Wine's own): said so, in a player's words.
            const std::string notTheGame =
                check.signature ? ""
                                : field("Not the game", "A process that is not the game (one of Wine's own, another "
                                                         "program) is laid out as none of the builds; it needs nothing.");
            // paragraph ends in a newline; one extra "\n" goes before the first field, whether
            // that is the Executable field or "Not the game", so the blank line appears once.
            return paragraph(notLaidOut(*check.build, check.signature) + who +
                             " is untouched by the plug-in, so its changes are not in place (" +
                             reasonOf(check.layout) + ").") +
                   (where.empty() ? "" : "\n" + where) + (notTheGame.empty() ? "" : (where.empty() ? "\n" : "") + notTheGame);
        }
        // The plug-in is there, and made the same check: it left the process alone.
        return paragraph(notLaidOut(*check.build, false) + "menupatch.dll is loaded in " + who +
                         ", but left it alone (" + reasonOf(check.layout) + ").") +
               "\n" + where +
               field("What to do",
                     "A program that only loads menupatch.dll (a mod manager, a tool) is not the game, and needs "
                     "nothing. If this is the game, the check of its file says why the plug-in leaves it alone: " +
                         checkItsFile(game, how));
    }
    const std::string build = buildName(*check.build);
    std::string out;
    switch (check.applied) {
        // Each case differs only in its wording after the build name and process.
        case Applied::Yes:
            out += paragraph("Build " + build + ", " + who + ": the plug-in's changes are in place.");
            break;
        case Applied::No:
            out += paragraph("Build " + build + ", " + who +
                             ": the plug-in's changes are not in place (the game's own rows are there).");
            break;
        case Applied::Partly:
            out += paragraph("Build " + build + ", " + who +
                             ": the plug-in's changes are partly in place: something else changed the same places.");
            break;
    }
    if (!where.empty()) out += "\n" + where;
    const std::string todo = whatToDo(game, how);
    if (!todo.empty()) out += (where.empty() ? "\n" : "") + todo;
    // With details, the flag operand and the menu rows follow the verdict and What to do.
    return how.details ? out + runningDetails(check) : out;
}

// A running game's state in one line, the verdict first, then the executable
// it runs, however long its path: "The plug-in's changes are in place in
// C:\Games\game.exe (build A, process 264)."
std::string gameLine(const RunningGame& game) {
    const std::string name = namedFileOf(game);
    const std::string process = "process " + std::to_string(game.pid);
    // No build in this line: the memory was not read, so nothing was checked.
    if (!game.problem.empty()) return "Cannot tell: " + name + " could not be read (" + process + "): " + game.problem + ".";
    const std::string build = "build " + std::string(buildName(*game.check.build)) + ", " + process;
    // No build name here either, as the process is laid out as none of them; its reason is given
    // instead.
    if (game.check.layout != HostCheck::Fit) {
        return "Untouched by the plug-in, so its changes are not in place in " + name + " (" + process + ", " +
               reasonOf(game.check.layout) + ").";
    }
    switch (game.check.applied) {
        case Applied::Yes: return "The plug-in's changes are in place in " + name + " (" + build + ").";
        case Applied::Partly:
            return "The plug-in's changes are partly in place in " + name +
                   ": something else changed the same places (" + build + ").";
        case Applied::No: break;
    }
    return "The plug-in's changes are not in place in " + name + " (" + build + ").";
}

// No games found gives one of three openings; found games give a line each first, then their own
// notes. Both end with the looked-at count.
std::string runningGamesReport(const RunningGames& found, const Telling& how) {
    std::string elsewhere;
    // Processes that loaded the plug-in but fit no build; the first carries the "Not the game"
    // label and the rest line up under it.
    for (const RunningGame& game : found.pluginElsewhere) {
        // By its path too: the player may have several installs of a name.
        elsewhere += field(elsewhere.empty() ? "Not the game" : "",
                           whoRuns(game) + (game.path.empty() ? "" : ", " + namedFileOf(game) + ",") +
                               " has menupatch.dll loaded, but is not laid out as any known build of the game: the "
                               "plug-in left it alone.");
    }
    // Those that could not be read were listed, not looked at: both counted.
    const std::string lookedAt =
        std::to_string(found.lookedAt) + (found.lookedAt == 1 ? " running process was" : " running processes were") +
        " looked at" + (found.refused.empty() ? "" : "; " + std::to_string(found.refused.size()) + " more could not be read") +
        ".";
    std::string out;
    if (found.games.empty()) {
        if (!found.refused.empty()) {
            const std::string count = std::to_string(found.refused.size());
            // lookedAt 0 with refusals means every process was refused; otherwise some were read
            // and held no game.
            out = paragraph(found.lookedAt == 0
                                ? "No running game found: none of the " + count +
                                      " running processes could be read by this user."
                                : "No running game found among the processes this user may read: " + count +
                                      " more could not be read.") +
                  "\n" + refusedLines(found.refused, how, runningCommand(how));
        } else if (found.lookedAt == 0) {
            // Nothing refused and nothing looked at: on Linux this is worded as no Windows program
            // under Wine or Proton.
            out = paragraph(how.speech == Speech::Linux
                                ? "No running game found: no Windows program runs under Wine or Proton."
                                : "No running game found: no running process could be looked at.") +
                  "\n";
        } else {
            out = paragraph("No running game found: none of the running processes is the game.") + "\n";
        }
        out += elsewhere;
        const std::string unseen = otherPrefixesLine(how);
        // The "Not seen" field appears only where otherPrefixesLine has something to say.
        if (!unseen.empty()) out += field("Not seen", unseen);
        // Where some could not be read, a game that runs may be among them: the
        // way forward is theirs (as that user, or with sudo), never this check again.
        const std::string running =
            !found.refused.empty()
                ? "If the game runs, it may be one of those that could not be read: check it as said for them."
                : "To check the running game, start it with menupatch.dll in its folder, then " +
                      checkTheRunningGame(how);
        out += field("What to do",
                     followedBy("To check the game's file, " + checkAFile(how, "its executable (or its shortcut)"),
                                running));
        // The looked-at count closes the report in this branch as in the one below.
        return out + "\n" + paragraph(lookedAt);
    }
    // The games' states first, a line each; what to do, and the rest, after.
    for (const RunningGame& game : found.games) out += paragraph(gameLine(game));
    // With details each game gets a heading and its full report; without, only readable games that
    // need something get their What to do, headed by the file.
    for (const RunningGame& game : found.games) {
        if (how.details) {
            out += "\n" + paragraph(named(game.name) + ", process " + std::to_string(game.pid) +
                             (game.pluginLoaded ? " (menupatch.dll loaded)" : "") + ":") +
                   runningGameReport(game, how);
            continue;
        }
        // Games whose memory could not be read get no What to do here; gameLine has already said
        // they cannot be told.
        const std::string todo = game.problem.empty() ? whatToDo(game, how) : "";
        if (!todo.empty()) {
            out += "\n" + paragraph(namedFileOf(game) + ":") + todo;
        }
    }
    // Processes with the plug-in but of no build come after every game's notes.
    if (!elsewhere.empty()) out += "\n" + elsewhere;
    return out + "\n" + paragraph(lookedAt);
}

// Exposes refusedLines to other reports with the same grouping and sudo rule.
std::string refusedReport(const std::vector<RefusedProcess>& refused, const Telling& how, const std::string& again) {
    return refusedLines(refused, how, again);
}
