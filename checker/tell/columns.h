#pragma once

// How wide a text stands in a terminal, for the wrapping of every answer.

#include <cstddef>
#include <string>

// Stands for a space inside a name while lines are wrapped; shownName never
// leaves one in a name (it is a control character).
constexpr char kSpaceInName = '\x1F';

// Columns a text takes in a terminal: East Asian wide and fullwidth letters
// two, combining marks and control characters none, others one (a byte that
// is not UTF-8 too, shown as one letter); kSpaceInName one, the space it stands for.
std::size_t columns(const std::string& text);
