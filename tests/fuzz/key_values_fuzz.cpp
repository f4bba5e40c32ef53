// libFuzzer target: any bytes as a Steam file (libraryfolders.vdf, an app's
// manifest). Reading one must stay inside its bytes and nest no deeper than
// the reader allows, whatever its braces and quotes say.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checker/read/key_values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<KeyValue> keys;
    std::string why;
    readKeyValues(std::string(reinterpret_cast<const char*>(data), size), &keys, &why);
    return 0;
}
