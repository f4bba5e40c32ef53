#pragma once

// The checker's JSON as the tests read it, through nlohmann's JSON library:
// the whole text must parse as one value (which holds every string to UTF-8),
// and values can then be looked up by key, or a fact found at any depth.

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    std::string text;  // a string's UTF-8, a number's or a bool's spelling
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> fields;

    const JsonValue& operator[](const std::string& key) const;  // Null when absent
};

// False when `text` is not exactly one JSON value (white space around it allowed).
bool parseJson(const std::string& text, JsonValue* value);

// A key and the value it must have, somewhere in a JSON text.
struct Fact {
    std::string key;
    Json value;
};
inline Fact fact(const std::string& key, Json value) { return {key, std::move(value)}; }

// Whether the text is JSON that holds the fact: in any object, at any depth.
bool holdsFact(const std::string& text, const Fact& fact);
