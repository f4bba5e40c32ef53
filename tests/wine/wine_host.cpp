/*
 * Builds Wine command lines for the substitute host, the checker and other programs, runs them as
 * child processes, and turns what they print into results a test can read. Every Windows program
 * goes through wineCommand, and the host also goes through hostArguments, which puts the DLL from
 * MENUPATCH_E2E_DLL first as a Z: path. runToEnd waits for a program to finish. The staying host
 * and ready programs are instead read until they print "ready=yes", and their key=value lines give
 * the Windows pid. linuxPidOf finds the Linux process by the file it maps, searching the child's
 * process group.
 */
#include "tests/wine/wine_host.h"

#include "tests/support/json_answers.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "checker/system/proc_file.h"
#include "tests/support/json_answers.h"

// Base 0 lets stol read the prefix, so "0x1f" gives 31, "017" gives 15 and "42" gives 42.
long HostRun::number(const std::string& key) const {
    const auto found = report.find(key);
    return found == report.end() ? -1 : std::stol(found->second, nullptr, 0);
}

std::string HostRun::text(const std::string& key) const {
    const auto found = report.find(key);
    return found == report.end() ? "<absent>" : found->second;
}

// The Unix root is reached as drive Z:, so "/tmp/a.dll" becomes "Z:/tmp/a.dll".
std::string windowsPath(const std::string& unixPath) { return "Z:" + unixPath; }

