#include "checker/tell/file_report.h"

#include <windows.h>

#include <algorithm>

#include "checker/find/paths.h"
#include "checker/tell/running_report.h"
#include "checker/tell/words.h"
#include "plugin/menu_row.h"
#include "plugin/settings_flag.h"
#include "text/row_table.h"
#include "text/text.h"

namespace {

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
    const HostRegion region = imageRegion(image, address);
    if (!region.committed) return "outside the executable's sections";
    const ImageSection* section = sectionAt(image, address);
    if (section == nullptr) return std::string("in the executable's headers (") + protectionWords(region.protection) + ")";
    return "in section " + section->name + " (" + protectionWords(region.protection) + ")";
}

std::string verdictLine(const FileCheck& check) {
    if (check.check == HostCheck::Fit) {
        return std::string("Build ") + buildName(*check.build) + ": the plug-in will apply.";
    }
    return notLaidOut(*check.build, check.signature) + "the plug-in will leave this game untouched (" +
           reasonOf(check.check) + ").";
}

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
            if (!menuRowsAt(check.pageBase, &first)) {
                return "the menu page address " + hex(check.pageBase) +
                       " would put the rows past the end of memory";
            }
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
    const std::string folder = shownName(textOf(pathOf(s.path).parent_path()));
    const std::string file = shownName(s.path);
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
            return "the game reads " + shownName(choice.copy) + ": Windows keeps a copy of the files that a game "
                   "without a manifest changes under Program Files, ProgramData or the Windows folder, in "
                   "the player's VirtualStore, and gives the game that copy instead of the file in its folder.";
        case SettingsSource::NotVirtualised:
            return "the game's manifest names an execution level, so Windows does not redirect it to the "
                   "VirtualStore: it reads the file in its folder, not the copy " + shownName(choice.copy) + ".";
    }
    return "";
}

std::string flagOperandLine(HostAddress at, std::uint32_t before, std::uint32_t after) {
    return textf("Flag operand at %s: %s -> %s (the flag byte's address)\n", hex(at).c_str(),
                 hex(before).c_str(), hex(after).c_str());
}

// The value the plug-in reads at a place, in words.
std::string valueWords(const HostProfile& build, const HiddenValue& value) {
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

std::string inSection(const std::string& section) {
    return section.empty() ? "in the executable's headers" : "in section " + section;
}

// Why the file does not hold values as the game will have them: all in one
// section, for one reason (the first value's; the measure's range over all).
std::string hiddenWords(const std::vector<const HiddenValue*>& values) {
    const HiddenValue& first = *values.front();
    const std::string where = inSection(first.section);
    const bool one = values.size() == 1;
    switch (first.held) {
        case Held::InFile: {
            if (first.notCode) return where + ", whose bytes around " + (one ? "it are" : "them are") +
                                      " not plain x86 code: " + codeWords(first.code);
            double lowest = 8;
            double highest = 0;
            for (const HiddenValue* value : values) {
                lowest = std::min(lowest, value->entropy.bitsPerByte);
                highest = std::max(highest, value->entropy.bitsPerByte);
            }
            const std::string measured = lowest == highest ? textf("%.2f", lowest) : textf("%.2f to %.2f", lowest, highest);
            return where + ", whose bytes around " + (one ? "it look" : "them look") + " encrypted or compressed: " +
                   measured + textf(" bits per byte over %u bytes, where plain code stays below %.2f",
                                    first.entropy.window, packedEntropyFor(first.entropy.window));
        }
        case Held::NoRawData:
            return where + ", which has no data in the file: it is filled when the game starts, if at all";
        case Held::PastRawData:
            return where + ", past the end of its data in the file: " + (one ? "it is" : "they are") +
                   " filled when the game starts, if at all";
        case Held::PastEndOfFile: return where + ", past the end of the file, which is cut short";
        case Held::NotMapped: break;
    }
    return "outside the executable's sections";
}

// The hidden values grouped by section and reason, in the order they were read.
std::vector<std::string> hiddenLines(const FileCheck& check) {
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
            values += (values.empty() ? "" : ", ") + valueWords(*check.build, *value) + " at " + hex(value->address);
        }
        lines.push_back(values + ": " + hiddenWords(group));
    }
    return lines;
}

