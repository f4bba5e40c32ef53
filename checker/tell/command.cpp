#include "checker/tell/command.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <utf8proc.h>

#include "checker/find/paths.h"
#include "text/text.h"

namespace {

// Words a POSIX shell passes on as they stand; any other byte is quoted, and
// zsh takes a word that begins with = for a command's path.
bool plainForShell(const std::string& word) {
    return !word.empty() && word[0] != '=' && std::all_of(word.begin(), word.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::strchr("_./:=@%+,-", c) != nullptr;
           });
}

// Inside single quotes nothing is special but the quote itself, which ends them:
// ' becomes '\'' (end, an escaped quote, begin again). A name with a control
// character, or a byte that is not UTF-8, is given as "$(printf '...')" with
// each such byte in octal: bash, zsh and dash (sh on Debian and Ubuntu) alike
// read it, and printing the command breaks neither the line nor the terminal.
// $(...) drops the newlines that end its output: those, rare at the end of a
// file's name, stand as they are in single quotes after it.
std::string posixQuoted(const std::string& word) {
    if (plainForShell(word)) return word;
    std::size_t kept = word.size();
    while (kept > 0 && word[kept - 1] == '\n') --kept;
    std::string format;
    bool anyEscaped = false;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(word.data());
    for (std::size_t at = 0; at < kept;) {
        utf8proc_int32_t letter = 0;
        const utf8proc_ssize_t length =
            utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(kept - at), &letter);
        const bool control = length <= 0 || letter < 0x20 || (letter >= 0x7F && letter < 0xA0);
        if (control) {
            const std::size_t count = length <= 0 ? 1 : static_cast<std::size_t>(length);
            for (std::size_t i = 0; i < count; ++i) format += textf("\\%03o", bytes[at + i]);
            anyEscaped = true;
            at += count;
            continue;
        }
        const char c = word[at];
        format += c == '\'' ? "'\\''" : c == '\\' ? "\\\\" : c == '%' ? "%%" : word.substr(at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
    }
    if (anyEscaped) return "\"$(printf '" + format + "')\"" + (kept < word.size() ? "'" + word.substr(kept) + "'" : "");
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// cmd takes what stands between double quotes as it is, but for %, which it
// expands everywhere. A % is given outside the quotes, between two of them
// ("%"): text between two % is then a variable's name only if it holds a ",
// which none does, so a prompt (and cmd /c) leaves it as it stands, as real
// cmd and Wine's do; the C runtime joins the pieces into one argument. (A ^%
// outside the quotes would do in real cmd, but Wine's keeps the ^ there.)
// Backslashes before a quote are doubled, as the C runtime halves them there;
// Windows names hold no ".
std::string cmdQuoted(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_of(" \t&|<>^()%!;,=\"'`$") == std::string::npos &&
                       std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (plain) return word;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : word) {
        if (c == '%') {
            quoted += std::string(backslashes, '\\') + "\"%\"";
            backslashes = 0;
            continue;
        }
        backslashes = c == '\\' ? backslashes + 1 : 0;
        quoted += c;
    }
    return quoted + std::string(backslashes, '\\') + "\"";
}

}  // namespace

std::string shellWord(Speech speech, const std::string& word) {
    // A Windows name holds no control character; one that does (on another
    // system) is shown, not printed to the console.
    return speech == Speech::Linux ? posixQuoted(word) : cmdQuoted(shownName(word));
}

std::string commandText(const Telling& how, const std::vector<std::string>& words) {
    std::string text = shellWord(how.speech, how.program);
    for (const std::string& word : words) text += " " + shellWord(how.speech, word);
    return text;
}

std::string commandLine(const Telling& how, const std::vector<std::string>& words) {
    // Names in it keep their spaces: the mark keeps the whole line from being wrapped.
    return "\n" + std::string(1, kCommandMark) + commandText(how, words) + "\n";
}

std::string absolutePath(const std::string& path) {
    const std::string named = textOf(systemAbsolute(pathOf(path)));
    // Never taken for an option.
    return named.empty() || named[0] != '-' ? named : "./" + named;
}

std::string fileCommand(const Telling& how, const std::string& path) {
    std::vector<std::string> words;
    if (how.details) words.push_back("--details");
    if (!how.settings.empty()) {
        words.push_back("--settings");
        words.push_back(absolutePath(how.settings));
    }
    words.push_back(absolutePath(path));
    return commandLine(how, words);
}

std::string runningCommand(const Telling& how) {
    return commandLine(how, how.details ? std::vector<std::string>{"--details"} : std::vector<std::string>{});
}

std::string pidCommand(const Telling& how, unsigned pid) {
    std::vector<std::string> words;
    if (how.details) words.push_back("--details");
    words.push_back("--pid");
    words.push_back(std::to_string(pid));
    return commandLine(how, words);
}

std::string checkAFile(const Telling& how, const std::string& described) {
    if (how.speech == Speech::Windows) return "drag " + described + " onto menupatch-check.";
    // In words: a command with a placeholder in it would not run as printed.
    return "run menupatch-check with the path of " + described + ".";
}

std::string checkTheRunningGame(const Telling& how) {
    if (how.speech == Speech::Windows) return "double-click menupatch-check while the game runs.";
    return "while the game runs under Wine or Proton, run:" + runningCommand(how);
}

std::string otherPrefixesLine(const Telling& how) {
    if (!how.ownWinePrefixOnly) return "";
    return "Under Wine, menupatch-check.exe sees only the games of its own Wine prefix: a game in Proton's prefix "
           "or another launcher's is not among them. menupatch-check for Linux (in the Linux archive) sees every "
           "one; from a Linux terminal, while the game runs, run:" +
           runningCommand(Telling{Speech::Linux, how.details, "menupatch-check", ""});
}

std::string startFromLauncher(const Telling& how, const std::string& launcher) {
    if (how.speech == Speech::Windows) return "Start the game from " + launcher + ", then double-click menupatch-check while it runs.";
    return "Start the game from " + launcher + "; while it runs, run:" + runningCommand(how);
}

std::string followedBy(const std::string& first, const std::string& next) {
    return first + (!first.empty() && first.back() == '\n' ? "" : " ") + next;
}

std::string asRoot(const std::string& command) {
    const std::size_t mark = command.find(kCommandMark);
    return mark == std::string::npos ? command : command.substr(0, mark + 1) + "sudo " + command.substr(mark + 1);
}
