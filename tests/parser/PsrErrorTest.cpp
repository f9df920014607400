/*
 * Checks that PsrError turns each message code into one "-E-: " line and ends the process with
 * exit code 1. print takes an index into a table of NUM_MSG messages, and any code past that table
 * dies on an assertion. printNoMemory and printNamed are checked by their exact text; printNamed
 * also puts a layer name and a number into its message. The death tests redirect stdout to a test
 * file inside the child process, so the parent can read back what was written.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "parser/PsrError.h"
#include "tests/parser/PsrTestFiles.h"

TEST(PsrError, EachCodePrintsItsMessageAndExitsWithOne)
{
    const char* const texts[] = {
        "-E-: Unable to open tech file.",
        "-E-: Unable to open net polygon file.",
        "-E-: PORT is not on given net.",
        "-E-: Layer name does not match any one in tech file.",
        "-E-: Polygon file error, maybe there are overlaps between polygons.",
        "-E-: Too many grids in one zone, please reset the coefficients.",
        "-E-: PORT is on a wrong layer.",
        "-E-: PORT ends inside conductor.",
    };
    // Codes 0 to 7 index texts in order, so the first eight messages of the table must keep these
    // positions.
    for (uint32_t code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        EXPECT_INPUT_ERROR(PsrError::print(code), texts[code]);
    }
}

TEST(PsrError, EveryMessageOfTheTableIsAnInputErrorLine)
{
    for (uint32_t code = 0; code < PsrError::NUM_MSG; ++code) {
        SCOPED_TRACE(code);
        const std::string out = psrTestPath("stdout");
        // Inside the child, stdout goes to a file that the parent reads after the exit; "^$"
        // requires stderr to stay empty.
        EXPECT_EXIT(
            {
                if (std::freopen(out.c_str(), "w", stdout) != nullptr) {
                    PsrError::print(code);
                }
            },
            ::testing::ExitedWithCode(1), "^$");
        const std::string line = psrReadFile(out);
        // The message must start with the prefix and hold exactly one newline, as its last byte.
        EXPECT_EQ(0u, line.find("-E-: "));
        EXPECT_EQ(1u, static_cast<size_t>(std::count(line.begin(), line.end(), '\n')));
        EXPECT_EQ('\n', line.back());
    }
}

TEST(PsrErrorDeathTest, CodeBeyondTheTableFailsItsAssertion)
{
    // NUM_MSG is the first code past the table, so the index check inside print must fire.
    EXPECT_DEATH(PsrError::print(PsrError::NUM_MSG), "i < NUM_MSG");
}

TEST(PsrError, NoMemoryMessageIsWrittenWithoutAStream)
{
    // straight to file descriptor 1, then the process ends at once
    const std::string out = psrTestPath("stdout");
    EXPECT_EXIT(
        {
            if (std::freopen(out.c_str(), "w", stdout) != nullptr) {
                PsrError::printNoMemory();
            }
        },
        ::testing::ExitedWithCode(1), "^$");
    EXPECT_EQ("-E-: Not enough memory for this net, please reset the coefficients.\n",
              psrReadFile(out));
}

TEST(PsrError, MessageWithANameAndANumberWritesBoth)
{
    EXPECT_INPUT_ERROR(PsrError::printNamed(PsrError::VIA_RATE, "V12", 1024),
                       "-E-: Via layer V12 joins metal layers whose grid pitches differ 1024 "
                       "times, more than 128, please bring the minimum widths of its metal "
                       "layers closer.");
    // a message without the two marks prints as it stands
    EXPECT_INPUT_ERROR(PsrError::printNamed(PsrError::VIA_ZONES, "V12", 7),
                       "-E-: Too many via zones under one zone of a metal layer, please reset "
                       "the coefficients.");
}
