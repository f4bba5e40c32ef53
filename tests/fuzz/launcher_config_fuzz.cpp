// libFuzzer target: any bytes as another launcher's file: Lutris's game config
// and Bottles' bottle.yml (YAML), Heroic's lists of installed games and GOG's
// play tasks (JSON). Each reader answers, whatever the file holds: no crash,
// no exception past it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "checker/read/launcher_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    std::string path;
    LutrisConfig lutris;
    HeroicGame game;
    readLutrisConfig(text, &lutris, &why);
    readBottlesProgram(text, "Space Game", &path, &why);
    readLegendaryInstalled(text, "Badger", &game, &why);
    readGogInstalled(text, "1234567", &game, &why);
    readGogPlayTask(text, &path, &why);
    readSideloadedGame(text, "aBcD123", &game, &why);
    return 0;
}
