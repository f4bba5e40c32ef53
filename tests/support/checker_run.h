#pragma once

// menupatch-check run in the test's own process, and the facts of its JSON.

#include <string>
#include <vector>

#include "checker/checker.h"
#include "tests/support/fake_processes.h"
#include "tests/support/json_answers.h"
#include "tests/support/json_reader.h"
#include "tests/support/report_text.h"

struct CheckerRun {
    int status = -1;
    std::string out;
    std::string err;

    // The verdict: the first paragraph, its lines joined as they were before
    // they were wrapped to fit the console.
    std::string firstLine() const { return joinedParagraph(out); }
    bool says(const std::string& text) const { return out.find(text) != std::string::npos; }
    // Its JSON holds the fact.
    bool says(const Fact& fact) const { return holdsFact(out, fact); }
};

// The checker run as a test runs it: its JSON answers kept (json_answers.h).
inline int runCheckerKept(const std::vector<std::string>& args, const VirtualStore& store, const Processes& processes,
                          std::string* out, std::string* err, Speech speech = Speech::Windows,
                          const std::string& program = "menupatch-check") {
    const int status = runChecker(args, store, processes, out, err, speech, program);
    keepJsonAnswer(args, *out, status);
    return status;
}

// No process runs unless the test lays some out.
inline CheckerRun check(const std::vector<std::string>& args, const VirtualStore& store = {},
                        const Processes& processes = noProcesses()) {
    CheckerRun run;
    run.status = runCheckerKept(args, store, processes, &run.out, &run.err);
    return run;
}

