#pragma once

// The words every report of menupatch-check shares: addresses as the game's,
// the reasons the plug-in leaves a game alone, labelled fields.

#include <cstdint>
#include <string>

#include "checker/decide/game_check.h"

// Addresses as the game's: six hex digits.
std::string hex(std::uint64_t value);

// Short reasons for the verdict line; the details say where and why.
const char* reasonOf(HostCheck check);

// How a verdict that the plug-in does not apply begins.
std::string notLaidOut(const HostProfile& build, bool signature);

// "Label        text", the text wrapped under itself at word breaks.
std::string field(const std::string& label, const std::string& text);

// Why the file cannot tell, in a few words.
const char* hiddenReason(const FileCheck& check);

// What the code measure found, in words.
std::string codeWords(const CodeMeasure& code);
