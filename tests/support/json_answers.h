#pragma once

// Every JSON answer the tests get from menupatch-check, kept for the check of
// them all against the published schema (docs/menupatch-check.schema.json)
// once the tests have run: each in a file of its own, named with the exit
// status it came with, in the folder MENUPATCH_JSON_ANSWERS names (none is kept
// where it names none).

#include <string>
#include <vector>

// Keeps `out` where `args` asked for JSON.
void keepJsonAnswer(const std::vector<std::string>& args, const std::string& out, int status);
