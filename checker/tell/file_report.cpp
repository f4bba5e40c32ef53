/*
 * Turns a check of a game executable into the report a player reads, and words the reports for a
 * folder, a Steam shortcut, the plug-in's own file and a file that is not the game. fileReport
 * picks one of three shapes: a verdict read from the file (toldReport), a file that does not hold
 * the values as the game will (hiddenReport), or that file answered by a game running it.
 * Processes that could not be read and other processes of the same name follow. Each report is a
 * verdict paragraph, then labelled fields, then details only when asked for, then a What to do
 * built from the shared command builders.
 */
#include "checker/tell/file_report.h"

#include <windows.h>

#include <algorithm>

#include "checker/find/paths.h"
#include "checker/tell/command.h"
#include "checker/tell/running_report.h"
#include "checker/tell/words.h"
#include "plugin/menu_row.h"
#include "plugin/settings_flag.h"
#include "text/row_table.h"
#include "text/text.h"

namespace {

// Every executable protection without write access reads as code, and any value not listed here
// reads as not accessible.
const char* protectionWords(std::uint32_t protection) {
    switch (protection) {
        case PAGE_READONLY: return "read-only data";
        case PAGE_WRITECOPY: return "writable data";
        case PAGE_EXECUTE: case PAGE_EXECUTE_READ: return "code";
        case PAGE_EXECUTE_WRITECOPY: return "writable code";
        default: return "not accessible";
    }
}

// Where an address falls in the executable, in words.
std::string placeOf(const PeImage& image, HostAddress address) {
    // The region is asked first, because an uncommitted address has no section to name. A
    // committed address that no section holds lies in the headers. The protection shown in
    // brackets is the region's.
    const HostRegion region = imageRegion(image, address);
    if (!region.committed) return "outside the executable's sections";
    const ImageSection* section = sectionAt(image, address);
    if (section == nullptr) return std::string("in the executable's headers (") + protectionWords(region.protection) + ")";
    return "in section " + section->name + " (" + protectionWords(region.protection) + ")";
}

// Gives one line per failed check, each naming the address that failed and, through placeOf, where
// it lies. Fit has nothing to say and falls through to the empty string; toldReport asks for this
// line only when the check is not Fit.
std::string whyLine(const PeImage& image, const FileCheck& check) {
    const HostProfile& b = *check.build;
    switch (check.check) {
        case HostCheck::Fit: break;
        case HostCheck::PageSlot:
            return "the slot at " + hex(b.pageSlot) + " that holds the menu page's address is " +
                   placeOf(image, b.pageSlot);
        case HostCheck::FlagSourceSlot:
            return "the slot at " + hex(b.flagSourceSlot) + " that holds the flag byte's address is " +
                   placeOf(image, b.flagSourceSlot);
        case HostCheck::FlagOperand:
            return "the operand at " + hex(b.flagDestSlot) + " is " + placeOf(image, b.flagDestSlot);
        case HostCheck::MenuRows: {
            HostAddress first = 0;
            // When no row address can be had, the page base itself is named as the cause.
            if (!menuRowsAt(check.pageBase, &first)) {
                return "the menu page address " + hex(check.pageBase) +
                       " would put the rows past the end of memory";
            }
            // The end is inclusive: with the rows starting at F, last is F + size - 1, their final
            // byte. Where both ends give the same words the rows lie in one place. Otherwise the
            // beginning and the end are each named, which shows rows that straddle a section's
            // edge.
            const HostAddress last = first + sizeof(MenuRowBlock) - 1;
            const std::string begin = placeOf(image, first);
            const std::string end = placeOf(image, last);
            const std::string where = begin == end ? "lie " + begin : "begin " + begin + ", and end " + end;
            return "the nine rows, " + hex(first) + " to " + hex(last) + " (menu page " +
                   hex(check.pageBase) + " + " + std::to_string(kRowBlockOffset) + "), " + where;
        }
        case HostCheck::FlagByte:
            return "the flag byte at " + hex(check.flagAddress) + " is " + placeOf(image, check.flagAddress);
        case HostCheck::EnterSettingsDirRoutine:
            return "the routine at " + hex(b.enterSettingsDirRoutine) + " is " +
                   placeOf(image, b.enterSettingsDirRoutine);
        case HostCheck::SetDirRoutine:
            return "the routine at " + hex(b.setDirRoutine) + " is " + placeOf(image, b.setDirRoutine);
    }
    return "";
}

// Says how this build was taken: by its signature at its probe address or, with no signature, by
// both known probes missing and build C's places tried one by one.
std::string buildLine(const FileCheck& check) {
    const HostProfile& b = *check.build;
    if (check.signature) {
        return std::string("build ") + buildName(b) + ": its signature 55 89 E5 53 stands at " +
               hex(b.probeAddress);
    }
    return "no build signature at " + hex(BuildA.probeAddress) + " or " + hex(BuildB.probeAddress) +
           "; build C has none, so the plug-in tries build C's places and checks each one";
}

std::string settingsWords(const FileCheck& check) {
    const SettingsFile& s = check.settings;
    // The folder is the parent of the path that was looked at, so a missing file still says where
    // it was looked for.
    const std::string folder = named(textOf(pathOf(s.path).parent_path()));
    const std::string file = named(s.path);
    // There are three cases, in order: not found, found without the flag byte, then the byte
    // itself. The game's own value stays in the first two; in the second, the line adds how the
    // unset value counts.
    if (!s.found) {
        return "no " + std::string(kSettingsFileName) + " in " + folder +
               ": the game's value stays (--settings names another folder)";
    }
    if (!s.hasFlagByte) {
        return file + " has " + std::to_string(s.size) + " bytes, none at " +
               std::to_string(kSettingsFlagOffset) + ": the game's value stays" +
               (check.flagBefore == kUnsetFlag ? ", and 0x73 counts as 0" : "");
    }
    std::string words = "byte " + std::to_string(kSettingsFlagOffset) + " of " + file + " is " +
                        hexNumber(s.flagByte, 2);
    if (s.flagByte == kUnsetFlag) words += ", an 's', which stands for 0";
    return words;
}

// Why the game reads the settings file it reads, when Windows has a say in it.
std::string settingsSourceWords(const SettingsChoice& choice) {
    switch (choice.source) {
        case SettingsSource::Folder: break;
        case SettingsSource::VirtualStore:
            return "the game reads " + named(choice.copy) + ": Windows keeps a copy of the files that a game "
                   "without a manifest changes under Program Files, ProgramData or the Windows folder, in "
                   "the player's VirtualStore, and gives the game that copy instead of the file in its folder.";
        case SettingsSource::NotVirtualised:
            return "the game's manifest names an execution level, so Windows does not redirect it to the "
                   "VirtualStore: it reads the file in its folder, not the copy " + named(choice.copy) + ".";
    }
    return "";
}

std::string flagOperandLine(HostAddress at, std::uint32_t before, std::uint32_t after) {
    return textf("Flag operand at %s: %s -> %s (the flag byte's address)\n", hex(at).c_str(),
                 hex(before).c_str(), hex(after).c_str());
}

// The value the plug-in reads at a place, in words.
std::string valueWords(const HostProfile& build, const HiddenValue& value) {
    // Names the value by what the plug-in reads at that place. For the signature probe the address
    // says which build: A's probe address gives A, and any other gives B.
    const std::string name = buildName(build);
    switch (value.what) {
        case ValueRead::SignatureProbe:
            return std::string("build ") + (value.address == BuildA.probeAddress ? "A" : "B") + "'s signature";
        case ValueRead::PageSlot: return "the menu page's address (build " + name + "'s slot)";
        case ValueRead::FlagSourceSlot: return "the flag byte's address (build " + name + "'s slot)";
        case ValueRead::FlagOperand: return "the flag operand (build " + name + "'s)";
    }
    return "";
}

// An empty section name stands for the headers.
std::string inSection(const std::string& section) {
    return section.empty() ? "in the executable's headers" : "in section " + section;
}

// Why the file does not hold values as the game will have them: all in one
// section, for one reason (the first value's; the measure's range over all).
std::string hiddenWords(const std::vector<const HiddenValue*>& values) {
    // values is one group from hiddenLines, so it is never empty, and every value shares the
    // first's section, reason and notCode. The words come from the first value; only the entropy
    // is taken from all of them.
    const HiddenValue& first = *values.front();
    const std::string where = inSection(first.section);
    const bool one = values.size() == 1;
    switch (first.held) {
        case Held::InFile: {
            // Bytes that are not plain code are told by what they look like, with no measure.
            if (first.notCode) return where + ", whose bytes around " + (one ? "it are" : "them are") +
                                      " not plain x86 code: " + codeWords(first.code);
            // Bits per byte lie between 0 and 8, so the lowest starts at the top and the highest
            // at the bottom; after the loop they hold the true range.
            double lowest = 8;
            double highest = 0;
            for (const HiddenValue* value : values) {
                lowest = std::min(lowest, value->entropy.bitsPerByte);
                highest = std::max(highest, value->entropy.bitsPerByte);
            }
            // The lowest is the nearest the limit: it sets the decimals.
            const auto [least, limit] = measureAndLimit(lowest, packedEntropyFor(first.entropy.window), 2);
            // The highest is printed with as many decimals as least has after its point. Example:
            // least "7.62" gives 4 - 1 - 1 = 2 decimals, so a highest of 7.918 prints as 7.92 and
            // the range reads "7.62 to 7.92". When both print alike, a single figure is shown.
            const std::string most = textf("%.*f", static_cast<int>(least.size() - least.find('.') - 1), highest);
            const std::string measured = least == most ? most : least + " to " + most;
            return where + ", whose bytes around " + (one ? "it look" : "them look") + " encrypted or compressed: " +
                   measured + textf(" bits per byte over %u bytes, where plain code stays below ", first.entropy.window) +
                   limit;
        }
        // The other reasons need no measure: each says where the value falls against the section's
        // data in the file.
        case Held::NoRawData:
            return where + ", which has no data in the file: it is filled when the game starts, if at all";
        case Held::PastRawData:
            return where + ", past the end of its data in the file: " + (one ? "it is" : "they are") +
                   " filled when the game starts, if at all";
        case Held::PastEndOfFile: return where + ", past the end of the file, which is cut short";
        // NotMapped leaves the switch and gets the same words as an address that no section holds.
        case Held::NotMapped: break;
    }
    return "outside the executable's sections";
}

// The hidden values grouped by section and reason, in the order they were read.
std::vector<std::string> hiddenLines(const FileCheck& check) {
    // Groups values by section, reason and notCode with a linear search. Each group keeps the
    // place where its first value was read, and values keep their order inside it. The pointers
    // point into check.hidden, which outlives the returned lines.
    std::vector<std::vector<const HiddenValue*>> groups;
    for (const HiddenValue& value : check.hidden) {
        const auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
            return g.front()->section == value.section && g.front()->held == value.held &&
                   g.front()->notCode == value.notCode;
        });
        if (group == groups.end()) {
            groups.push_back({&value});
        } else {
            group->push_back(&value);
        }
    }
    std::vector<std::string> lines;
    for (const auto& group : groups) {
        std::string values;
        for (const HiddenValue* value : group) {
            // Each value is named by what it is and its address, joined with commas, and the whole
            // group then gets one reason after a colon.
            values += (values.empty() ? "" : ", ") + valueWords(*check.build, *value) + " at " + hex(value->address);
        }
        lines.push_back(values + ": " + hiddenWords(group));
    }
    return lines;
}

