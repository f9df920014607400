// Whole-file loading. A stream whose size is known (a regular file) is read
// by one fread into one buffer of its size and the zero byte; a stream of
// unknown size (a pipe, a terminal) starts in a small buffer. Either buffer
// is doubled, keeping what was read, while a read fills it: a file that
// grows while it is read, or a stream that gives more than its first
// buffer, is still held whole. So a run holds about its file's size,
// whatever the size of the file.
#include "parser/PsrReader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "parser/PsrError.h"

namespace {

// The bytes from the stream's position to its end when the stream is a
// regular file, plus one for the zero byte, capped to PsrReader::MAX_SIZE;
// PsrReader::PIPE_SIZE when the size cannot be known.
size_t firstCapacity(FILE* file)
{
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        return PsrReader::PIPE_SIZE;
    }
    const long pos = std::ftell(file);
    if (pos < 0) {
        return PsrReader::PIPE_SIZE;
    }
    const off_t rest = st.st_size > pos ? st.st_size - pos : 0;
    return rest >= static_cast<off_t>(PsrReader::MAX_SIZE) ? PsrReader::MAX_SIZE
                                                            : static_cast<size_t>(rest) + 1;
}

}  // namespace

cbool PsrReader::read(cchar* fileName)
{
    // a stream that cannot be allocated is no missing file
    FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        if (errno == ENOMEM) {
            PsrError::print(PsrError::NO_MEMORY);
        }
        return false;
    }
    cbool ok = read(file);
    std::fclose(file);
    return ok;
}

cbool PsrReader::read(FILE* file)
{
    delete[] fileData_;
    fileData_ = nullptr;
    fileSize_ = 0;
    if (file == nullptr) {
        return false;
    }

    // read into the file's size and one byte more; a full buffer may not
    // hold the whole stream yet
    size_t capacity = firstCapacity(file);
    char* data = new char[capacity];
    size_t size = std::fread(data, 1, capacity, file);
    while (size == capacity) {
        if (capacity >= MAX_SIZE) { // no room for the file and its zero byte
            delete[] data;
            return false;
        }
        const size_t larger = 2 * capacity < MAX_SIZE ? 2 * capacity : MAX_SIZE;
        char* grown = new char[larger];
        std::memcpy(grown, data, size);
        delete[] data;
        data = grown;
        capacity = larger;
        size += std::fread(data + size, 1, capacity - size, file);
    }
    if (std::ferror(file)) {
        delete[] data;
        return false;
    }

    // the loop stops only on a read that leaves room: the zero byte fits
    data[size] = 0;
    fileData_ = data;
    fileSize_ = static_cast<uint32_t>(size);
    return true;
}
