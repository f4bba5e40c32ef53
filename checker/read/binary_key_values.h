#pragma once

// Valve's KeyValues in their binary form, in which Steam keeps the games a
// player added from elsewhere (userdata/<user>/config/shortcuts.vdf): each key
// a type byte, its name ending in a NUL, then its value: 0x00 a block of keys
// up to 0x08, 0x01 a string ending in a NUL, 0x02 a 32-bit integer (also 0x04,
// 0x06), 0x03 a 32-bit float, 0x07 and 0x0A 64-bit integers, all little-endian.
// Read as the text form is, into the same keys: a number as its decimal text.
// Whatever the file holds, the reader stays inside it and nests no deeper
// than kKeyValuesDepth.

#include <string>
#include <vector>

#include "checker/read/key_values.h"

// The keys of `bytes`, in order; false with why where it is not binary KeyValues.
bool readBinaryKeyValues(const std::vector<unsigned char>& bytes, std::vector<KeyValue>* keys, std::string* why);
