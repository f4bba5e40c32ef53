/*
 * Reads KeyValues text in one pass: next cuts the text into tokens (braces, quoted or bare
 * strings) past spaces and // comments, and readBlock builds the keys of one level, calling itself
 * for each braced block with the depth one deeper. The Reader's position is the only state the two
 * share. readKeyValues starts the outer level at depth 0, the only level where the end of the text
 * is a good ending. keyNamed looks up a key among one level's keys.
 */
#include "checker/read/key_values.h"

#include "text/text.h"

namespace {

enum class Token { Text, Open, Close, End };

struct Reader {
    const std::string& text;
    std::size_t at = 0;
};

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next token; a quoted or bare string's text in `out`. A quoted string
// left open ends with the file, as Steam's reader takes it.
Token next(Reader* r, std::string* out) {
    const std::string& t = r->text;
    for (;;) {
        while (r->at < t.size() && space(t[r->at])) ++r->at;
        // A // comment runs to the newline, which the next round of the loop skips as space; a
        // lone / is left to be read as part of a bare string.
        if (r->at + 1 < t.size() && t[r->at] == '/' && t[r->at + 1] == '/') {
            while (r->at < t.size() && t[r->at] != '\n') ++r->at;
            continue;
        }
        break;
    }
    if (r->at >= t.size()) return Token::End;
    const char c = t[r->at];
    if (c == '{' || c == '}') {
        ++r->at;
        return c == '{' ? Token::Open : Token::Close;
    }
    out->clear();
    if (c == '"') {
        for (++r->at; r->at < t.size() && t[r->at] != '"'; ++r->at) {
            if (t[r->at] == '\\' && r->at + 1 < t.size()) {
                const char e = t[++r->at];
                *out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                continue;
            }
            *out += t[r->at];
        }
        if (r->at < t.size()) ++r->at;
        return Token::Text;
    }
    // A bare string ends at space, a brace or a quote, so a"b" reads as the token a followed by
    // the quoted string b.
    while (r->at < t.size() && !space(t[r->at]) && t[r->at] != '{' && t[r->at] != '}' && t[r->at] != '"') {
        *out += t[r->at++];
    }
    return Token::Text;
}

// A platform condition after a value ([$WIN32], [!$OSX]): not a key.
bool condition(const std::string& token) { return token.size() >= 2 && token.front() == '[' && token.back() == ']'; }

bool readBlock(Reader* r, std::size_t depth, std::vector<KeyValue>* keys, std::string* why) {
    std::string text;
    for (;;) {
        const std::size_t before = r->at;
        const Token token = next(r, &text);
        if (token == Token::End) {
            if (depth == 0) return true;
            *why = "a block is not closed";
            return false;
        }
        if (token == Token::Close) {
            if (depth > 0) return true;
            *why = "a } with no block to close";
            return false;
        }
        if (token == Token::Open) {
            *why = "a block with no key";
            return false;
        }
        // A condition in key position after a value, as in "key" "value" [$WIN32], is dropped. As
        // the first token of a level there is no value before it, so it is read as a key.
        if (condition(text) && !keys->empty()) continue;
        KeyValue key;
        key.key = text;
        const Token value = next(r, &key.value);
        if (value == Token::Open) {
            // Depth counts the blocks open around this one: with kKeyValuesDepth at 32, a block at
            // depth 32 is read, and a block opening inside it is refused.
            if (depth + 1 > kKeyValuesDepth) {
                *why = "blocks nested deeper than " + std::to_string(kKeyValuesDepth);
                return false;
            }
            key.isBlock = true;
            if (!readBlock(r, depth + 1, &key.block, why)) return false;
        } else if (value != Token::Text) {
            *why = "the key \"" + key.key + "\" has no value";
            return false;
        }
        keys->push_back(std::move(key));
        // Every token moves on: no loop without an end.
        if (r->at == before) return false;
    }
}

}  // namespace

bool readKeyValues(const std::string& text, std::vector<KeyValue>* keys, std::string* why) {
    Reader reader{text};
    keys->clear();
    return readBlock(&reader, 0, keys, why);
}

const KeyValue* keyNamed(const std::vector<KeyValue>& keys, const std::string& name) {
    for (const KeyValue& key : keys) {
        if (sameFileName(key.key, name)) return &key;
    }
    return nullptr;
}