// What a packer or wrapper usually leaves, as support for the words; empty
// where none. Sections of one name are told apart by their number.
std::string signsWords(const PackerSigns& signs) {
    // Gives either or both of two signs: UPX's section names, then an entry point outside the
    // first code section. When both are present they are joined with a semicolon.
    std::string words;
    if (!signs.upxSections.empty()) {
        std::string names;
        for (const std::string& name : signs.upxSections) names += (names.empty() ? "" : ", ") + name;
        words = "UPX's sections (" + names + ")";
    }
    if (signs.entryOutsideCode) {
        // When the entry section has the same name as the first code section, names alone cannot
        // tell them apart, so both are given with their numbers, as in "in section 3 (.text), not
        // in section 1 (.text)".
        const bool alike = signs.entrySection == signs.firstCodeSection;
        const auto section = [alike](const std::string& name, std::size_t number) {
            return alike ? "section " + std::to_string(number) + " (" + name + ")" : "section " + name;
        };
        const std::string entry =
            signs.entrySection.empty() ? "outside its sections" : "in " + section(signs.entrySection, signs.entryNumber);
        const std::string first = signs.firstCodeSection.empty()
                                      ? ", and no section is marked as code"
                                      : ", not in " + section(signs.firstCodeSection, signs.firstCodeNumber) +
                                            ", its first section of code";
        words += (words.empty() ? "its" : "; its") + std::string(" entry point lies ") + entry + first;
    }
    return words;
}

