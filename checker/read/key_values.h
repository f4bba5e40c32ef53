#pragma once

// Valve's KeyValues text, in which Steam keeps its library list
// (steamapps/libraryfolders.vdf) and each app's manifest
// (steamapps/appmanifest_N.acf): keys each with a value or a block of keys in
// braces, quoted or bare, // comments, and in quotes the escapes \" \\ \n \t.
// Read by hand, as the shortcuts are: whatever the file holds, the reader
// stays inside it and nests no deeper than kKeyValuesDepth.

#include <cstddef>
#include <string>
#include <vector>

struct KeyValue {
    std::string key;
    std::string value;              // a key with a value
    std::vector<KeyValue> block;    // a key with a block
    bool isBlock = false;
};

constexpr std::size_t kKeyValuesDepth = 32;

// The keys of `text`, in order; false with why where it is not KeyValues text.
bool readKeyValues(const std::string& text, std::vector<KeyValue>* keys, std::string* why);

// The first key of that name, compared without case as Steam does; null if none.
const KeyValue* keyNamed(const std::vector<KeyValue>& keys, const std::string& name);
