// The entry point's own forms: no argument, one argument, the version line.
#include "tests/main/TarvexRun.h"

namespace {

TEST(MainTest, NoArgumentPrintsNothing)
{
    TarvexResult r = runTarvex({});
    EXPECT_EQ("", r.out);
    EXPECT_EQ(0, r.status);
}

TEST(MainTest, SingleArgumentForms)
{
    struct Case {
        const char* arg;
        const char* out;
    };
    const Case cases[] = {
        {"-v", "Ridida vuv I version 2017.10.06\n"},
        {"-t", ""},
        {"-g", ""},
        {"tech.txt", ""},
        {"-v2", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        TarvexResult r = runTarvex({c.arg});
        EXPECT_EQ(c.out, r.out) << "argument '" << c.arg << "'";
        EXPECT_EQ(0, r.status) << "argument '" << c.arg << "'";
    }
}

} // namespace
