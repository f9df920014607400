/*
 * Tests PsrReader, which takes a file path or an open FILE* and holds everything from the current
 * position to the end in one buffer, with a zero byte after the last byte. The cases cover small,
 * empty and large files, a missing path, a directory, a null stream, a stream opened part way
 * through, a second read on the same reader, and pipes whose size is not known in advance. The
 * helpers build an ordered byte pattern in a temporary stream and then check it byte for byte.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "parser/PsrReader.h"
#include "tests/parser/PsrTestFiles.h"

namespace {

// A temporary stream holding size bytes of a pattern that shows order.
FILE* patternStream(size_t size)
{
    // Each byte is 'a' + offset % 23. The offset is written + i, so the pattern runs on across the
    // 1 MiB chunks. Since 2^20 is no multiple of 23, each chunk starts at a different phase, and a
    // chunk held twice or out of place shows up as mismatches.
    FILE* file = std::tmpfile();
    std::vector<char> chunk(1 << 20);
    size_t written = 0;
    while (written < size) {
        size_t n = std::min(chunk.size(), size - written);
        for (size_t i = 0; i < n; ++i) {
            chunk[i] = static_cast<char>('a' + (written + i) % 23);
        }
        std::fwrite(chunk.data(), 1, n, file);
        written += n;
    }
    // The reader starts from the stream's current position, so without this rewind it would see
    // nothing left to read.
    std::rewind(file);
    return file;
}

void expectPattern(const PsrReader& reader, size_t size)
{
    ASSERT_EQ(size, reader.getFileSize());
    const char* data = reader.accessBegin();
    // Mismatches are counted and checked once at the end, so a bad buffer of 100 MiB gives one
    // failure, not millions.
    size_t bad = 0;
    for (size_t i = 0; i < size; ++i) {
        bad += data[i] != static_cast<char>('a' + i % 23);
    }
    EXPECT_EQ(0u, bad);
    // accessEnd() points one past the last byte, and that byte must be the zero the reader
    // appends.
    EXPECT_EQ(0, *reader.accessEnd());
    EXPECT_EQ(reader.accessBegin() + size, reader.accessEnd());
}

}  // namespace

TEST(PsrReader, SmallFileIsHeldWithAZeroByteAfterIt)
{
    const std::string path = psrWriteFile("ten", "0123456789");
    PsrReader reader;
    ASSERT_TRUE(reader.read(path.c_str()));
    EXPECT_EQ(10u, reader.getFileSize());
    EXPECT_EQ(0, std::memcmp(reader.accessBegin(), "0123456789", 10));
    EXPECT_EQ(0, *reader.accessEnd());
}

TEST(PsrReader, EmptyFileIsASuccessfulReadOfSizeZero)
{
    const std::string path = psrWriteFile("empty", "");
    PsrReader reader;
    ASSERT_TRUE(reader.read(path.c_str()));
    EXPECT_EQ(0u, reader.getFileSize());
    EXPECT_EQ(reader.accessBegin(), reader.accessEnd());
    // Even with no data, the end pointer is valid to read and holds the zero.
    EXPECT_EQ(0, *reader.accessEnd());
}

TEST(PsrReader, MissingFileDirectoryOrNullStreamReadsNothing)
{
    PsrReader reader;
    EXPECT_FALSE(reader.read(psrTestPath("missing").c_str()));
    EXPECT_FALSE(reader.read(static_cast<FILE*>(nullptr)));
    EXPECT_FALSE(reader.read(::testing::TempDir().c_str()));  // a directory
    EXPECT_EQ(0u, reader.getFileSize());
    // A failed read leaves no buffer, so the size is 0 and the begin pointer is null.
    EXPECT_EQ(nullptr, reader.accessBegin());
}

TEST(PsrReader, LargeFilesAreHeldWhole)
{
    // sizes that the reader's earlier fixed first buffer of 64 MiB held
    // exactly and that it had to double for
    for (size_t size : {size_t(64) << 20, size_t(100) << 20}) {
        SCOPED_TRACE(size);
        FILE* file = patternStream(size);
        PsrReader reader;
        ASSERT_TRUE(reader.read(file));
        // The stream is closed before the checks, so they can only pass on the reader's own copy.
        std::fclose(file);
        expectPattern(reader, size);
    }
}

TEST(PsrReader, ASecondReadReplacesTheFirstBuffer)
{
    PsrReader reader;
    ASSERT_TRUE(reader.read(psrWriteFile("first", "first file").c_str()));
    ASSERT_TRUE(reader.read(psrWriteFile("second", "2nd").c_str()));
    EXPECT_EQ(3u, reader.getFileSize());
    // STREQ can work here only because of the zero after "2nd"; any bytes left over from "first
    // file" would make it fail.
    EXPECT_STREQ("2nd", reader.accessBegin());
}

TEST(PsrReader, StreamIsReadFromItsCurrentPosition)
{
    FILE* file = patternStream(100);
    std::fseek(file, 40, SEEK_SET);
    PsrReader reader;
    ASSERT_TRUE(reader.read(file));
    std::fclose(file);
    EXPECT_EQ(60u, reader.getFileSize());
    // 40 bytes are skipped, so 100 - 40 = 60 remain, and the first one is the pattern byte for
    // offset 40.
    EXPECT_EQ('a' + 40 % 23, reader.accessBegin()[0]);
}

TEST(PsrReader, StreamOfUnknownSizeIsHeldWholeAcrossItsBuffers)
{
    // a pipe gives no size: sizes around its first buffer and several
    // doublings beyond, written by another thread in small pieces
    const size_t first = PsrReader::PIPE_SIZE;
    for (size_t size : {size_t(0), size_t(1), first - 1, first, first + 1, 5 * first + 3}) {
        SCOPED_TRACE(size);
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        // The writer runs on its own thread because a pipe holds only a limited number of bytes.
        // Writing everything before reading would block once that limit is reached.
        std::thread writer([fds, size]() {
            std::vector<char> bytes(size);
            for (size_t i = 0; i < size; ++i) {
                bytes[i] = static_cast<char>('a' + i % 23);
            }
            size_t done = 0;
            while (done < size) {
                const size_t n = std::min<size_t>(4000, size - done);
                const ssize_t w = write(fds[1], bytes.data() + done, n);
                if (w <= 0) {
                    break;
                }
                done += static_cast<size_t>(w);
            }
            // Closing the write end is what gives the reader its end of file.
            close(fds[1]);
        });
        FILE* file = fdopen(fds[0], "rb");
        ASSERT_NE(nullptr, file);
        PsrReader reader;
        const bool ok = reader.read(file);
        // The join comes before ASSERT_TRUE, so a failed read cannot return while the thread is
        // still joinable.
        writer.join();
        std::fclose(file);
        ASSERT_TRUE(ok);
        expectPattern(reader, size);
    }
}
