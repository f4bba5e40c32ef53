/*
 * Writes each answer asked for with --json to a file of its own in the folder
 * MENUPATCH_JSON_ANSWERS names.
 */
#include "tests/support/json_answers.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>

void keepJsonAnswer(const std::vector<std::string>& args, const std::string& out, int status) {
    const char* folder = std::getenv("MENUPATCH_JSON_ANSWERS");
    if (folder == nullptr || *folder == '\0' || std::find(args.begin(), args.end(), "--json") == args.end()) return;
    // Tests run side by side, each process with its own numbers.
    static std::atomic<unsigned> count{0};
    // The process id and a counter kept per process keep names apart, as in
    // answer-4242-0-status-1.json.
    const std::string file = std::string(folder) + "/answer-" + std::to_string(getpid()) + "-" +
                             std::to_string(count++) + "-status-" + std::to_string(status) + ".json";
    std::ofstream(file, std::ios::binary) << out;
}
