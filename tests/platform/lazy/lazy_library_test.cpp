// The libraries loaded on first use: a missing one is logged once and its entry points answer
// with their failure result; a present one is found and its functions reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/lazy/lazy_library.h"
#include "platform/services/log.h"

extern "C" int zk_lazy_test_missing(int a, int b);
extern "C" void zk_lazy_test_missing_void(int* out);

namespace zk::lazy {
constinit Library missingForTest{"libzellik-missing-for-test.so.9", "testing"};
constinit Library mathForTest{"libm.so.6", "maths"};
}  // namespace zk::lazy

ZK_LAZY_ENTRY(missingForTest, int, zk_lazy_test_missing, (int a, int b), (a, b), -7)
ZK_LAZY_VOID(missingForTest, zk_lazy_test_missing_void, (int* out), (out))

namespace {

size_t countWith(const zk::LogCapture& log, const std::string& fragment) {
    return static_cast<size_t>(std::count_if(log.lines().begin(), log.lines().end(),
                                             [&](const std::string& l) { return l.find(fragment) != std::string::npos; }));
}

TEST(LazyLibrary, AMissingLibraryIsLoggedOnceAndItsEntriesAnswerWithTheirFailure) {
    zk::LogCapture log;
    log.echo = false;
    EXPECT_EQ(zk_lazy_test_missing(1, 2), -7);
    int untouched = 5;
    zk_lazy_test_missing_void(&untouched);
    EXPECT_EQ(untouched, 5);
    EXPECT_EQ(zk_lazy_test_missing(3, 4), -7);
    EXPECT_FALSE(zk::lazy::available(zk::lazy::missingForTest));
    EXPECT_EQ(zk::lazy::find(zk::lazy::missingForTest, "anything"), nullptr);
    EXPECT_FALSE(zk::lazy::loaded(zk::lazy::missingForTest));

    // One line for the library, however many entries and calls reached for it.
    EXPECT_EQ(countWith(log, "testing: cannot load libzellik-missing-for-test.so.9: "), 1u);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_NE(zk::lazy::failure(zk::lazy::missingForTest).find("cannot load libzellik-missing-for-test.so.9"),
              std::string::npos);
}

TEST(LazyLibrary, APresentLibraryGivesItsFunctionsAndNamesTheMissingOnes) {
    zk::LogCapture log;
    log.echo = false;
    auto* cosine = reinterpret_cast<double (*)(double)>(zk::lazy::find(zk::lazy::mathForTest, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_TRUE(zk::lazy::loaded(zk::lazy::mathForTest));
    EXPECT_TRUE(zk::lazy::failure(zk::lazy::mathForTest).empty());

    EXPECT_EQ(zk::lazy::find(zk::lazy::mathForTest, "zk_no_such_function"), nullptr);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"maths: libm.so.6 has no zk_no_such_function"});
}

}  // namespace
