#pragma once

// The commands menupatch-check prints for a player to run, built in one place
// for both platforms: the checker named so that it runs from any folder, every
// word quoted for the player's shell, the options the player gave that still
// apply. A command stands on a line of its own, so that a paste takes it whole.

#include <string>
#include <vector>

#include "checker/tell/words.h"

// A word as the player's shell must be given it to pass it on unchanged: POSIX
// shell quoting on Linux; on Windows cmd's double quotes, with the C runtime's
// rules for backslashes before a quote, by which the program splits its
// command line.
std::string shellWord(Speech speech, const std::string& word);

// The checker with `words`, each quoted: the command as the player types it.
std::string commandText(const Telling& how, const std::vector<std::string>& words);

// The same as a line of its own in a report's text (see kCommandMark).
std::string commandLine(const Telling& how, const std::vector<std::string>& words);

// A path as a command names it, so that it runs from any folder: absolute.
std::string absolutePath(const std::string& path);

// The command that checks this file (with the player's --settings and
// --details), and the one that looks at every running game (with --details).
std::string fileCommand(const Telling& how, const std::string& path);
std::string runningCommand(const Telling& how);

// The command that checks the running process `pid`.
std::string pidCommand(const Telling& how, unsigned pid);

// The ways forward, each the end of a sentence (its full stop included where
// it ends in words): on Windows a drag or a double-click, on Linux a command.
// A file described, not named: "drag the game's executable onto menupatch-check.",
// on Linux "run menupatch-check with the path of the game's executable." (in
// words: no command is printed that would not run as it stands).
std::string checkAFile(const Telling& how, const std::string& described);
// The running game: "double-click menupatch-check while the game runs."
std::string checkTheRunningGame(const Telling& how);

// Under Wine, where the Windows checker found no game or not the one asked
// for: what it cannot see, and the Linux checker's command, which sees every
// prefix's games. Empty elsewhere.
std::string otherPrefixesLine(const Telling& how);

// A game a launcher starts, where the launcher's files do not lead to it:
// "Start the game from Lutris, then double-click menupatch-check while it runs."
std::string startFromLauncher(const Telling& how, const std::string& launcher);

// Two sentences, the second after the first: on the same line where the first
// ends in words, on the next where it ends in a command.
std::string followedBy(const std::string& first, const std::string& next);

// A command line (commandLine) run as root, for Linux: under sudo.
std::string asRoot(const std::string& command);