// What the executable is, under its name in the details.
std::string imageLine(const PeImage& image) {
    // An empty label continues the Executable field above it, so the image's kind reads under the
    // path.
    return field("", "PE32 for i386, image base " + hex(image.imageBase) + ", " + std::to_string(image.sections.size()) +
                         " sections");
}

std::string fileNameOf(const std::string& path) { return named(textOf(pathOf(path).filename())); }

// Another executable named for the game: dragged on Windows, a command on Linux.
std::string checkThatOne(const Telling& how, const std::string& path) {
    // On Linux, fileCommand carries the player's own --settings and --details, so checking the
    // other file is answered alike.
    return how.speech == Speech::Windows ? "drag that one onto menupatch-check." : "check that one:" + fileCommand(how, path);
}


// Each executable beside it that the plug-in applies to, or that hides its code, in words.
std::vector<std::string> besideWords(const FileCheck& check, const Telling& how) {
    // Gives one line for each executable in the folder that is a known build or whose file hides
    // its values. A build is one the plug-in applies to. Any other is sent to the running-game
    // check, the only way left to tell it.
    std::vector<std::string> lines;
    for (const BesideGame& game : check.beside) {
        const std::string name = fileNameOf(game.path);
        if (game.build != nullptr) {
            lines.push_back(name + " beside it is build " + buildName(*game.build) +
                            ": the plug-in will apply to it");
        } else {
            lines.push_back(name + " beside it cannot be told from its file (" + game.hiddenWhy + "): " +
                            checkTheRunningGame(how));
        }
    }
    return lines;
}

