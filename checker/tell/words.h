#pragma once

// The words every report of menupatch-check shares: addresses as the game's,
// the reasons the plug-in leaves a game alone, labelled fields.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "checker/decide/game_check.h"
#include "checker/tell/columns.h"

// Addresses as the game's: six hex digits.
std::string hex(std::uint64_t value);

// Short reasons for the verdict line; the details say where and why.
const char* reasonOf(HostCheck check);

// How a verdict that the plug-in does not apply begins.
std::string notLaidOut(const HostProfile& build, bool signature);

// "Label        text", the text wrapped under itself at word breaks to fit
// kColumns. A command (command.h) in the text stands on a line of its own.
std::string field(const std::string& label, const std::string& text);

// A name of a file, folder or process as a report shows it (shownName), kept
// whole when lines are wrapped: its spaces are not word breaks. keptWhole()
// gives them back as spaces, once the report is wrapped.
std::string named(const std::string& name);
std::string keptWhole(std::string text);

// A running game's file (or folder) as a report names it: where only the
// game's own root leads there (Linux's /proc/PID/root/...), said so, as no
// file the player sees is that one.
// One deleted or replaced on disk since the game started is said to be.
std::string namedProcessFile(const std::string& path, bool throughItsRoot, bool replaced = false);

// A line of text wrapped at word breaks to fit kColumns, and ended.
std::string paragraph(const std::string& text);

// Begins a line of a text that is a command (command.h): it stands on a line
// of its own, indented, and is never wrapped. keptWhole() takes it away.
constexpr char kCommandMark = '\x1E';

// The console width of the Windows versions players have: every line fits.
constexpr std::size_t kColumns = 80;
// And its height, of which the prompt after the answer takes a row.
constexpr std::size_t kConsoleRows = 25;

// The rows a console kColumns wide shows `text` in: a line longer than that
// (a command, never wrapped) takes more than one.
std::size_t terminalRows(const std::string& text);

// Every line of `text` that is longer than kColumns, wrapped at word breaks;
// a field's continuation under its text, others flush left. A word longer than
// a line's room (a long path) stands whole on a line of its own; a command's
// line is never wrapped.
std::string wrapLines(const std::string& text);

// How a player of each platform uses the checker.
enum class Speech {
    Windows,  // drags a file onto menupatch-check.exe, or double-clicks it
    Linux,    // types commands, for games under Wine or Proton
};

// What is told, and how much.
struct Telling {
    Speech speech = Speech::Windows;
    bool details = false;  // the addresses, rows and tables too (--details)
    // The checker as a command the player types reaches it: its full path, or
    // its bare name where the shell found it through PATH.
    std::string program = "menupatch-check";
    std::string settings;  // --settings as the player gave it; empty: none
    // Run under Wine, it sees only its own prefix's games (Processes::ownWinePrefixOnly).
    bool ownWinePrefixOnly = false;
};

// A measure and the limit it was held to, printed with as many decimals as
// it takes for one over the limit to read as over it ("3.03%" and "3.00%",
// not "3.0%" and "3.0%"); `decimals` the fewest.
std::pair<std::string, std::string> measureAndLimit(double measure, double limit, int decimals);

// Why the file cannot tell, in a few words.
const char* hiddenReason(const FileCheck& check);

// What the code measure found, in words.
std::string codeWords(const CodeMeasure& code);