// What a packer or wrapper usually leaves, as support for the words; empty where none.
std::string signsWords(const PackerSigns& signs) {
    std::string words;
    if (!signs.upxSections.empty()) {
        std::string names;
        for (const std::string& name : signs.upxSections) names += (names.empty() ? "" : ", ") + name;
        words = "UPX's sections (" + names + ")";
    }
    if (signs.entryOutsideCode) {
        const std::string entry = signs.entrySection.empty() ? "outside its sections" : "in section " + signs.entrySection;
        const std::string first = signs.firstCodeSection.empty()
                                      ? ", and no section is marked as code"
                                      : ", not in " + signs.firstCodeSection + ", its first section of code";
        words += (words.empty() ? "its" : "; its") + std::string(" entry point lies ") + entry + first;
    }
    return words;
}

// Each executable beside it that the plug-in applies to, or that hides its code, in words.
std::vector<std::string> besideWords(const FileCheck& check) {
    std::vector<std::string> lines;
    for (const BesideGame& game : check.beside) {
        const std::string name = shownName(textOf(pathOf(game.path).filename()));
        if (game.build != nullptr) {
            lines.push_back(name + " beside it is build " + buildName(*game.build) +
                            ": the plug-in will apply to it");
        } else {
            lines.push_back(name + " beside it cannot be told from its file (packed or encrypted): check it "
                                   "while it runs, with --process " + name);
        }
    }
    return lines;
}

