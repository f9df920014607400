// Small input files for the parser tests, written by the tests themselves,
// and the check of an input error: exit status 1, the message and a line
// end on standard output, nothing on standard error.
#ifndef TESTS_PARSER_PSRTESTFILES_H
#define TESTS_PARSER_PSRTESTFILES_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// A path in the test's temporary directory, unique per test and tag, and
// per process: two builds running the same test at once (a plain and a
// sanitized one) must not read each other's files. The process number is
// taken once, so a death test's child, forked after the parent's first
// call, names the parent's files.
inline std::string psrTestPath(const std::string& tag)
{
    static const std::string pid = std::to_string(static_cast<long>(getpid()));
    const ::testing::TestInfo* info =
        ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return ::testing::TempDir() + name + "_" + pid + "_" + tag;
}

// Writes text byte for byte (no line-end translation) and returns the path.
inline std::string psrWriteFile(const std::string& tag, const std::string& text)
{
    const std::string path = psrTestPath(tag);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return path;
}

inline std::string psrReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The statement must end the process with status 1 after writing msg and a
// line end on standard output, and write nothing on standard error.
#define EXPECT_INPUT_ERROR(statement, msg)                                    \
    do {                                                                      \
        const std::string psrOut_ = psrTestPath("stdout");                    \
        std::remove(psrOut_.c_str());                                         \
        EXPECT_EXIT(                                                          \
            {                                                                 \
                if (std::freopen(psrOut_.c_str(), "w", stdout) != nullptr) {  \
                    statement;                                                \
                }                                                             \
            },                                                                \
            ::testing::ExitedWithCode(1), "^$");                              \
        EXPECT_EQ(std::string(msg) + "\n", psrReadFile(psrOut_));             \
    } while (0)

#endif