// "/tmp/a.exe" becomes "Z:\tmp\a.exe".
std::string windowsPathAsShown(const std::string& unixPath) {
    std::string path = windowsPath(unixPath);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

namespace {

// MENUPATCH_WINE_RUN comes first, then the program, then its arguments unchanged and in order.
std::vector<std::string> wineCommand(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {MENUPATCH_WINE_RUN, program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

std::vector<std::string> hostArguments(const std::vector<std::string>& arguments) {
    const char* dll = std::getenv("MENUPATCH_E2E_DLL");
    // "--dll" and the DLL's Windows path always lead, ahead of the test's own arguments.
    std::vector<std::string> all = {"--dll", windowsPath(dll != nullptr ? dll : "")};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

void parseReport(const std::string& output, std::map<std::string, std::string>* report) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Windows programs end lines with \r\n, and the \r would otherwise end up in every value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto equals = line.find('=');
        // The key is the text before the first '=', so "name=a=b" stores "a=b". Lines without '='
        // are skipped, and a later duplicate key overwrites the earlier one.
        if (equals != std::string::npos) (*report)[line.substr(0, equals)] = line.substr(equals + 1);
    }
}

std::string withoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Its output and exit status, or the reason it was given up on, said after its output.
ProgramRun runToEnd(const std::vector<std::string>& command, const ChildOptions& options, int seconds) {
    ProgramRun run;
    ChildProcess child;
    // When the start fails, nothing is waited on, and the child's problem says why.
    if (startChild(command, options, &child)) waitForChild(&child, seconds);
    run.out = withoutCarriageReturns(child.out);
    run.err = withoutCarriageReturns(child.err);
    if (!child.problem.empty()) run.err += "\n" + child.problem + "\n";
    // Any recorded problem makes the exit code -1, whatever code the child had, so the run never
    // reads as a success.
    run.exitCode = child.problem.empty() ? child.exitCode : -1;
    return run;
}

// Whether the process maps `fileName` (a program's or a DLL's file): the path
// in its maps may carry its root's place before it, where it runs in a root of its own.
bool mapsFile(const std::string& pid, const std::string& fileName) {
    std::string maps;
    // A maps file that cannot be read counts as not mapping the file.
    if (!readProcFile("/proc/" + pid + "/maps", &maps)) return false;
    std::istringstream lines(maps);
    std::string line;
    const std::string ending = "/" + fileName;
    while (std::getline(lines, line)) {
        // Only the line's end is compared with "/" + fileName. So "/root/x/host.exe" matches
        // "host.exe" whatever comes before it, while "/x/myhost.exe" does not, because of the
        // slash.
        if (line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0) {
            return true;
        }
    }
    return false;
}

// The process of a test's process group that runs `program`; 0 when none. A
// route may put other processes before it (a shell, a namespace's helper), and
// Wine 10 may start it through its own start.exe.
unsigned windowsProgramInGroup(pid_t group, const std::string& program) {
    if (group == 0) return 0;
    // Only the file name is looked for, so "/build/bin/host.exe" matches lines ending in
    // "/host.exe".
    const std::string fileName = std::filesystem::path(program).filename().string();
    // The group leader's pid equals the group id, so it is tried first. Then each member is tried
    // in groupProcesses's order, and the first match wins.
    if (mapsFile(std::to_string(group), fileName)) return static_cast<unsigned>(group);
    for (const GroupProcess& process : groupProcesses(group)) {
        if (mapsFile(std::to_string(process.pid), fileName)) return static_cast<unsigned>(process.pid);
    }
    return 0;
}

}  // namespace

HostRun runSubstituteHost(const std::vector<std::string>& arguments, const std::string& executable,
                          int seconds) {
    // Without the variable the host is not started: the exit code is -1, the reason is the output,
    // and the report is empty.
    if (std::getenv("MENUPATCH_E2E_DLL") == nullptr) return {-1, "MENUPATCH_E2E_DLL names no DLL to load", {}};
    HostRun run;
    const std::string program = executable.empty() ? MENUPATCH_SUBSTITUTE_HOST : executable;
    ChildOptions merged;
    merged.mergeErrors = true;
    const ProgramRun ran = runToEnd(wineCommand(program, hostArguments(arguments)), merged, seconds);
    // err comes after out, so any problem text that runToEnd appended comes last and the report
    // lines before it still parse.
    run.output = ran.out + ran.err;
    run.exitCode = ran.exitCode;
    parseReport(run.output, &run.report);
    return run;
}

StayingHost startStayingHost(const std::vector<std::string>& arguments, const std::string& stopFile,
                             const std::string& executable) {
    StayingHost host;
    host.stopFile = stopFile;
    std::vector<std::string> all = hostArguments(arguments);
    // stopStayingHost later writes to this same file to end the host.
    all.insert(all.end(), {"--stay", windowsPath(stopFile)});
    host.program = executable.empty() ? MENUPATCH_SUBSTITUTE_HOST : executable;
    ChildOptions merged;
    merged.mergeErrors = true;
    const auto ready = [](const std::string& out) { return out.find("ready=yes") != std::string::npos; };
    if (!startChild(wineCommand(host.program, all), merged, &host.process) ||
        !readUntil(&host.process, ready, kProgramSeconds)) {
        host.output = host.process.out + host.process.problem;
        return host;
    }
    host.output = host.process.out;
    std::map<std::string, std::string> report;
    parseReport(host.output, &report);
    // stoul reads the pid in base 10, unlike number, which takes any prefix.
    if (report.count("pid") != 0) host.pid = static_cast<unsigned>(std::stoul(report["pid"]));
    return host;
}

void stopStayingHost(StayingHost& host) {
    // A host that never started or has already ended is left alone, so a second call does nothing.
    if (host.process.pid == 0 || host.process.ended) return;
    // The temporary stream closes at the end of the statement, so "stop\n" is on disk before the
    // wait begins.
    std::ofstream(host.stopFile) << "stop\n";
    waitForChild(&host.process, kProgramSeconds);
    host.output = host.process.out + host.process.problem;
}

ProgramRun runUnderWine(const std::string& program, const std::vector<std::string>& arguments) {
    return runToEnd(wineCommand(program, arguments), {}, kProgramSeconds);
}

ProgramRun runChecker(const std::vector<std::string>& arguments, const std::string& folder) {
    ChildOptions in;
    in.folder = folder;
    const ProgramRun run = runToEnd(wineCommand(MENUPATCH_CHECKER, arguments), in, kProgramSeconds);
    // runLinuxChecker passes the same three things, so answers from both checkers are kept alike.
    keepJsonAnswer(arguments, run.out, run.exitCode);
    return run;
}

ProgramRun runLinuxChecker(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {MENUPATCH_LINUX_CHECKER};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ProgramRun run = runOnLinux(command);
    keepJsonAnswer(arguments, run.out, run.exitCode);
    return run;
}

// Empty options leave the current directory and output handling to startChild's defaults.
ProgramRun runOnLinux(const std::vector<std::string>& command) { return runToEnd(command, {}, kProgramSeconds); }

unsigned linuxPidOf(const StayingHost& host) {
    // An ended host gives 0 without reading /proc.
    return host.process.ended ? 0 : windowsProgramInGroup(host.process.pid, host.program);
}

RunningProgram startUnderWine(const std::string& program) {
    RunningProgram running;
    running.program = program;
    // A pid of 0 marks a failed start; windowsProgramInGroup then returns 0 at once.
    if (!startChild(wineCommand(program, {}), {}, &running.process)) running.process.pid = 0;
    return running;
}

RunningProgram startReadyUnderWine(const std::string& program, const std::vector<std::string>& arguments) {
    RunningProgram running;
    running.program = program;
    ChildOptions merged;
    merged.mergeErrors = true;
    const auto ready = [](const std::string& out) { return out.find("ready=yes") != std::string::npos; };
    if (!startChild(wineCommand(program, arguments), merged, &running.process) ||
        !readUntil(&running.process, ready, kProgramSeconds)) {
        return running;
    }
    std::map<std::string, std::string> report;
    parseReport(running.process.out, &report);
    if (report.count("pid") != 0) running.pid = static_cast<unsigned>(std::stoul(report["pid"]));
    return running;
}

void endUnderWine(RunningProgram& running) { stopChild(&running.process); }

unsigned linuxPidOf(const RunningProgram& running) {
    return running.process.ended ? 0 : windowsProgramInGroup(running.process.pid, running.program);
}

void writeSettingsFile(const std::string& folder, std::size_t size,
                       const std::vector<unsigned char>& fromFlag) {
    std::string bytes(size, '\x11');
    // With size 1470 and 8 flag bytes, only the first 4 go to 1466 through 1469. With size 1466 or
    // less, none are written.
    for (std::size_t i = 0; i < fromFlag.size() && 1466 + i < size; ++i) {
        bytes[1466 + i] = static_cast<char>(fromFlag[i]);
    }
    std::ofstream(folder + "/korvan.set", std::ios::binary) << bytes;
}

std::string prefixFolder(const std::string& windowsFolder) {
    const char* own = std::getenv("MENUPATCH_WINEPREFIX");
    std::string path = std::string(own != nullptr ? own : MENUPATCH_WINE_PREFIX) + "/drive_c";
    for (std::size_t i = 2; i < windowsFolder.size(); ++i) path += windowsFolder[i] == '\\' ? '/' : windowsFolder[i];
    return path;
}

std::string windowsEnvironment(const std::string& name) {
    // runToEnd has already removed the \r, so trimming trailing newlines and spaces leaves just
    // the echoed value.
    std::string value = runUnderWine("cmd", {"/c", "echo %" + name + "%"}).out;
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    return value;
}