std::string besideReport(const FileCheck& check) {
    if (!check.besideLooked) return "";
    std::vector<std::string> lines = besideWords(check);
    if (lines.empty()) {
        if (check.besideRead == 0) return "";
        lines.push_back("none of the " + std::to_string(check.besideRead) +
                        " other executables in its folder is one of the builds");
    } else if (std::any_of(check.beside.begin(), check.beside.end(),
                           [](const BesideGame& game) { return game.build != nullptr; })) {
        lines.push_back("If this is the game's launcher, check that one instead: it is likely the game.");
    }
    if (check.besideNotRead != 0) {
        lines.push_back("(" + std::to_string(check.besideNotRead) +
                        " more executables in its folder were not read: name the game's own)");
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += field(i == 0 ? "Beside it" : "", lines[i]);
    return out;
}

// The file and what it does not hold: the executable, the values, the signs.
std::string hiddenDetails(const std::string& path, const PeImage& image, const FileCheck& check) {
    std::string out;
    if (!check.shortcut.empty()) out += field("Shortcut", shownName(check.shortcut) + ", followed to:");
    out += field("Executable", shownName(path));
    out += field("", "PE32 for i386, image base " + hex(image.imageBase) + ", " +
                         std::to_string(image.sections.size()) + " sections");
    const std::vector<std::string> hidden = hiddenLines(check);
    for (std::size_t i = 0; i < hidden.size(); ++i) out += field(i == 0 ? "Not in file" : "", hidden[i]);
    const std::string signs = signsWords(check.signs);
    if (!signs.empty()) out += field("Signs", signs);
    return out;
}

std::string hiddenReport(const std::string& path, const PeImage& image, const FileCheck& check) {
    std::string out = std::string("Cannot tell from the file: what the plug-in reads is not in it as the game will "
                                  "have it (") + hiddenReason(check) + ").\n\n";
    out += hiddenDetails(path, image, check);
    const std::string name = shownName(textOf(pathOf(path).filename()));
    out += field("What to do",
                 "Start the game with menupatch.dll in its folder; while it runs, drag this file onto "
                 "menupatch-check again, or double-click menupatch-check (from a prompt: menupatch-check --process " +
                     name + "). That reads the game's memory as it runs.");
    return out + besideReport(check);
}

// The file cannot tell, and the game runs from it: its answer first, then why
// the file could not give it.
std::string answeredByRunningGame(const std::string& path, const PeImage& image, const FileCheck& check,
                                  const std::vector<RunningGame>& running) {
    std::string out;
    for (const RunningGame& game : running) {
        const std::string report = runningGameReport(game);
        const std::size_t firstLineEnd = report.find('\n') + 1;
        out += (out.empty() ? "" : "\n") + report.substr(0, firstLineEnd) + "\n";
        out += field("Answered by",
                     "the running game, " + whoRuns(game) + ", which runs this file: the file cannot tell, since "
                     "what the plug-in reads is " + hiddenReason(check) + ".");
        out += report.substr(firstLineEnd);
    }
    return out + "\nThe file\n" + hiddenDetails(path, image, check);
}

std::string runningLines(const std::vector<RunningGame>& running) {
    std::string out;
    for (const RunningGame& game : running) {
        out += "\nIn the running game (pid " + std::to_string(game.pid) + "): " + runningState(game) + ".\n";
    }
    return out;
}

// The verdict read from the file, and what the plug-in will change.
std::string toldReport(const std::string& path, const PeImage& image, const FileCheck& check) {
    std::string out = verdictLine(check) + "\n\n";
    if (!check.shortcut.empty()) out += field("Shortcut", shownName(check.shortcut) + ", followed to:");
    out += field("Executable", shownName(path));
    out += field("", "PE32 for i386, image base " + hex(image.imageBase) + ", " +
                            std::to_string(image.sections.size()) + " sections");
    out += field("Build", buildLine(check));
    const std::string source = settingsSourceWords(check.settingsChoice);
    if (!source.empty()) out += field("Settings", source);
    if (check.canMove) {
        out += field("Warning",
                   "this executable can be moved at load (it has relocations and asks for a dynamic "
                   "base), so the fixed addresses the plug-in uses need not hold in the running game: "
                   "check the running game with --process.");
    }
    if (check.check != HostCheck::Fit) {
        out += field("Why", whyLine(image, check));
        out += field("What to do",
                   "The plug-in knows three builds of the game. This executable is none of them, or has "
                   "been changed since (by an update or another patch). With one of the known builds the "
                   "plug-in applies.");
        out += besideReport(check);
        if (!check.rowsBefore.empty()) {
            out += textf("\nMenu page at %s, rows from +%u, as the executable has them:\n\n",
                         hex(check.pageBase).c_str(), kRowBlockOffset);
            out += rowTable("Now", check.rowsBefore.data());
        }
        return out;
    }
    const HostProfile& b = *check.build;
    out += field("Checked",
               "the slots at " + hex(b.pageSlot) + " and " + hex(b.flagSourceSlot) +
                   " can be read, the operand at " + hex(b.flagDestSlot) +
                   " is there, the nine rows and the flag byte can be written, and the routines at " +
                   hex(b.enterSettingsDirRoutine) + " and " + hex(b.setDirRoutine) + " are code.");
    out += textf("\nWhen the game loads it, the plug-in will change:\n\n");
    out += flagOperandLine(b.flagDestSlot, check.operandBefore, check.operandAfter);
    out += textf("Menu page at %s, rows from +%u:\n\n", hex(check.pageBase).c_str(), kRowBlockOffset);
    out += rowTable("Before", check.rowsBefore.data());
    out += "\n";
    out += rowTable("After", check.rowsAfter.data());
    out += textf("\nFlag byte at %s:    %s -> %s (%s)\n", hex(check.flagAddress).c_str(),
                 hexNumber(check.flagBefore, 2).c_str(), hexNumber(check.flagAfter, 2).c_str(),
                 settingsWords(check).c_str());
    out += textf("\nIt reads the settings file between two calls of the game's own routines: %s\n"
                      "(which makes the settings folder current) and %s (with \"\").\n",
                 hex(b.enterSettingsDirRoutine).c_str(), hex(b.setDirRoutine).c_str());
    return out;
}

}  // namespace

std::string besideLine(const FileCheck& check) {
    std::string line;
    for (const std::string& words : besideWords(check)) line += "; " + words;
    return line;
}

std::string fileReport(const std::string& path, const PeImage& image, const FileCheck& check,
                       const RunningGames& running) {
    // A process of the file's name this user may not read may be its game: said, with what to do.
    const std::string refused =
        running.refused.empty() ? "" : "\n" + field("Running", "a process of this name runs, but could not be read, "
                                                              "so whether it is this game cannot be told.") +
                                           refusedReport(running.refused);
    if (!check.hidden.empty()) {
        return (running.games.empty() ? hiddenReport(path, image, check)
                                      : answeredByRunningGame(path, image, check, running.games)) +
               refused;
    }
    return toldReport(path, image, check) + runningLines(running.games) + refused;
}