// Gives nothing when the folder was not looked through. With no line to give, it still says how
// many other executables were read and that none matched, unless none were read. The unread count
// is added whenever it is nonzero.
std::string besideReport(const FileCheck& check, const Telling& how) {
    if (!check.besideLooked) return "";
    std::vector<std::string> lines = besideWords(check, how);
    if (lines.empty()) {
        if (check.besideRead == 0) return "";
        lines.push_back("none of the " + std::to_string(check.besideRead) +
                        " other executables in its folder is one of the builds");
    }
    if (check.besideNotRead != 0) {
        lines.push_back("(" + std::to_string(check.besideNotRead) +
                        " more executables in its folder were not read: name the game's own)");
    }
    std::string out;
    // The first line takes the Beside it label; the rest take an empty one and read as its
    // continuation.
    for (std::size_t i = 0; i < lines.size(); ++i) out += field(i == 0 ? "Beside it" : "", lines[i]);
    return out;
}

// The first line for a file that is not the game where one stands beside it
// (a launcher): the game named, with what to do.
std::string notTheGameLine(const FileCheck& check, const Telling& how, const std::string& what = "This is not the game") {
    // The what parameter lets the plug-in's own report open with its own words. A single game
    // beside the file is named with the way to check it. Several are listed with their builds and
    // end in a full stop, with no way given, since the player must choose one.
    std::vector<const BesideGame*> games;
    for (const BesideGame& game : check.beside) {
        if (game.build != nullptr) games.push_back(&game);
    }
    if (games.size() == 1) {
        const std::string name = fileNameOf(games.front()->path);
        return what + ": " + name + " beside it is build " + buildName(*games.front()->build) + ": " +
               checkThatOne(how, games.front()->path);
    }
    std::string names;
    for (const BesideGame* game : games) {
        names += (names.empty() ? "" : ", ") + fileNameOf(game->path) + " (build " + buildName(*game->build) + ")";
    }
    return what + ": " + std::to_string(games.size()) + " executables beside it are: " + names + ".";
}

std::string executableLines(const std::string& path, const FileCheck& check) {
    std::string out;
    // Shortcut and Found end in a colon, so the Executable line below reads as where they led. A
    // steamApp of 0 words the Found line as a plain folder.
    if (!check.shortcut.empty()) out += field("Shortcut", named(check.shortcut) + ", followed to:");
    if (!check.foundIn.empty()) {
        out += field("Found", (check.steamApp != 0 ? "Steam's app " + std::to_string(check.steamApp) + ", installed in "
                                                   : "in the folder ") +
                                  named(check.foundIn) + ":");
    }
    out += field("Executable", named(path));
    // Each copy in a library Steam does not start from gets its own field, so the player knows
    // that folder is not the one to patch.
    for (const std::string& other : check.otherCopies) {
        out += field("Other copy", named(other) + ", in a library Steam does not start the game from (left behind "
                                                  "by a move, say): putting the plug-in there changes nothing.");
    }
    return out;
}

// The file and what it does not hold: the values, the signs.
std::string hiddenDetails(const PeImage& image, const FileCheck& check) {
    // Gives the details of a file that hides its values: its kind, every hidden value grouped by
    // section and reason, and any packer signs. In each list the first line is labelled and the
    // rest continue it.
    std::string out = imageLine(image);
    const std::vector<std::string> hidden = hiddenLines(check);
    for (std::size_t i = 0; i < hidden.size(); ++i) out += field(i == 0 ? "Not in file" : "", hidden[i]);
    const std::string signs = signsWords(check.signs);
    if (!signs.empty()) out += field("Signs", signs);
    return out;
}

std::string hiddenReport(const std::string& path, const PeImage& image, const FileCheck& check, const Telling& how) {
    // hiddenReason goes in brackets after the verdict. The image details come only with --details.
    std::string out = paragraph(std::string("Cannot tell from the file: what the plug-in reads is not in it as the "
                                            "game will have it (") + hiddenReason(check) + ").") + "\n";
    out += executableLines(path, check);
    if (how.details) out += hiddenDetails(image, check);
    // The Linux text runs on across command lines. commandLine starts and ends with a newline, so
    // "or look at every running game:" starts a line of its own after the first command.
    out += field("What to do",
                 "Start the game with menupatch.dll in its folder. While it runs, " +
                     (how.speech == Speech::Windows
                          ? "drag this file onto menupatch-check again, or double-click menupatch-check: that "
                            "reads the game as it runs."
                          : "check this file again, which then reads the game as it runs:" +
                                fileCommand(how, path) + "or look at every running game:" + runningCommand(how)));
    return out + besideReport(check, how);
}

