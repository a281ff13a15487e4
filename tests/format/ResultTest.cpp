// The combinators of Result: each step runs only on a value, an error passes through every
// later step unchanged, and a moved Result hands its value on without a copy.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/Result.h"

using namespace tavrel;

namespace {

// The two ways these sample steps fail, so a test can tell which step stopped the chain.
enum class Problem { Short, Bad };

// An empty text gives Short; any character outside 0-9, a minus sign too, gives Bad; otherwise the
// digits as an int.
Result<int, Problem> Parse(const std::string& text) {
    if (text.empty()) return Fail(Problem::Short);
    if (text.find_first_not_of("0123456789") != std::string::npos) return Fail(Problem::Bad);
    return std::stoi(text);
}

// Only even values pass: 8 gives 4, while 7 gives Bad.
Result<int, Problem> Half(int value) {
    if (value % 2 != 0) return Fail(Problem::Bad);
    return value / 2;
}

}  // namespace

TEST(ResultTest, AndThenRunsTheNextStepOnlyOnAValue) {
    struct Case {
        const char* text;
        bool ok;
        int value;
        Problem problem;
    } cases[] = {
        {"8", true, 4, {}},
        {"", false, 0, Problem::Short},  // the first step's error, the second not run
        {"7", false, 0, Problem::Bad},   // the second step's error
    };
    // Each case runs a fresh chain and counts how often the second step is called.
    for (const Case& c : cases) {
        int calls = 0;
        const Result<int, Problem> r = Parse(c.text).and_then([&](int v) {
            ++calls;
            return Half(v);
        });
        SCOPED_TRACE(c.text);
        ASSERT_EQ(r.ok(), c.ok);
        // Only the empty text stops the chain before Half runs; "8" and "7" both reach it.
        EXPECT_EQ(calls, std::string(c.text).empty() ? 0 : 1);
        if (c.ok) EXPECT_EQ(*r, c.value);
        if (!c.ok) EXPECT_EQ(r.error(), c.problem);
    }
}

TEST(ResultTest, TransformMapsTheValueAndKeepsTheError) {
    // "12" parses to 12, and the step makes the string "24".
    const Result<std::string, Problem> shown =
        Parse("12").transform([](int v) { return std::to_string(v * 2); });
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, "24");
    const Result<std::string, Problem> failed =
        Parse("x").transform([](int v) { return std::to_string(v); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), Problem::Bad);

    int seen = 0;
    // A step that returns nothing yields a Result<void> that is still ok.
    const Result<void, Problem> done = Parse("5").transform([&](int v) { seen = v; });
    EXPECT_TRUE(done);
    EXPECT_EQ(seen, 5);
}

TEST(ResultTest, TransformErrorChangesOnlyTheErrorType) {
    const auto describe = [](Problem p) { return Error{p == Problem::Short ? "short" : "bad"}; };
    // Only the error type changes: a value passes through untouched, here 3.
    const Result<int> good = Parse("3").transform_error(describe);
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, 3);
    const Result<int> bad = Parse("").transform_error(describe);
    ASSERT_FALSE(bad);
    EXPECT_EQ(ErrorText(bad), "short");

    // Fail also converts into a void Result, and transform_error works on it the same way.
    const Result<void, Problem> refused = Fail(Problem::Bad);
    EXPECT_EQ(ErrorText(refused.transform_error(describe)), "bad");
}

TEST(ResultTest, VoidResultsChainAndMovedValuesAreNotCopied) {
    int runs = 0;
    // A default-constructed void Result counts as ok, so and_then runs its step.
    const Result<void, Problem> ok;
    const Result<int, Problem> next = ok.and_then([&]() -> Result<int, Problem> {
        ++runs;
        return 1;
    });
    EXPECT_EQ(*next, 1);
    const Result<void, Problem> stopped = Fail(Problem::Short);
    const Result<int, Problem> skipped = stopped.and_then([&]() -> Result<int, Problem> {
        ++runs;
        return 2;
    });
    // One run only: the step after the failed void Result was skipped.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(skipped.error(), Problem::Short);

    // A move-only value passes through both combinators.
    Result<std::unique_ptr<int>, Problem> owned = std::make_unique<int>(7);
    // unique_ptr cannot be copied, so this chain compiles only if each combinator moves the value
    // on.
    const Result<int, Problem> taken =
        std::move(owned)
            .transform([](std::unique_ptr<int> p) { return p; })
            .and_then([](std::unique_ptr<int> p) -> Result<int, Problem> { return *p; });
    EXPECT_EQ(*taken, 7);
}
