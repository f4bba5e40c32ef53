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

bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// `text` in lines of kColumns at the most, the first after `first`, the others
// after `indent` spaces. A line of the text that begins with kCommandMark is a
// command: on a line of its own, indented, never wrapped.
std::string wrapped(const std::string& first, const std::string& text, std::size_t indent) {
    std::string lines;
    std::string line = first;
    bool empty = true;  // no word on `line` yet
    const auto end = [&] {
        // A label alone keeps no spaces after it.
        lines += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
        line = std::string(indent, ' ');
        empty = true;
    };
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t lineEnd = std::min(text.find('\n', at), text.size());
        if (at < lineEnd && text[at] == kCommandMark) {
            if (!empty || !blank(line)) end();
            lines += std::string(std::max<std::size_t>(indent, 4), ' ') + text.substr(at, lineEnd - at) + "\n";
            at = lineEnd + 1;
            continue;
        }
        if (!empty) end();
        if (at == lineEnd && lineEnd < text.size()) lines += "\n";  // an empty line of the text stays
        while (at < lineEnd) {
            const std::size_t wordEnd = std::min(text.find(' ', at), lineEnd);
            const std::string word = text.substr(at, wordEnd - at);
            at = wordEnd + 1;
            // A name that fits a line, pushed past it by the marks around it
            // ("(" before, ", " or "):" after): the name stands on a line of
            // its own, its opening mark ends the line before, its closing
            // marks begin the next (else the terminal shows them on a row alone).
            const std::size_t open = std::min(word.find_first_not_of("(\"'"), word.size());
            const std::size_t close = std::max(word.find_last_not_of(",.;:)!?\"'") + 1, open);
            const std::string name = word.substr(open, close - open);
            if (columns(word) > kColumns && !name.empty() && columns(name) <= kColumns) {
                const bool openFits = columns(word.substr(0, close)) <= kColumns;
                if (!openFits && open > 0) line += (empty ? "" : " ") + word.substr(0, open);
                if (!empty || !blank(line) || !openFits) end();
                lines += (openFits ? word.substr(0, close) : name) + "\n";
                line += word.substr(close);
                empty = false;
                continue;
            }
            if (columns(line) + (empty ? 0 : 1) + columns(word) > kColumns && !(empty && blank(line))) {
                end();
            } else if (!empty) {
                line += ' ';
            }
            // Longer than the room after the indent: whole, on a line of its own.
            if (empty && indent + columns(word) > kColumns) line.clear();
            line += word;
            empty = false;
        }
        at = lineEnd + 1;
    }
    if (!empty || !blank(line) || lines.empty()) end();
    return lines;
}

// A command's line: its mark, after the indent.
bool isCommandLine(const std::string& line) {
    const std::size_t at = line.find_first_not_of(' ');
    return at != std::string::npos && line[at] == kCommandMark;
}

}  // namespace

std::string named(const std::string& name) {
    std::string shown = shownName(name);
    std::replace(shown.begin(), shown.end(), ' ', kSpaceInName);
    return shown;
}

std::string namedProcessFile(const std::string& path, bool throughItsRoot, bool replaced) {
    return named(path) + (throughItsRoot ? " (the game's own view, through its root)" : "") +
           (replaced ? " (deleted or replaced on disk since the game started)" : "");
}

std::string keptWhole(std::string text) {
    std::replace(text.begin(), text.end(), kSpaceInName, ' ');
    text.erase(std::remove(text.begin(), text.end(), kCommandMark), text.end());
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
        if (columns(line) <= kColumns || isCommandLine(line)) {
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

std::size_t terminalRows(const std::string& text) {
    std::size_t rows = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        rows += std::max<std::size_t>(1, (columns(text.substr(at, end - at)) + kColumns - 1) / kColumns);
        at = end + 1;
    }
    return rows;
}
