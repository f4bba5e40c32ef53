// libFuzzer target: any bytes as Steam's list of games added from elsewhere
// (shortcuts.vdf, binary KeyValues). Reading one must stay inside its bytes and
// nest no deeper than the reader allows, whatever its type bytes say.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checker/read/binary_key_values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<KeyValue> keys;
    std::string why;
    readBinaryKeyValues(std::vector<unsigned char>(data, data + size), &keys, &why);
    return 0;
}
