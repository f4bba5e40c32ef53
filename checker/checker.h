#pragma once

// menupatch-check's command line, all of it but the console: what it says goes
// to `out` and `err` as UTF-8. Returns the exit status: 0 the plug-in applies
// (or applied), 1 it would not (or is not, or partly), 2 cannot tell.

#include <string>
#include <vector>

#include "checker/decide/game_view.h"
#include "checker/system/platform.h"
#include "checker/tell/command.h"
#include "checker/tell/words.h"
#include "checker/find/virtual_store.h"

// The running processes are `processes`: the system's, or a test's. `speech`:
// how the player uses the checker (drags files on Windows, types commands on
// Linux). `program`: the checker as a command the player types reaches it (its
// full path, or its bare name where it was found through PATH).
int runChecker(const std::vector<std::string>& args, const VirtualStore& store, const Processes& processes,
               std::string* out, std::string* err, Speech speech = Speech::Windows,
               const std::string& program = "menupatch-check");

// The checker as a command reaches it, from what started it: its bare name
// where the system found it through PATH (`argv0` names no folder, and the
// checker does not lie in the current one), else `fullPath`.
std::string programAsTyped(const std::string& argv0, const std::string& fullPath, const std::string& currentFolder);
