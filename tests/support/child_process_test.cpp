// The programs the tests under Wine start: never on the test's terminal, never
// waited on past their time, and never left behind by a test that fails.

#include "tests/support/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_folder.h"

namespace {

bool alive(pid_t pid) { return kill(pid, 0) == 0; }

std::string shellSays(const std::string& script, int seconds, ChildProcess* child) {
    EXPECT_TRUE(startChild({"/bin/sh", "-c", script}, {}, child)) << child->problem;
    waitForChild(child, seconds);
    return child->out;
}

// What it reads is nothing, whatever the test's own input is (a terminal, when
// a contributor runs the tests by hand); the folder is its own when asked for.
TEST(ChildProcess, ReadsNothingAndRunsInTheFolderAsked) {
    TempFolder temp;
    ChildProcess reader;
    EXPECT_EQ(shellSays("cat; echo read-all", 60, &reader), "read-all\n");
    EXPECT_EQ(reader.exitCode, 0);

    ChildOptions inFolder;
    inFolder.folder = temp.path;
    ChildProcess where;
    ASSERT_TRUE(startChild({"/bin/sh", "-c", "pwd; echo oops >&2; exit 3"}, inFolder, &where));
    EXPECT_TRUE(waitForChild(&where, 60));
    EXPECT_EQ(where.out, temp.path + "\n");
    EXPECT_EQ(where.err, "oops\n");
    EXPECT_EQ(where.exitCode, 3);
}

// A process it leaves behind holding its output does not hold the test: the
// test goes on when the program ends, and the group ends with the object.
TEST(ChildProcess, EndsWithTheProgramNotWithWhatItLeftHoldingItsOutput) {
    TempFolder temp;
    pid_t left = 0;
    {
        ChildProcess child;
        ASSERT_TRUE(startChild({"/bin/sh", "-c", "sleep 300 & echo $! > " + temp.path + "/left; echo done"}, {},
                               &child));
        EXPECT_TRUE(waitForChild(&child, 60)) << child.problem;
        EXPECT_EQ(child.out, "done\n");
        ChildProcess reader;
        left = std::stoi(shellSays("cat " + temp.path + "/left", 60, &reader));
        EXPECT_TRUE(alive(left));
        // It ended by itself: the group is not the test's to stop any more.
    }
    kill(left, SIGKILL);
}

// Past its time it is given up on, with what each of its processes waited on,
// and the whole group stops: here a lock another process holds.
TEST(ChildProcess, GivesUpSayingWhatItWaitsOnAndStopsItsGroup) {
    TempFolder temp;
    const std::string lock = temp.path + "/lock";
    ChildProcess holder;
    ASSERT_TRUE(startChild({"/usr/bin/flock", lock, "/bin/sh", "-c", "echo locked; sleep 300"}, {}, &holder));
    ASSERT_TRUE(readUntil(
        &holder, [](const std::string& out) { return out == "locked\n"; }, 60))
        << holder.problem;

    ChildProcess waiter;
    ASSERT_TRUE(startChild({"/bin/sh", "-c", "flock " + lock + " true; echo never"}, {}, &waiter));
    const pid_t group = waiter.pid;
    EXPECT_FALSE(waitForChild(&waiter, 1));
    EXPECT_NE(waiter.problem.find("gave up waiting for it to end after 1 s: /bin/sh -c flock"), std::string::npos)
        << waiter.problem;
    EXPECT_NE(waiter.problem.find("(flock): S (sleeping), in flock on " + lock), std::string::npos)
        << waiter.problem;
    EXPECT_EQ(waiter.out, "");
    EXPECT_FALSE(alive(group));
    EXPECT_EQ(whatGroupWaitsOn(group), " (none of its processes is left)");

    // Stopped when the object goes, as when a test fails before it stops it.
    const pid_t held = holder.pid;
    holder = ChildProcess();
    EXPECT_FALSE(alive(held));
}

// Waiting for a line it never writes: given up on, not waited on forever.
TEST(ChildProcess, ReadyLineThatNeverComes) {
    ChildProcess quiet;
    ASSERT_TRUE(startChild({"/bin/sleep", "300"}, {}, &quiet));
    const auto ready = [](const std::string& out) { return out.find("ready") != std::string::npos; };
    EXPECT_FALSE(readUntil(&quiet, ready, 1));
    EXPECT_NE(quiet.problem.find("gave up waiting for it to be ready after 1 s: /bin/sleep 300"), std::string::npos)
        << quiet.problem;
    EXPECT_NE(quiet.problem.find("nanosleep"), std::string::npos) << quiet.problem;

    ChildProcess early;
    ASSERT_TRUE(startChild({"/bin/sh", "-c", "echo almost; exit 4"}, {}, &early));
    EXPECT_FALSE(readUntil(&early, ready, 60));
    EXPECT_EQ(early.problem, "/bin/sh -c echo almost; exit 4 ended (exit status 4) before it said it was ready");

    ChildProcess missing;
    EXPECT_FALSE(startChild({"/no/such/program"}, {}, &missing));
    EXPECT_EQ(missing.problem, "/no/such/program: No such file or directory");
}

}  // namespace
