/*
 * Counts the terminal columns of a UTF-8 string by stepping through it one code point at a time
 * with utf8proc and adding each code point's display width.
 */
#include "checker/tell/columns.h"

#include <algorithm>

#include <utf8proc.h>

std::size_t columns(const std::string& text) {
    std::size_t count = 0;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
        utf8proc_int32_t letter = 0;
        const utf8proc_ssize_t length =
            utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &letter);
        // A failed decode moves on by a single byte, so each undecodable byte counts one column.
        if (length <= 0) {
            // Not UTF-8: shown as one replacement letter.
            ++count;
            ++at;
            continue;
        }
        at += static_cast<std::size_t>(length);
        if (letter == kSpaceInName) {
            ++count;  // a space once shown
        } else if (letter >= 0x20) {
            count += static_cast<std::size_t>(std::max(0, utf8proc_charwidth(letter)));
        }
    }
    return count;
}
