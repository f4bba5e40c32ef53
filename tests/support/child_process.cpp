/*
 * Runs a program as a child in a process group of its own, with its output on pipes, reads that
 * output until a test's condition holds or the child ends, and kills the whole group when it is
 * stopped. startChild spawns the child; readUntil and waitForChild then poll the pipes in 50 ms
 * steps, checking with waitpid whether it has ended. On a timeout, giveUp records what each
 * process of the group is blocked in, read from /proc, and stops them. stopChild runs from the
 * destructor and from move assignment; it kills the group and waits until no live member is left.
 */
#include "tests/support/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "checker/system/proc_file.h"

extern char** environ;

namespace {

// whatGroupWaitsOn returns this when no live process of the group is found, so the report never
// ends on a bare colon.
constexpr char kNoneLeft[] = " (none of its processes is left)";

// A steady clock, so that a change to the wall clock cannot stretch or cut a deadline.
long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Setting -1 after closing makes a second call a no-op, as when stopChild follows waitForChild.
void closeFd(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

// A blocking call a program waits in, by its number for 64-bit processes (and
// for a 32-bit program under QEMU, whose calls are the emulator's) and for
// 32-bit ones; and whether its first argument is a file descriptor.
struct SystemCall {
    long x64;
    long i386;
    const char* name;
    bool onFd;
};

// A number of -1 means the call has no number in that column. A name that appears twice covers a
// second 32-bit number for the same call, and the lookup takes the first entry that matches.
constexpr SystemCall kSystemCalls[] = {
    {0, 3, "read", true},          {1, 4, "write", true},
    {7, 168, "poll", false},       {271, 309, "ppoll", false},
    {23, 142, "select", false},    {270, 308, "pselect6", false},
    {35, 162, "nanosleep", false}, {230, 267, "clock_nanosleep", false},
    {-1, 407, "clock_nanosleep", false},
    {61, 114, "wait4", false},     {247, 284, "waitid", false},
    {72, 221, "fcntl", true},      {-1, 55, "fcntl", true},
    {73, 143, "flock", true},      {202, 240, "futex", false},
    {-1, 422, "futex", false},     {232, 256, "epoll_wait", true},
    {281, 319, "epoll_pwait", true}, {45, 371, "recvfrom", true},
    {47, 372, "recvmsg", true},    {42, 362, "connect", true},
    {43, -1, "accept", true},      {288, 364, "accept4", true},
    {34, 29, "pause", false},      {130, 179, "rt_sigsuspend", false},
    {128, 177, "rt_sigtimedwait", false},
};

// Finds the line that starts with "Key:" and returns its rest without leading spaces or tabs, so
// "State:\tS (sleeping)" gives "S (sleeping)". It returns "" when the key is absent.
std::string fieldOfStatus(const std::string& status, const std::string& key) {
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            const auto value = line.find_first_not_of(" \t", key.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    }
    return {};
}

// Byte 4 of the ELF identification is its class. An unreadable exe counts as 64-bit.
bool is32Bit(const std::string& folder) {
    // The ELF class of what it runs: 1 for 32-bit.
    const int file = open((folder + "/exe").c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    char ident[5] = {};
    const bool read32 = read(file, ident, sizeof ident) == static_cast<ssize_t>(sizeof ident) && ident[4] == 1;
    close(file);
    return read32;
}

// The call it is blocked in, from /proc/PID/syscall: "read on /dev/pts/3".
std::string blockedCall(const std::string& folder) {
    std::string text;
    // This fails once the process has gone.
    if (!readProcFile(folder + "/syscall", &text) || text.empty()) return {};
    std::istringstream fields(text);
    std::string number;
    std::string firstArgument;
    // The file holds the call number, then its arguments in hex, or "running" when the process is
    // not in a call.
    fields >> number >> firstArgument;
    if (number == "running") return "running";
    char* end = nullptr;
    const long call = std::strtol(number.c_str(), &end, 10);
    if (end == number.c_str()) return {};
    // Under QEMU the exe is the 64-bit emulator, so its calls are looked up in the x64 column.
    const bool narrow = is32Bit(folder);
    for (const SystemCall& c : kSystemCalls) {
        if ((narrow ? c.i386 : c.x64) != call) continue;
        std::string said = std::string("in ") + c.name;
        if (c.onFd) {
            // Base 16 accepts the "0x" prefix the arguments are written with.
            const long fd = std::strtol(firstArgument.c_str(), nullptr, 16);
            char target[512] = {};
            const std::string link = folder + "/fd/" + std::to_string(fd);
            // readlink writes no terminator; the zeroed buffer and its size minus one keep the
            // target terminated.
            if (readlink(link.c_str(), target, sizeof target - 1) > 0) said += std::string(" on ") + target;
        }
        return said;
    }
    // A number missing from the table is reported as it stands.
    return "in system call " + number;
}

// The innermost frames of its kernel stack, where Linux shows them (to root).
std::string kernelFrames(const std::string& folder) {
    std::string text;
    if (!readProcFile(folder + "/stack", &text)) return {};
    std::istringstream lines(text);
    std::string line;
    std::string frames;
    // i counts only the lines that held a frame, so a skipped line does not use up one of the
    // three.
    for (int i = 0; i < 3 && std::getline(lines, line);) {
        const auto name = line.find("] ");
        if (name == std::string::npos) continue;
        // From "[<0>] name+0x1a/0x80" this keeps "name". Without a '+', the length is huge and
        // substr takes the rest of the line.
        frames += (frames.empty() ? "" : " < ") + line.substr(name + 2, line.find('+', name) - name - 2);
        ++i;
    }
    return frames;
}

}  // namespace

// Scans the numeric entries of /proc for processes in the given process group, keeping their pid
// and state letter.
std::vector<GroupProcess> groupProcesses(pid_t group) {
    std::vector<GroupProcess> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat;
        if (!readProcFile("/proc/" + name + "/stat", &stat)) continue;  // it has ended meanwhile
        // "pid (comm) state ppid pgrp ...": comm may hold spaces and parentheses.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream after(stat.substr(close + 1));
        char state = 0;
        long parent = 0;
        long processGroup = 0;
        after >> state >> parent >> processGroup;
        // One that has ended, and waits only to be collected, is none.
        if (processGroup != group || state == 'Z' || state == 'X') continue;
        found.push_back({static_cast<pid_t>(std::stol(name)), state});
    }
    closedir(proc);
    return found;
}

std::string whatGroupWaitsOn(pid_t group) {
    std::string said;
    for (const GroupProcess& process : groupProcesses(group)) {
        const std::string folder = "/proc/" + std::to_string(process.pid);
        std::string status;
        // On failure status stays empty, and fieldOfStatus then gives "".
        readProcFile(folder + "/status", &status);
        std::string line = "\n  process " + std::to_string(process.pid) + " (" + fieldOfStatus(status, "Name") +
                           "): " + fieldOfStatus(status, "State");
        if (process.state == 'T' || process.state == 't') {
            line += ", stopped by a signal (SIGTTIN or SIGTTOU: it used a terminal)";
        }
        const std::string call = blockedCall(folder);
        if (!call.empty()) line += ", " + call;
        const std::string frames = kernelFrames(folder);
        if (!frames.empty()) line += ", kernel: " + frames;
        said += line;
    }
    return said.empty() ? kNoneLeft : said;
}

namespace {

// Whether any process of the group is left that has not ended.
bool groupAlive(pid_t group) { return !groupProcesses(group).empty(); }

}  // namespace

// Delegates to move assignment, which first stops whatever this object holds.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this == &other) return *this;
    // This object's own child is killed before it takes over the other's, so no running child is
    // left without an owner.
    stopChild(this);
    pid = other.pid;
    command = std::move(other.command);
    out = std::move(other.out);
    err = std::move(other.err);
    exitCode = other.exitCode;
    ended = other.ended;
    problem = std::move(other.problem);
    outPipe = other.outPipe;
    errPipe = other.errPipe;
    // The source keeps no pid or pipes, so its destructor's stopChild neither kills nor closes
    // anything.
    other.pid = 0;
    other.outPipe = -1;
    other.errPipe = -1;
    return *this;
}

