// Helper programs: started without a shell, read without blocking, stopped with SIGTERM.
#include "platform/services/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace zk {
namespace {

TEST(ChildProcess, PassesArgumentsAsTheyAreAndStops) {
    ChildProcess p;
    std::string error;
    // No shell between: the quote, the space and the "$" reach the program untouched.
    ASSERT_TRUE(p.start("/bin/sh", {"-c", "printf '%s\\n' \"$1\"; echo 'listening on 127.0.0.1:9'; exec sleep 30",
                                    "sh", "a \"b\" $HOME"},
                        error)) << error;
    EXPECT_EQ(p.waitForLine("a ", 5000), "a \"b\" $HOME");
    EXPECT_EQ(p.waitForLine("listening on", 5000), "listening on 127.0.0.1:9");
    EXPECT_FALSE(p.exited());
    EXPECT_EQ(p.stop(), 128 + SIGTERM);  // sleep does not catch it
    EXPECT_FALSE(p.running());
    EXPECT_EQ(p.stop(), -1);
}

TEST(ChildProcess, AMissingProgramIsReportedNotRun) {
    ChildProcess p;
    std::string error;
    EXPECT_FALSE(p.start("/nonexistent/zellik-rankd", {"--port", "1"}, error));
    EXPECT_NE(error.find("/nonexistent/zellik-rankd"), std::string::npos);
    EXPECT_FALSE(p.running());
}

TEST(ChildProcess, AProgramThatEndsIsNoticed) {
    ChildProcess p;
    std::string error;
    ASSERT_TRUE(p.start("/bin/true", {}, error)) << error;
    EXPECT_EQ(p.waitForLine("listening on", 5000), "");  // its output closed: no waiting out the time
    p.stop();
    EXPECT_FALSE(p.running());
}

}  // namespace
}  // namespace zk
