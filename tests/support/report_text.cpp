#include "tests/support/report_text.h"

#include <algorithm>

std::string joinedParagraph(const std::string& text) {
    const std::string first = text.substr(0, text.find("\n\n"));
    std::string joined;
    for (std::size_t at = 0; at < first.size();) {
        const std::size_t end = std::min(first.find('\n', at), first.size());
        joined += (joined.empty() ? "" : " ") + first.substr(at, end - at);
        at = end + 1;
    }
    return joined;
}

std::string unwrapped(const std::string& text) {
    std::string joined = text;
    // A field's continuation, under its text.
    const std::string wrap = "\n" + std::string(13, ' ');
    for (std::size_t at; (at = joined.find(wrap)) != std::string::npos;) joined.replace(at, wrap.size(), " ");
    return joined;
}
