/*
 * Builds Steam's files for tests: text KeyValues with tab-separated quoted keys and values in
 * braced blocks, and binary KeyValues where each entry is a type byte, a NUL-ended name and its
 * value; writeText puts text on disk.
 */
#include "tests/support/steam_files.h"

#include <filesystem>
#include <fstream>

std::string libraryFolders(const std::vector<SteamLibrary>& libraries) {
    std::string text = "\"libraryfolders\"\n{\n";
    for (std::size_t i = 0; i < libraries.size(); ++i) {
        // Blocks are keyed from "0" in order; label, contentid and totalsize are fixed, as is each
        // app's value.
        text += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + libraries[i].path +
                "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t\"1234567890\"\n\t\t\"totalsize\"\t\t\"0\"\n"
                "\t\t\"apps\"\n\t\t{\n";
        for (unsigned app : libraries[i].apps) text += "\t\t\t\"" + std::to_string(app) + "\"\t\t\"123456789\"\n";
        text += "\t\t}\n\t}\n";
    }
    return text + "}\n";
}

std::string oldLibraryFolders(const std::vector<std::string>& paths) {
    std::string text = "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1600000000\"\n"
                       "\t\"ContentStatsID\"\t\t\"-123\"\n";
    // Keys count from "1" after the two fixed entries, so paths[0] is "1".
    for (std::size_t i = 0; i < paths.size(); ++i) text += "\t\"" + std::to_string(i + 1) + "\"\t\t\"" + paths[i] + "\"\n";
    return text + "}\n";
}

std::string appManifest(unsigned app, const std::string& installdir, std::uint64_t lastUpdated) {
    // name and installdir both take installdir.
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + std::to_string(app) + "\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t\"" +
           installdir + "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" + installdir +
           "\"\n\t\"LastUpdated\"\t\t\"" + std::to_string(lastUpdated) + "\"\n}\n";
}

namespace {

// Type byte, then the name and its NUL; 0x00 opens a nested block.
void key(std::vector<unsigned char>* out, unsigned char type, const std::string& name) {
    out->push_back(type);
    out->insert(out->end(), name.begin(), name.end());
    out->push_back(0);
}

void string(std::vector<unsigned char>* out, const std::string& name, const std::string& value) {
    key(out, 0x01, name);
    out->insert(out->end(), value.begin(), value.end());
    out->push_back(0);
}

void int32(std::vector<unsigned char>* out, const std::string& name, std::uint32_t value) {
    key(out, 0x02, name);
    // Little-endian: 1 gives 01 00 00 00.
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

std::vector<unsigned char> shortcutsVdf(const std::vector<AddedGame>& games) {
    std::vector<unsigned char> out;
    key(&out, 0x00, "shortcuts");
    for (std::size_t i = 0; i < games.size(); ++i) {
        const AddedGame& game = games[i];
        key(&out, 0x00, std::to_string(i));
        // Entries are keyed "0", "1", ... by position; appid leads only where storesAppid.
        if (game.storesAppid) int32(&out, "appid", game.appid);
        string(&out, "AppName", game.name);
        string(&out, "Exe", game.exe);
        string(&out, "StartDir", game.startDir);
        string(&out, "icon", "");
        string(&out, "ShortcutPath", "");
        string(&out, "LaunchOptions", "");
        int32(&out, "IsHidden", 0);
        int32(&out, "AllowOverlay", 1);
        int32(&out, "LastPlayTime", 1700000000);
        // tags opens an empty block: the two 0x08 after it close it and then the entry.
        key(&out, 0x00, "tags");
        out.push_back(0x08);
        out.push_back(0x08);
    }
    // These close the shortcuts block and then the whole.
    out.push_back(0x08);
    out.push_back(0x08);
    return out;
}

// appid in the high 32 bits, a fixed constant in the low: appid 1 gives 0x0000000102000000.
std::uint64_t addedGameLinkId(std::uint32_t appid) { return (std::uint64_t{appid} << 32) | 0x02000000u; }

void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary, so the text is written byte for byte.
    std::ofstream(path, std::ios::binary) << text;
}
