/*
 * Undoes the console layout of the checker's text so tests can compare words: a field's label
 * fills 13 columns (12 characters and a space), lines stop at 80 columns as columns() counts them,
 * and commands stand on their own lines indented four spaces.
 */
#include "tests/support/report_text.h"

#include <algorithm>

#include "checker/tell/columns.h"

std::string joinedParagraph(const std::string& text) {
    // With no empty line find gives npos and the whole text counts; "a\n  b\n" gives "a b".
    const std::string first = text.substr(0, text.find("\n\n"));
    std::string joined;
    for (std::size_t at = 0; at < first.size();) {
        const std::size_t end = std::min(first.find('\n', at), first.size());
        // A command's line, indented, joins without its indent.
        const std::string line = first.substr(at, end - at);
        joined += (joined.empty() ? "" : " ") + line.substr(std::min(line.find_first_not_of(' '), line.size()));
        at = end + 1;
    }
    return joined;
}

std::string unwrapped(const std::string& text) {
    // A name too long for the room after a field's label stands on a line of
    // its own, from the first column: joined to its field again, the label
    // (alone on its line) padded as a field's is.
    std::string joined;
    std::string previous;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        // The previous line belongs to a field: a continuation indented 13, a line with a label
        // (column 12 a space), or a label alone of at most 12 characters.
        const bool inField = previous.rfind(std::string(13, ' '), 0) == 0 ||
                             (previous.size() > 13 && previous[12] == ' ' && previous[0] != ' ') ||
                             (!previous.empty() && previous.size() <= 12 && previous[0] != ' ');
        // A new field: a capital, only letters and spaces to column 12, text from column 13.
        const bool fieldStart = line.size() > 13 && line[0] >= 'A' && line[0] <= 'Z' && line[12] == ' ' &&
                                line[13] != ' ' &&
                                std::all_of(line.begin(), line.begin() + 13, [](char c) {
                                    return c == ' ' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                                });
        // An unindented line wider than the 67 columns after a label, under a field and not
        // starting one, is a moved name; joined then ends in the previous line's newline.
        if (!line.empty() && line[0] != ' ' && !fieldStart && inField && columns(line) > 80 - 13) {
            joined.pop_back();
            // After a lone label such as "Game", 9 spaces bring the name to column 13.
            joined += previous.size() <= 12 ? std::string(13 - previous.size(), ' ') : " ";
        }
        joined += line + (end < text.size() ? "\n" : "");
        previous = line;
        at = end + 1;
    }
    // A field's continuation, under its text.
    const std::string wrap = "\n" + std::string(13, ' ');
    for (std::size_t at; (at = joined.find(wrap)) != std::string::npos;) joined.replace(at, wrap.size(), " ");
    return joined;
}

std::string oneLine(const std::string& text) {
    std::string joined;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        // A command gets a break before and after it, and a line after a break starts anew;
        // "Cannot read\nthe file.\n" becomes "Cannot read the file.\n".
        const bool command = line.rfind("    ", 0) == 0;
        joined += (joined.empty() ? "" : command || joined.back() == '\n' ? "\n" : " ") + line;
        if (command) joined += "\n";
        at = end + 1;
    }
    return joined.empty() || joined.back() == '\n' ? joined : joined + "\n";
}

std::string squeezed(const std::string& text) {
    std::string out;
    for (char c : oneLine(text)) {
        // A newline counts as a space; a space or newline after a space is dropped.
        if ((c == ' ' || c == '\n') && !out.empty() && out.back() == ' ') continue;
        out += c == '\n' ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string withHome(std::string text, const std::string& home) {
    // Going on past the inserted home keeps one that holds {home} itself from being replaced
    // again.
    for (std::size_t at = 0; (at = text.find("{home}", at)) != std::string::npos; at += home.size()) {
        text.replace(at, 6, home);
    }
    return text;
}

bool isMessage(const std::string& text) {
    // It ends in words with a full stop, or with a command on its own line.
    const std::size_t last = text.rfind('\n', text.size() - std::min<std::size_t>(text.size(), 2));
    const bool command = text.compare(last == std::string::npos ? 0 : last + 1, 4, "    ") == 0;
    if (text.size() < 2 || (text.compare(text.size() - 2, 2, ".\n") != 0 && !command)) return false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (columns(text.substr(at, end - at)) > 80) return false;
        at = end + 1;
    }
    return true;
}
