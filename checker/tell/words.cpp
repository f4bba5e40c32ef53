#include "checker/tell/words.h"

#include <algorithm>

#include "checker/read/code_measure.h"
#include "text/text.h"

std::string hex(std::uint64_t value) { return hexNumber(value, 6); }

const char* reasonOf(HostCheck check) {
    switch (check) {
        case HostCheck::Fit: break;
        case HostCheck::PageSlot: return "the menu page's address cannot be read";
        case HostCheck::FlagSourceSlot: return "the flag byte's address cannot be read";
        case HostCheck::FlagOperand: return "the flag operand is not part of the game's code";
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

std::string field(const std::string& label, const std::string& text) {
    constexpr std::size_t kIndent = 13;
    constexpr std::size_t kWidth = 96;
    std::string lines;
    std::string line = label + std::string(kIndent - label.size(), ' ');
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        const bool first = line.size() == kIndent;
        if (!first && line.size() + 1 + word.size() > kWidth) {
            lines += line + "\n";
            line = std::string(kIndent, ' ');
        } else if (!first) {
            line += ' ';
        }
        line += word;
        at = end + 1;
    }
    return lines + line + "\n";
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
    return "left to be filled when the game starts, as a packed game's code is";
}

std::string codeWords(const CodeMeasure& code) {
    if (std::uint64_t{code.filler} * 4 > std::uint64_t{code.window} * 3) {
        return textf("%u of %u bytes are one instruction repeated (zeros, or one value), where code has other "
                     "instructions than padding",
                     code.filler, code.window);
    }
    return textf("%.1f%% of the %u instructions in %u bytes are ones compilers never emit, or no instruction at "
                 "all, where plain code stays below %.1f%%",
                 code.oddPercent(), code.instructions, code.window, oddPercentFor(code.window));
}