// The file cannot tell, and the game runs from it: its answer first, then why
// the file could not give it.
std::string answeredByRunningGame(const std::string& path, const PeImage& image, const FileCheck& check,
                                  const std::vector<RunningGame>& running, const Telling& how) {
    std::string out;
    // Each game's report after the first is set apart by a blank line.
    for (const RunningGame& game : running) {
        const std::string report = runningGameReport(game, how);
        // Its verdict, however many lines it takes; then why the file could not
        // give it; then the rest of its report.
        const std::size_t verdictEnd = std::min(report.find("\n\n"), report.size() - 1) + 1;
        // verdictEnd is one past the first newline of the first blank line, or the whole report
        // when it has none: npos is cut to size - 1, and + 1 keeps the last character. Example:
        // "A\nB\n\nC" finds "\n\n" at 3, so verdictEnd is 4. "A\nB\n" comes first, then the
        // Answered by field, then "\nC".
        out += (out.empty() ? "" : "\n") + report.substr(0, verdictEnd) + "\n";
        out += field("Answered by",
                     "the running game, " + whoRuns(game) + ", which runs this file: the file cannot tell, since "
                     "what the plug-in reads is " + hiddenReason(check) + ".");
        out += report.substr(verdictEnd);
    }
    // The file's own lines follow every game's report under a heading of their own, with the
    // hidden details only when asked for.
    out += "\nThe file\n" + executableLines(path, check);
    return how.details ? out + hiddenDetails(image, check) : out;
}

std::string runningLines(const std::vector<RunningGame>& running) {
    std::string out;
    for (const RunningGame& game : running) {
        // Adds one paragraph per game that runs the file, after the file's verdict, giving that
        // game's state in words.
        out += "\n" + paragraph("In the running game (process " + std::to_string(game.pid) + "): " +
                                runningState(game) + ".");
    }
    return out;
}

// What the plug-in will change, every place and row: the details.
std::string changesDetails(const FileCheck& check) {
    // Gives the full record of the changes, taken from the check: the build and how it was chosen,
    // what was checked, the operand, the rows before and after as tables, the flag byte, and the
    // two routines the settings read sits between.
    const HostProfile& b = *check.build;
    std::string out = field("Build", buildLine(check));
    out += field("Checked",
                 "the slots at " + hex(b.pageSlot) + " and " + hex(b.flagSourceSlot) +
                     " can be read, the operand at " + hex(b.flagDestSlot) +
                     " is there, the nine rows and the flag byte can be written, and the routines at " +
                     hex(b.enterSettingsDirRoutine) + " and " + hex(b.setDirRoutine) + " are code.");
    out += "\nWhen the game loads it, the plug-in will change:\n\n";
    out += flagOperandLine(b.flagDestSlot, check.operandBefore, check.operandAfter);
    out += textf("Menu page at %s, rows from +%u:\n\n", hex(check.pageBase).c_str(), kRowBlockOffset);
    out += rowTable("Before", check.rowsBefore.data());
    out += "\n";
    out += rowTable("After", check.rowsAfter.data());
    // The extra spaces after this colon line its values up under the Flag operand line's, whose
    // label is three letters longer.
    out += textf("\nFlag byte at %s:    %s -> %s (%s)\n", hex(check.flagAddress).c_str(),
                 hexNumber(check.flagBefore, 2).c_str(), hexNumber(check.flagAfter, 2).c_str(),
                 settingsWords(check).c_str());
    out += paragraph("\nIt reads the settings file between two calls of the game's own routines: " +
                     hex(b.enterSettingsDirRoutine) + " (which makes the settings folder current) and " +
                     hex(b.setDirRoutine) + " (with \"\").");
    return out;
}

