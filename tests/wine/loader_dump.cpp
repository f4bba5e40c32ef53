/*
 * Writes the game list for image_dump.exe, runs it under Wine, and parses the dump files it
 * leaves. dumpGames must finish before readImageDump reads each game's dump. A dump is
 * little-endian 32-bit words: outcome, code and module, then, for a loaded image only, a region
 * count and, per region, base, size, state, protection, a has-bytes word and, if that word is 1,
 * size bytes.
 */
#include "tests/wine/loader_dump.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/wine/wine_host.h"

namespace {

// Any other region state reads as not committed.
constexpr std::uint32_t kCommitted = 0x1000;  // MEM_COMMIT

struct Reader {
    std::vector<unsigned char> data;
    std::size_t at = 0;
    bool ok = true;

    // Past the end it sets ok false and returns 0, so callers check ok once after several reads;
    // bytes 01 02 00 00 give 0x201.
    std::uint32_t u32() {
        if (at + 4 > data.size()) {
            ok = false;
            return 0;
        }
        const std::uint32_t value = data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                    static_cast<std::uint32_t>(data[at + 3]) << 24;
        at += 4;
        return value;
    }
};

}  // namespace

std::vector<int> ImageDump::bytes() const {
    std::vector<int> all;
    for (const DumpRegion& region : regions) {
        // A region without bytes yields size entries of -1, keeping later regions at their offsets
        // from the image base.
        for (std::uint32_t i = 0; i < region.size; ++i) all.push_back(region.bytes.empty() ? -1 : region.bytes[i]);
    }
    return all;
}

bool dumpGames(const std::vector<GameToDump>& games, const std::string& listFile, std::string* why) {
    {
        std::ofstream list(listFile, std::ios::binary);
        for (const GameToDump& game : games) {
            list << windowsPath(game.executable) << '\t' << windowsPath(game.dump) << '\n';
        }
    }
    // Hundreds of games in one program: minutes, emulated.
    constexpr int kSeconds = 600;
    ChildProcess dump;
    if (startChild({MENUPATCH_WINE_RUN, MENUPATCH_IMAGE_DUMP, listFile}, {}, &dump) && waitForChild(&dump, kSeconds) &&
        dump.exitCode == 0) {
        return true;
    }
    *why = "image_dump.exe failed (exit status " + std::to_string(dump.exitCode) + ") " + dump.problem + dump.err;
    return false;
}

ImageDump readImageDump(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    Reader in{std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {})};
    ImageDump dump;
    const std::uint32_t outcome = in.u32();
    dump.code = in.u32();
    dump.module = in.u32();
    // A short header, or an outcome above 3, gives a default dump, which is Unreadable.
    if (!in.ok || outcome > 3) return {};
    dump.outcome = static_cast<ImageDump::Outcome>(outcome);
    if (dump.outcome != ImageDump::Outcome::Loaded) return dump;
    const std::uint32_t count = in.u32();
    for (std::uint32_t i = 0; i < count && in.ok; ++i) {
        DumpRegion region;
        region.base = in.u32();
        region.size = in.u32();
        region.committed = in.u32() == kCommitted;
        region.protection = in.u32();
        // If the has-bytes word is 1 but the bytes run past the file's end, bytes stay empty and
        // the cursor does not advance.
        if (in.u32() == 1 && in.ok && in.at + region.size <= in.data.size()) {
            region.bytes.assign(in.data.begin() + in.at, in.data.begin() + in.at + region.size);
            in.at += region.size;
        }
        dump.regions.push_back(std::move(region));
    }
    // Bytes left over after the last region also mark the dump unreadable.
    if (!in.ok || in.at != in.data.size()) dump.outcome = ImageDump::Outcome::Unreadable;
    return dump;
}

const char* outcomeName(ImageDump::Outcome outcome) {
    switch (outcome) {
        case ImageDump::Outcome::Loaded: return "ran";
        case ImageDump::Outcome::NotStarted: return "not started";
        case ImageDump::Outcome::Exited: return "ended";
        case ImageDump::Outcome::TimedOut: return "timed out";
        default: return "no dump";
    }
}
