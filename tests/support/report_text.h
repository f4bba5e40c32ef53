#pragma once

// The checker's text as the tests read it.

#include <string>

// The first paragraph of a text (to its first empty line), its lines joined
// with spaces: a report's verdict as it was before it was wrapped to fit the console.
std::string joinedParagraph(const std::string& text);

// The whole text with each field's wrapped lines, and each paragraph's, joined again.
std::string unwrapped(const std::string& text);

// A message on standard error as it was before it was wrapped to fit the
// console: its lines joined with spaces, but a command's, which stands on a
// line of its own.
std::string oneLine(const std::string& text);

// The words of an answer, out and err alike, as one line: wrapped lines and
// padded fields joined by one space each.
std::string squeezed(const std::string& text);

// The text with each {home} as `home`: expected words for a test's own home folder.
std::string withHome(std::string text, const std::string& home);

// A message on standard error as a player reads it: a sentence, ended by a
// full stop or by a command on its own line, every line within 80 columns.
bool isMessage(const std::string& text);