// The verdict read from the file; what the plug-in will change, or why not.
std::string toldReport(const std::string& path, const PeImage& image, const FileCheck& check,
                       const std::vector<RunningGame>& running, const Telling& how) {
    // Fit names the build. Any other outcome puts notLaidOut's words first, which depend on
    // whether the signature was found, then the failed check through reasonOf.
    const std::string verdict =
        check.check == HostCheck::Fit
            ? std::string("Build ") + buildName(*check.build) + ": the plug-in will apply."
            : notLaidOut(*check.build, check.signature) + "the plug-in will leave this game untouched (" +
                  reasonOf(check.check) + ").";
    // A launcher dragged instead of the game: the game beside it comes first.
    const bool launcher = check.check != HostCheck::Fit && !check.signature && gameBeside(check);
    // A launcher replaces the verdict in the opening paragraph. That is a failed check with no
    // signature and a known build beside it, and the player is sent to that game first.
    std::string out = paragraph(launcher ? notTheGameLine(check, how) : verdict) + "\n";
    out += executableLines(path, check);
    // A Fit check shows the image line here; a failed one adds it below with its other details, so
    // it is written once either way.
    if (how.details && check.check == HostCheck::Fit) out += imageLine(image);
    // The launcher's own reason still stands, as an unlabelled continuation of its Executable
    // line.
    if (launcher) out += field("", "none of the builds: " + std::string(reasonOf(check.check)));
    const std::string source = settingsSourceWords(check.settingsChoice);
    // A failed check ends here. It gets the details if asked, the general What to do only for a
    // file that is not a launcher (notTheGameLine already says what to do there), the executables
    // beside it, and the rows as the file holds them.
    if (check.check != HostCheck::Fit) {
        if (how.details) {
            out += imageLine(image);
            out += field("Build", buildLine(check));
            out += field("Why", whyLine(image, check));
        }
        if (!launcher) {
            out += field("What to do",
                         "The plug-in knows three builds of the game. This executable is none of them, or has "
                         "been changed since (by an update or another patch). With one of the known builds the "
                         "plug-in applies.");
        }
        out += besideReport(check, how);
        // An empty rowsBefore gives no table.
        if (how.details && !check.rowsBefore.empty()) {
            out += textf("\nMenu page at %s, rows from +%u, as the executable has them:\n\n",
                         hex(check.pageBase).c_str(), kRowBlockOffset);
            out += rowTable("Now", check.rowsBefore.data());
        }
        return out;
    }
    // From here on the check is Fit.
    out += field("Changes", "nine rows of the game's menu, and one setting: " + settingsWords(check) + ".");
    if (!source.empty()) out += field("Settings", source);
    // The running-game check is the one that can say whether the changes took in a copy that may
    // load at another address.
    if (check.canMove) {
        out += field("Warning",
                     "Windows may load this copy of the game at another address than the plug-in expects. If "
                     "the menu does not change, check the running game, which says whether the changes are in "
                     "place: " + checkTheRunningGame(how));
    }
    // With details, the changes themselves end the report and no What to do follows. Without
    // details, What to do ends with the command that shows them.
    if (how.details) return out + changesDetails(check);
    // Every place it changes: this check again, with the details.
    const std::string details =
        std::string(how.speech == Speech::Windows ? "Every place it changes, from a command prompt:"
                                                  : "Every place it changes:") +
        fileCommand(Telling{how.speech, true, how.program, how.settings}, path);
    // True when some running game that was read without a problem, and whose layout fits, has the
    // changes in the given state. Games with a problem or another layout are left out of every
    // count.
    const auto applied = [&running](Applied state) {
        return std::any_of(running.begin(), running.end(), [state](const RunningGame& game) {
            return game.problem.empty() && game.check.layout == HostCheck::Fit && game.check.applied == state;
        });
    };
    const std::string beside = "beside " + fileNameOf(path);
    // Nothing to do only where every game that runs this file has the changes
    // in place: never beside one that has not.
    const bool allInPlace = applied(Applied::Yes) && !applied(Applied::No) && !applied(Applied::Partly);
    std::string todo;
    // Example: two games run this file, one Yes and one No. allInPlace is false, and with the
    // plug-in beside the file the player is told to restart. With no game running, all three
    // counts are false and the choice rests on pluginBeside alone.
    if (allInPlace) {
        todo = "Nothing: the game runs from this file with the plug-in's changes in place. ";
    } else if (check.pluginBeside && applied(Applied::No)) {
        // There, but the game that runs was started before it was put there.
        todo = "menupatch.dll is in the game's folder already, " + beside + ", but the running game has not "
               "loaded it: quit the game and start it again. ";
    } else if (check.pluginBeside) {
        // The plug-in is in place and no game runs from this file unchanged, so the player only
        // needs to start the game.
        todo = "Nothing to put in place: menupatch.dll is in the game's folder already, " + beside +
               ". Start the game, and its menu has the changes. ";
    } else {
        todo = "Put menupatch.dll in the game's folder, " + beside + ", and start the game. ";
    }
    out += field("What to do", todo + details);
    return out;
}

}  // namespace

// True when any executable beside the file is a known build.
bool gameBeside(const FileCheck& check) {
    return std::any_of(check.beside.begin(), check.beside.end(), [](const BesideGame& g) { return g.build != nullptr; });
}

// True when any executable beside the file could not be told from its file.
bool hiddenBeside(const FileCheck& check) {
    return std::any_of(check.beside.begin(), check.beside.end(), [](const BesideGame& g) { return g.build == nullptr; });
}

std::string notTheGameReport(const std::string& path, const std::string& why, const FileCheck& check,
                             const Telling& how) {
    // The reason the file is not the game goes on an unlabelled line under its path.
    return paragraph(notTheGameLine(check, how)) + "\n" + field("Executable", named(path)) + field("", why) +
           besideReport(check, how);
}

