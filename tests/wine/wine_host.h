#pragma once

// Runs the substitute host under Wine with the plug-in that MENUPATCH_E2E_DLL
// names, and reads back its key=value report; runs menupatch-check.exe under
// Wine against it.

#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/json_reader.h"
#include "tests/support/report_text.h"
#include "tests/support/temp_folder.h"

// How long a Windows program may take, emulated, before a test gives up on it
// and says what it waited on.
constexpr int kProgramSeconds = 120;

struct HostRun {
    int exitCode = -1;
    std::string output;
    std::map<std::string, std::string> report;

    // The reported number (the host prints them in hex); -1 when absent.
    long number(const std::string& key) const;
    std::string text(const std::string& key) const;
};

// The same folder as a program under Wine names it.
std::string windowsPath(const std::string& unixPath);
// The same, with backslashes, as Windows itself names a process's executable.
std::string windowsPathAsShown(const std::string& unixPath);

// The built substitute host, or the one `executable` names (a packed copy, say).
HostRun runSubstituteHost(const std::vector<std::string>& arguments, const std::string& executable = "",
                          int seconds = kProgramSeconds);

// A substitute host that stays alive as a running game (its --stay mode). A
// test that ends without stopping it, failed or not, ends its process.
struct StayingHost {
    ChildProcess process;
    std::string program;  // its executable, as Linux names it
    std::string stopFile;
    unsigned pid = 0;  // as Windows numbers it; 0 when it did not come up
    std::string output;
};

// Starts the host from `executable` (the built one when empty) and waits until it is ready.
StayingHost startStayingHost(const std::vector<std::string>& arguments, const std::string& stopFile,
                             const std::string& executable = "");
// Asks it to end, by its stop file, and waits until it has.
void stopStayingHost(StayingHost& host);

struct ProgramRun {
    int exitCode = -1;
    std::string out;  // line ends as the program wrote them, \r\n taken back to \n
    std::string err;

    // The verdict: the first paragraph, its lines joined as they were before
    // they were wrapped to fit the console.
    std::string firstLine() const { return joinedParagraph(out); }
    bool says(const std::string& text) const { return out.find(text) != std::string::npos; }
    // Its JSON holds the fact.
    bool says(const Fact& fact) const { return holdsFact(out, fact); }
};

// Any Windows program under Wine, in the project's prefix.
ProgramRun runUnderWine(const std::string& program, const std::vector<std::string>& arguments);

// In `folder` as the current directory when one is named.
ProgramRun runChecker(const std::vector<std::string>& arguments, const std::string& folder = "");

// menupatch-check for Linux, reading games under Wine from outside.
ProgramRun runLinuxChecker(const std::vector<std::string>& arguments);

// Any Linux program, named by its path (no PATH search), with the same time limit as a Windows program's.
ProgramRun runOnLinux(const std::vector<std::string>& command);

// The Linux process id of a staying host, as ps shows it; 0 when not found.
unsigned linuxPidOf(const StayingHost& host);

// A Windows program left running under Wine (a runnable game, which sleeps
// once it has loaded the plug-in; a launcher; a tool), until endUnderWine, or
// the test's end, ends it and what it started.
struct RunningProgram {
    ChildProcess process;
    std::string program;
    unsigned pid = 0;  // as Windows numbers it, where it says "pid=N" when ready
};
RunningProgram startUnderWine(const std::string& program);
// One that says "ready=yes" when it is, with its "pid="; pid 0 when it did not
// come up (process.problem and process.out say why).
RunningProgram startReadyUnderWine(const std::string& program, const std::vector<std::string>& arguments);
void endUnderWine(RunningProgram& running);
// Its Linux process id, as ps shows it; 0 when not found.
unsigned linuxPidOf(const RunningProgram& running);

// The Unix folder behind a folder of the Wine prefix's drive C: ("C:\\users\\..."),
// for tests that plant files where Windows keeps them.
std::string prefixFolder(const std::string& windowsFolder);

// What a Windows environment variable holds in the prefix.
std::string windowsEnvironment(const std::string& name);

// A settings file of `size` bytes, all 0x11 but the bytes from 1466 on, as far as it goes.
void writeSettingsFile(const std::string& folder, std::size_t size,
                       const std::vector<unsigned char>& fromFlag);

