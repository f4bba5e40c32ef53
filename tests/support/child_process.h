#pragma once

// A program a test starts: in a process group of its own, its input /dev/null
// (no console, prompt or terminal can wait on the test's), its output read by
// the test. Whatever it waits on, the test waits a bounded time, then says what
// each of the group's processes was waiting on and stops the whole group. A
// test that fails, or throws, stops what it started when the object goes.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ChildOptions {
    std::string folder;        // its current directory; empty: the test's
    bool mergeErrors = false;  // standard error into the pipe of standard output
};

struct ChildProcess {
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();  // stops the group if it still runs

    pid_t pid = 0;  // the program, and its process group; 0 when it did not start
    std::string command;  // for messages: the program and its arguments
    std::string out;      // what it has written so far
    std::string err;
    int exitCode = -1;    // once it has ended by itself: its status, or -1 after a signal
    bool ended = false;
    std::string problem;  // why it was given up on, when it was

    int outPipe = -1;
    int errPipe = -1;
};

// Starts `argv` (argv[0] a path); false with `problem` set when it cannot.
bool startChild(const std::vector<std::string>& argv, const ChildOptions& options, ChildProcess* child);

// Reads its output until `enough` says so of what it has written, until it
// ends, or for `seconds` at most. False when it ended or the time ran out first
// (`problem` then says which and, for the time, what it waited on, and its
// group is stopped).
bool readUntil(ChildProcess* child, const std::function<bool(const std::string& out)>& enough, int seconds);

// Reads its output until it ends; after `seconds`, says what it waited on and
// stops its group. True when it ended by itself.
bool waitForChild(ChildProcess* child, int seconds);

// Ends the whole group now (SIGKILL) and collects the program.
void stopChild(ChildProcess* child);

// The processes of a group that have not ended (a zombie has), with their
// state as /proc/PID/stat gives it ('S', 'T', ...).
struct GroupProcess {
    pid_t pid;
    char state;
};
std::vector<GroupProcess> groupProcesses(pid_t group);

// What each process of the group is doing, as Linux shows it: its name, its
// state and the call it is blocked in, with what that call waits on.
std::string whatGroupWaitsOn(pid_t group);