// With a game beside the plug-in, the opening line names that game and nothing is to be moved.
// Otherwise the player is told to check the game's executable and where to put the plug-in.
std::string pluginFileReport(const std::string& path, const FileCheck& beside, const Telling& how) {
    const std::string what = "This is menupatch.dll, the plug-in, not the game";
    // In the game's folder already: the game beside it is named, and nothing is to be moved.
    if (gameBeside(beside)) {
        return paragraph(notTheGameLine(beside, how, what)) + "\n" + field("Executable", named(path)) +
               besideReport(beside, how);
    }
    return paragraph(what + ": " + checkAFile(how, "the game's executable instead")) + "\n" +
           field("Executable", named(path)) +
           field("What to do", "Put menupatch.dll in the game's folder, beside the game's executable.");
}

// The games a folder holds, a line each.
std::string folderGames(const FileCheck& check) {
    std::string out;
    // The first line is labelled In it and the rest continue it. Each line gives a build, or the
    // reason its file cannot tell.
    for (std::size_t i = 0; i < check.beside.size(); ++i) {
        const BesideGame& game = check.beside[i];
        out += field(i == 0 ? "In it" : "",
                     fileNameOf(game.path) + (game.build != nullptr ? ": build " + std::string(buildName(*game.build))
                                                                    : ": cannot be told from its file (" + game.hiddenWhy + ")"));
    }
    return out;
}

// A sentence as the second of two: its first letter lower-case.
std::string lowerFirst(std::string text) {
    // Only an ASCII capital is lowered; any other first byte is left as it is.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string folderReport(const std::string& folder, const FileCheck& check, const Telling& how,
                         const SteamShortcut& steam) {
    // A Steam shortcut is answered by the folder Steam installed its game in.
    const std::string what = steam.path.empty() ? "This is a folder"
                                                : "This is a Steam shortcut to app " + std::to_string(steam.app) +
                                                      ", installed in " + named(folder);
    // Several games in it (one is answered as that file): each with what the plug-in does, and its command.
    const bool hidden = hiddenBeside(check);
    // The count covers every executable beside the file. hidden switches the claim from "each" to
    // "some", since at least one cannot be told from its file.
    std::string out = paragraph(what + ": " + std::to_string(check.beside.size()) + " executables in it are the game's" +
                                (hidden ? ", and the plug-in applies to some; of one at least the file cannot tell."
                                        : ", and the plug-in will apply to each.")) +
                      "\n";
    if (!steam.path.empty()) out += field("Shortcut", named(steam.path) + ", Steam's app " + std::to_string(steam.app) + ":");
    out += field("Folder", named(folder));
    // Each game gets its own paragraph with the way to check it, so the player checks them one by
    // one.
    for (const BesideGame& game : check.beside) {
        out += "\n" + paragraph(fileNameOf(game.path) + ": " +
                                (game.build != nullptr ? "build " + std::string(buildName(*game.build)) +
                                                             ", the plug-in will apply"
                                                       : "cannot tell from the file (" + game.hiddenWhy + ")") +
                                "; " + checkThatOne(how, game.path));
    }
    for (const std::string& other : steam.otherCopies) {
        out += field("Other copy", named(other) + ", in a library Steam does not start the game from (left behind "
                                                  "by a move, say): putting the plug-in there changes nothing.");
    }
    return out;
}

std::string steamCopiesReport(const SteamShortcut& steam, const std::vector<SteamCopyCheck>& copies,
                              const SteamGame& game, const Telling& how) {
    // The reason is chosen in order. First comes a recorded library that is not there, then a
    // recorded library that none of the copies is marked as, then a record that names none of
    // them.
    const std::string why =
        !game.recordedAbsent.empty()
            ? "Steam's record puts it in " + named(game.recordedAbsent.front()) +
                  ", which Steam lists, but which is not there (is its disk mounted?)"
        : !game.recorded.empty() && std::none_of(copies.begin(), copies.end(),
                                                 [](const SteamCopyCheck& c) { return c.copy.recorded; })
            ? "Steam's record puts it in " + named(game.recorded.front()) + ", which holds no copy of it"
            : "Steam's record does not say which of them it starts";
    // The library count picks the singular or the plural: "1 library", "2 libraries".
    std::string out = paragraph("Cannot tell which copy this Steam shortcut starts: Steam has app " +
                                std::to_string(steam.app) + " in " + std::to_string(copies.size()) +
                                (copies.size() == 1 ? " library" : " libraries") + ", and " + why + ".") +
                      "\n";
    out += field("Shortcut", named(steam.path) + ", Steam's app " + std::to_string(steam.app) + ":");
    for (const SteamCopyCheck& copy : copies) {
        // The library Steam's record names is labelled Recorded, and the others Copy.
        out += "\n" + field(copy.copy.recorded ? "Recorded" : "Copy", named(copy.copy.folder));
        // A copy with no game in it is still listed, with that said, so every library Steam has is
        // accounted for.
        if (copy.check.beside.empty()) out += field("", "no executable in it is the game");
        out += folderGames(copy.check);
    }
    const std::string way =
        "In Steam, open the game's folder (Manage, Browse local files) to see which copy it starts, then " +
        checkAFile(how, "the .exe there");
    // followedBy puts the second sentence on the same line when the first ends in words, as
    // checkAFile's does on both platforms. lowerFirst turns startFromLauncher's "Start" into
    // "start" after "Or".
    out += "\n" + field("What to do", followedBy(way, "Or " + lowerFirst(startFromLauncher(how, "Steam")))) ;
    return out;
}

