#include "checker/tell/words.h"

#include <algorithm>
#include <cstdio>

#include "checker/read/code_measure.h"
#include "text/text.h"

std::string hex(std::uint64_t value) { return hexNumber(value, 6); }

const char* reasonOf(HostCheck check) {
    switch (check) {
        case HostCheck::Fit: break;
        case HostCheck::PageSlot: return "the menu page's address cannot be read";
        case HostCheck::FlagSourceSlot: return "the flag byte's address cannot be read";
        case HostCheck::FlagOperand: return "the place in the game's code it changes is not there";
        case HostCheck::MenuRows: return "the menu page is not writable game data";
        case HostCheck::FlagByte: return "the flag byte is not writable game data";
        case HostCheck::EnterSettingsDirRoutine: return "the routine that enters the settings folder is not code";
        case HostCheck::SetDirRoutine: return "the routine called after the settings file is not code";
    }
    return "";
}

std::string notLaidOut(const HostProfile& build, bool signature) {
    const std::string name = buildName(build);
    if (signature) return "Build " + name + "'s signature, but not laid out as build " + name + ": ";
    return "Not laid out as any known build: ";
}

namespace {

constexpr std::size_t kIndent = 13;
// Stands for a space inside a name while lines are wrapped; shownName never
// leaves one in a name (it is a control character).
constexpr char kSpaceInName = '\x1F';

// Columns a text takes: one for each character, whatever its bytes.
std::size_t columns(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// `text` in lines of kColumns at the most, the first after `first`, the others
// after `indent` spaces.
std::string wrapped(const std::string& first, const std::string& text, std::size_t indent) {
    std::string lines;
    std::string line = first;
    bool empty = true;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        if (!empty && columns(line) + 1 + columns(word) > kColumns) {
            lines += line + "\n";
            line = std::string(indent, ' ');
            empty = true;
        } else if (!empty) {
            line += ' ';
        }
        line += word;
        empty = false;
        at = end + 1;
    }
    return lines + line + "\n";
}

}  // namespace

std::string named(const std::string& name) {
    std::string shown = shownName(name);
    std::replace(shown.begin(), shown.end(), ' ', kSpaceInName);
    return shown;
}

std::string keptWhole(std::string text) {
    std::replace(text.begin(), text.end(), kSpaceInName, ' ');
    return text;
}

std::string field(const std::string& label, const std::string& text) {
    return wrapped(label + std::string(kIndent - std::min(kIndent, label.size()), ' '), text, kIndent);
}

std::string paragraph(const std::string& text) { return wrapped("", text, 0); }

std::string wrapLines(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (columns(line) <= kColumns) {
            out += line + (end < text.size() ? "\n" : "");
            continue;
        }
        // A field: its label, then its text from column 13.
        const bool isField = line.size() > kIndent && line[kIndent - 1] == ' ' && line[kIndent] != ' ' &&
                             line.find_first_not_of(' ') < kIndent;
        const std::string lead = isField ? line.substr(0, kIndent) : line.substr(0, line.find_first_not_of(' '));
        std::string body = wrapped(lead, line.substr(lead.size()), isField ? kIndent : 0);
        if (end >= text.size()) body.pop_back();
        out += body;
    }
    return out;
}

std::string checkTheFile(Speech speech, const std::string& file) {
    // A command stays whole on its line, as a name does.
    return speech == Speech::Windows ? "drag " + file + " onto menupatch-check" : "run " + named("./menupatch-check") + " " + file;
}

std::string checkAFile(Speech speech, const std::string& described) {
    return speech == Speech::Windows ? "drag " + described + " onto menupatch-check"
                                     : "name " + described + ": " + named("./menupatch-check GAME.exe");
}

std::string checkTheRunningGame(Speech speech) {
    return speech == Speech::Windows
               ? "double-click menupatch-check while the game runs"
               : "run " + named("./menupatch-check") + ", naming nothing, while the game runs under Wine or Proton";
}

std::pair<std::string, std::string> measureAndLimit(double measure, double limit, int decimals) {
    int d = decimals;
    // Over the limit: as many decimals as it takes not to print the two alike.
    while (measure > limit && d < 6 && textf("%.*f", d, measure) == textf("%.*f", d, limit)) ++d;
    return {textf("%.*f", d, measure), textf("%.*f", d, limit)};
}

const char* hiddenReason(const FileCheck& check) {
    const auto any = [&check](bool (*is)(const HiddenValue&)) {
        return std::any_of(check.hidden.begin(), check.hidden.end(), is);
    };
    if (any([](const HiddenValue& v) { return v.held == Held::InFile && !v.notCode; })) {
        return "encrypted or compressed in the file, and restored when the game starts";
    }
    if (any([](const HiddenValue& v) { return v.notCode; })) {
        return "left in the file as zeros or as other bytes that stand for the code, and restored when the game "
               "starts";
    }
    return "not in the file at all: the game's code is unpacked into place when the game starts";
}

std::string codeWords(const CodeMeasure& code) {
    if (std::uint64_t{code.filler} * 4 > std::uint64_t{code.window} * 3) {
        return textf("%u of %u bytes are one instruction repeated (zeros, or one value), where code has other "
                     "instructions than padding",
                     code.filler, code.window);
    }
    const auto [share, limit] = measureAndLimit(code.oddPercent(), oddPercentFor(code.window), 1);
    return textf("%s%% of the %u instructions in %u bytes are ones compilers never emit, or no instruction at "
                 "all, where plain code stays below %s%%",
                 share.c_str(), code.instructions, code.window, limit.c_str());
}
