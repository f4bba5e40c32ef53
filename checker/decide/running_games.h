#pragma once

// The running games the checker finds by itself: for a player who double-
// clicks it while the game runs, and for a dragged file whose game is running
// (the file may hide its code; the running game cannot).

#include <cstddef>
#include <string>
#include <vector>

#include "checker/decide/game_check.h"
#include "checker/system/platform.h"

struct RunningGame {
    unsigned pid = 0;
    std::string name;           // its executable's file name
    std::string path;           // its executable's full path; empty where the system cannot say
    bool pathThroughItsRoot = false;  // the path leads there only through the game's own root
    bool pathReplaced = false;  // its file deleted or replaced on disk since it started
    bool fileChanged = false;   // (for a file) it runs that file, but the file was written since it started
    bool pluginLoaded = false;  // a module named menupatch.dll
    ProcessCheck check;
    std::string problem;  // why its memory could not be read to the end; empty when it could
    bool runsTheFile = false;  // it runs the very file the player named
};

// A process this user may not read, and why, with the way forward.
struct RefusedProcess {
    unsigned pid = 0;
    std::string name;
    std::string why;
};

struct RunningGames {
    std::vector<RunningGame> games;  // by process id
    // Processes with the plug-in loaded that are not laid out as the game (a
    // mod tool's, say): it left them alone.
    std::vector<RunningGame> pluginElsewhere;
    std::size_t lookedAt = 0;             // processes opened and looked at
    std::vector<RefusedProcess> refused;  // passed over: this user may not read them
    // For a file: processes of its name that run another file, or one that
    // cannot be proven to be it (another install, a copy, a sandbox's or an
    // overlay's view), by id with the path of what they run.
    std::vector<RunningGame> others;
    std::string problem;                  // the list of processes could not be had; empty when it could
};

// The running-game check of the process `processes` has open (by pid, named `name`).
RunningGame checkOpenProcess(const Processes& processes, unsigned pid, const std::string& name,
                             const GameSource& source);

// Every running process that is the game: one whose image holds build A's or
// build B's signature, or that has loaded the plug-in as a module and is laid
// out as build C (which has no signature to be known by).
RunningGames findRunningGames(const Processes& processes);

// Every running process that runs this very file from its folder, found by
// what the file is (a link of another name leads to it too); those of its
// name that run something else are among the others, those that may not be
// read among the refused.
RunningGames findRunningFile(const Processes& processes, const std::string& executable);

// Where the game running the player's file cannot tell: it holds neither a
// build's signature nor the plug-in, and its code at the values the plug-in
// reads is not there (a game still starting, held back by its launcher or its
// wrapper). Of another process, nothing says that it is the game at all.
bool stillStarting(const RunningGame& game);

// The exit status a running game's answer gives: 0 its changes are in place,
// 1 not, partly, or not the game; 2 it could not be read, or is still starting.
int runningStatus(const RunningGame& game);
// Of several: 2 if any cannot be told, else 1 if any is not in place, else 0.
int runningStatus(const std::vector<RunningGame>& games);
