/*
 * Parses binary KeyValues by recursive descent. readBlock moves a Reader's cursor through the
 * bytes one typed key at a time, recursing for each nested block and storing every value as text.
 * Reader never moves its cursor past the end. Each failure leaves a reason in why.
 */
#include "checker/read/binary_key_values.h"

#include <cstdint>
#include <cstring>

#include "text/text.h"

namespace {

// Type bytes as they appear in the file; 0x09 and anything above 0x0B fall to the unknown-type
// error.
enum Type : unsigned char {
    kBlock = 0x00,
    kString = 0x01,
    kInt32 = 0x02,
    kFloat32 = 0x03,
    kPointer = 0x04,
    kWideString = 0x05,
    kColor = 0x06,
    kUint64 = 0x07,
    kEnd = 0x08,
    kInt64 = 0x0A,
    // Some of Steam's writers end a block so.
    kAlternateEnd = 0x0B,
};

struct Reader {
    const std::vector<unsigned char>& bytes;
    std::size_t at = 0;

    // Reads up to the next NUL and moves past it. Without a NUL before the end it fails and leaves
    // the cursor where it was.
    bool text(std::string* out) {
        const std::size_t end = at;
        std::size_t nul = end;
        while (nul < bytes.size() && bytes[nul] != 0) ++nul;
        if (nul == bytes.size()) return false;
        out->assign(bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.begin() + static_cast<std::ptrdiff_t>(nul));
        at = nul + 1;
        return true;
    }
    bool number(std::size_t size, std::uint64_t* value) {
        // at never exceeds the size, so the subtraction cannot wrap. Bytes 34 12 00 00 read as
        // 0x1234, that is 4660.
        if (bytes.size() - at < size) return false;
        *value = 0;
        for (std::size_t i = 0; i < size; ++i) *value |= std::uint64_t{bytes[at + i]} << (8 * i);
        at += size;
        return true;
    }
};

bool readBlock(Reader* r, std::size_t depth, std::vector<KeyValue>* keys, std::string* why) {
    while (r->at < r->bytes.size()) {
        const unsigned char type = r->bytes[r->at++];
        // The end of a block; at the top, of the file's keys (Steam ends its files so).
        if (type == kEnd || type == kAlternateEnd) return true;
        KeyValue key;
        if (!r->text(&key.key)) {
            *why = "a key's name runs past the end";
            return false;
        }
        std::uint64_t value = 0;
        switch (type) {
            case kBlock:
                // The top block is depth 0, so blocks may nest down to depth kKeyValuesDepth and
                // no further.
                if (depth + 1 > kKeyValuesDepth) {
                    *why = "blocks nested deeper than " + std::to_string(kKeyValuesDepth);
                    return false;
                }
                key.isBlock = true;
                if (!readBlock(r, depth + 1, &key.block, why)) return false;
                break;
            case kString:
                if (!r->text(&key.value)) {
                    *why = "the value of \"" + key.key + "\" runs past the end";
                    return false;
                }
                break;
            case kWideString: {
                std::u16string units;
                for (;;) {
                    // A wide string is little-endian UTF-16 units up to a zero unit.
                    if (!r->number(2, &value)) {
                        *why = "the value of \"" + key.key + "\" runs past the end";
                        return false;
                    }
                    if (value == 0) break;
                    units += static_cast<char16_t>(value);
                }
                key.value = utf8FromUtf16(units);
                break;
            }
            case kInt32:
            case kPointer:
            case kColor:
            case kFloat32:
                if (!r->number(4, &value)) {
                    *why = "the value of \"" + key.key + "\" runs past the end";
                    return false;
                }
                if (type == kFloat32) {
                    float f = 0;
                    const std::uint32_t word = static_cast<std::uint32_t>(value);
                    std::memcpy(&f, &word, sizeof f);
                    key.value = textf("%g", static_cast<double>(f));
                } else {
                    // Read as signed: FF FF FF FF gives -1.
                    key.value = std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
                }
                break;
            case kUint64:
            case kInt64:
                if (!r->number(8, &value)) {
                    *why = "the value of \"" + key.key + "\" runs past the end";
                    return false;
                }
                // Only 0x0A is signed: eight FF bytes give -1 as 0x0A and 18446744073709551615 as
                // 0x07.
                key.value = type == kUint64 ? std::to_string(value) : std::to_string(static_cast<std::int64_t>(value));
                break;
            default:
                *why = "a key of unknown type " + hexNumber(type, 2);
                return false;
        }
        keys->push_back(std::move(key));
    }
    // Running out of bytes ends the top level well, but it leaves a nested block unclosed.
    if (depth == 0) return true;
    *why = "a block is not closed";
    return false;
}

}  // namespace

bool readBinaryKeyValues(const std::vector<unsigned char>& bytes, std::vector<KeyValue>* keys, std::string* why) {
    Reader reader{bytes};
    // Top-level keys read before a failure stay in the list.
    keys->clear();
    return readBlock(&reader, 0, keys, why);
}