ChildProcess::~ChildProcess() { stopChild(this); }

bool startChild(const std::vector<std::string>& argv, const ChildOptions& options, ChildProcess* child) {
    *child = ChildProcess();
    // The command line is kept only for messages.
    for (const std::string& a : argv) child->command += (child->command.empty() ? "" : " ") + a;
    int outPipe[2];
    int errPipe[2] = {-1, -1};
    if (pipe2(outPipe, O_CLOEXEC) != 0 || (!options.mergeErrors && pipe2(errPipe, O_CLOEXEC) != 0)) {
        child->problem = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Input comes from /dev/null, so the child cannot block reading a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, options.mergeErrors ? outPipe[1] : errPipe[1], 2);
    if (!options.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that whatever it starts can be stopped with it.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    std::vector<char*> arguments;
    for (const std::string& a : argv) arguments.push_back(const_cast<char*>(a.c_str()));
    arguments.push_back(nullptr);
    // posix_spawn does not search PATH, so argv[0] must be a path.
    const int error = posix_spawn(&child->pid, arguments[0], &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent drops the write ends, so a read returns 0 once the child and all it started have
    // closed theirs.
    close(outPipe[1]);
    if (errPipe[1] >= 0) close(errPipe[1]);
    child->outPipe = outPipe[0];
    child->errPipe = errPipe[0];
    if (error != 0) {
        child->pid = 0;
        child->problem = argv[0] + ": " + std::strerror(error);
        closeFd(&child->outPipe);
        closeFd(&child->errPipe);
        return false;
    }
    return true;
}

namespace {

// Reads what is there, waiting at most `ms` for something; false once both pipes are shut.
bool readSome(ChildProcess* child, int ms) {
    // With both pipes shut, poll ignores them and only waits.
    pollfd fds[2] = {{child->outPipe, POLLIN, 0}, {child->errPipe, POLLIN, 0}};
    const bool open = child->outPipe >= 0 || child->errPipe >= 0;
    // On a timeout or an error it reports only whether a pipe is still open. With both shut, poll
    // just sleeps for ms, so the callers' loops still wait.
    if (poll(fds, 2, ms) <= 0) return open;
    int* pipes[2] = {&child->outPipe, &child->errPipe};
    std::string* texts[2] = {&child->out, &child->err};
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        // One read of at most 4096 bytes per ready pipe per call.
        const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
            texts[i]->append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            closeFd(pipes[i]);
        }
    }
    return true;
}

// Collects the program once it has ended by itself.
bool collected(ChildProcess* child) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs.
    if (child->pid == 0 || waitpid(child->pid, &status, WNOHANG) != child->pid) return false;
    // A child ended by a signal gets -1.
    child->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    child->ended = true;
    return true;
}

