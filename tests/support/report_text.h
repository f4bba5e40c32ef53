#pragma once

// The checker's text as the tests read it.

#include <string>

// The first paragraph of a text (to its first empty line), its lines joined
// with spaces: a report's verdict as it was before it was wrapped to fit the console.
std::string joinedParagraph(const std::string& text);

// The whole text with each field's wrapped lines, and each paragraph's, joined again.
std::string unwrapped(const std::string& text);