std::string besideLine(const FileCheck& check, const Telling& how) {
    std::string line;
    // Each line is put after "; ", so the whole can follow a sentence before its full stop.
    for (const std::string& words : besideWords(check, how)) line += "; " + words;
    return line;
}

// Processes of the file's name that run another file, or one that cannot be
// proven to be it: each named, with where it runs from and how to check it.
// More than two fit no console beside the verdict and what to do: said in
// one line, with the command that lists them, each with its own.
constexpr std::size_t kOthersListed = 2;

// There are three shapes by count. More than kOthersListed get one field with the --process
// command that lists them. Two get a shared heading and a line with a command each. One gets a
// field of its own, and none gives an empty string. On Windows the prompt adds that the command is
// for a command prompt.
std::string otherProcessLines(const std::vector<RunningGame>& others, const std::string& name, const Telling& how) {
    const std::string prompt = how.speech == Speech::Windows ? ", from a command prompt:" : ":";
    if (others.size() > kOthersListed) {
        return "\n" + field("Running", std::to_string(others.size()) + " other processes of this name run a file that "
                                       "is not this one, or cannot be proven to be (other installs, copies, a "
                                       "sandbox's or an overlay's view). To list them, each with the command that "
                                       "checks it" + prompt + commandLine(how, {"--process", name}));
    }
    if (others.size() > 1) {
        // Several (installs, copies): said once, then a line and a command each.
        std::string list = "Other processes of this name run a file that is not this one, or cannot be proven to be "
                           "(other installs, copies, a sandbox's or an overlay's view, this file as it was before it "
                           "was written). To check one" + prompt + "\n";
        for (const RunningGame& other : others) {
            // Each process says what it runs: this file as it was when it started, nothing
            // readable, or the file named. Each line ends with its own pid command, whose newlines
            // set the next line apart.
            list += "process " + std::to_string(other.pid) +
                    (other.fileChanged ? " runs this file as it was when it started (written since)"
                     : other.path.empty()
                         ? " (its path cannot be read)"
                         : " runs " + namedFileOf(other)) +
                    pidCommand(how, other.pid);
        }
        return "\n" + field("Running", list);
    }
    std::string out;
    for (const RunningGame& other : others) {
        // A process running this file as it was before it was written gets its own wording: the
        // answer given is for the file as it is now.
        if (other.fileChanged) {
            out += field("Running", whoRuns(other) + " runs this file as it was when the game started: the file has "
                                    "been written since (an update, a patch), so the game's memory is no answer "
                                    "for it, and this answer is the file's as it is now. To check that game" +
                                        prompt + pidCommand(how, other.pid));
            continue;
        }
        // Later processes continue under the first Running label.
        out += field(out.empty() ? "Running" : "",
                     whoRuns(other) + " runs a file of this name" +
                         (other.path.empty()
                              ? ""
                              : ", " + namedFileOf(other) + ",") +
                         " that is not this one, or cannot be proven to be (another install, a copy, a sandbox's or "
                         "an overlay's view). To check that game" + prompt + pidCommand(how, other.pid));
    }
    // A leading newline sets the block apart from the report, but only when there is a block.
    return out.empty() ? "" : "\n" + out;
}

// The refused and other processes follow whichever report is chosen, in that order. A file that
// holds all its values gets toldReport and a paragraph per running game. A file that hides some is
// answered by its running games when there are any.
std::string fileReport(const std::string& path, const PeImage& image, const FileCheck& check,
                       const RunningGames& running, const Telling& how) {
    // A process of the file's name this user may not read may be its game: said, with what to do.
    const std::string refused =
        running.refused.empty() ? "" : "\n" + field("Running", "a process of this name runs, but could not be read, "
                                                              "so whether it is this game cannot be told.") +
                                           refusedReport(running.refused, how, fileCommand(how, path));
    // The file's name without its folder is what the --process command lists processes by.
    const std::string others = otherProcessLines(running.others, textOf(pathOf(path).filename()), how);
    std::string out;
    if (!check.hidden.empty()) {
        out = (running.games.empty() ? hiddenReport(path, image, check, how)
                                     : answeredByRunningGame(path, image, check, running.games, how)) +
              refused + others;
    } else {
        out = toldReport(path, image, check, running.games, how) + runningLines(running.games) + refused + others;
    }
    return out;
}
