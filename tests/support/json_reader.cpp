/*
 * Parses with nlohmann's library without exceptions, then either copies the tree into plain
 * JsonValue nodes or searches it for a key holding a given value.
 */
#include "tests/support/json_reader.h"

namespace {

JsonValue valueOf(const Json& json) {
    JsonValue value;
    switch (json.type()) {
        case Json::value_t::null: break;
        case Json::value_t::boolean: value.kind = JsonValue::Kind::Bool, value.text = json.dump(); break;
        case Json::value_t::string: value.kind = JsonValue::Kind::String, value.text = json.get<std::string>(); break;
        case Json::value_t::array:
            value.kind = JsonValue::Kind::Array;
            for (const Json& item : json) value.items.push_back(valueOf(item));
            break;
        case Json::value_t::object:
            value.kind = JsonValue::Kind::Object;
            // fields is a std::map, so keys come back sorted, not in the text's order.
            for (const auto& [key, item] : json.items()) value.fields[key] = valueOf(item);
            break;
        // Integers, unsigned and floating numbers all arrive here, kept as dump() spells them.
        default: value.kind = JsonValue::Kind::Number, value.text = json.dump(); break;
    }
    return value;
}

// Each object is checked first, then every element of an array or every value of an object, depth
// first: {"a":[{"k":1}]} holds k = 1.
bool holds(const Json& json, const Fact& fact) {
    if (json.is_object()) {
        const auto found = json.find(fact.key);
        if (found != json.end() && *found == fact.value) return true;
    }
    if (!json.is_structured()) return false;
    for (const Json& item : json) {
        if (holds(item, fact)) return true;
    }
    return false;
}

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
    // One shared Null for every absent key, so the reference stays valid; a non-object has no
    // fields and answers Null too.
    static const JsonValue kAbsent;
    const auto found = fields.find(key);
    return found == fields.end() ? kAbsent : found->second;
}

bool parseJson(const std::string& text, JsonValue* value) {
    const Json json = Json::parse(text, nullptr, false);
    // On failure *value is left as it was.
    if (json.is_discarded()) return false;
    *value = valueOf(json);
    return true;
}

bool holdsFact(const std::string& text, const Fact& fact) {
    const Json json = Json::parse(text, nullptr, false);
    return !json.is_discarded() && holds(json, fact);
}