// What it wrote before it ended is in the pipes: read to its end, or to what a
// process it left behind still holds open.
void drain(ChildProcess* child) {
    // A zero timeout reads only what is there. It stops at the first round that gains nothing, so
    // a pipe held open by a leftover process cannot block it; 1000 rounds bound it.
    for (int i = 0; i < 1000 && (child->outPipe >= 0 || child->errPipe >= 0); ++i) {
        const std::size_t before = child->out.size() + child->err.size();
        readSome(child, 0);
        if (child->out.size() + child->err.size() == before) break;
    }
}

void giveUp(ChildProcess* child, const std::string& waitingFor, int seconds) {
    child->problem = "gave up " + waitingFor + " after " + std::to_string(seconds) + " s: " +
                     child->command + "; what its processes wait on:" + whatGroupWaitsOn(child->pid);
    stopChild(child);
}

}  // namespace

bool readUntil(ChildProcess* child, const std::function<bool(const std::string& out)>& enough, int seconds) {
    const long long deadline = nowMs() + seconds * 1000LL;
    // Only stdout is tested against the condition.
    while (!enough(child->out)) {
        if (child->ended || collected(child)) {
            drain(child);
            // Output read after the end may still satisfy the condition.
            if (enough(child->out)) return true;
            child->problem = child->command + " ended (exit status " + std::to_string(child->exitCode) +
                             ") before it said it was ready";
            return false;
        }
        if (nowMs() >= deadline) {
            giveUp(child, "waiting for it to be ready", seconds);
            return false;
        }
        readSome(child, 50);
    }
    return true;
}

bool waitForChild(ChildProcess* child, int seconds) {
    const long long deadline = nowMs() + seconds * 1000LL;
    while (!child->ended && !collected(child)) {
        if (nowMs() >= deadline) {
            giveUp(child, "waiting for it to end", seconds);
            return false;
        }
        readSome(child, 50);
    }
    // Closing the pipes after draining stops a leftover descendant from keeping them open in this
    // process.
    drain(child);
    closeFd(&child->outPipe);
    closeFd(&child->errPipe);
    return true;
}


void stopChild(ChildProcess* child) {
    if (child->pid != 0 && !child->ended) {
        // A negative pid signals the whole group, including whatever the child started.
        kill(-child->pid, SIGKILL);
        int status = 0;
        // Waiting is retried only when interrupted by a signal.
        while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
        }
        child->ended = true;
        child->exitCode = -1;
        // What it started dies with it, a moment later: gone before the test goes on.
        for (int i = 0; i < 1000 && groupAlive(child->pid); ++i) usleep(10000);
    }
    closeFd(&child->outPipe);
    closeFd(&child->errPipe);
}
