// Whole-file loading: one fread into 64 MiB, and while a read fills the
// buffer, a buffer of twice the size that keeps what was read.
#include "parser/PsrReader.h"

#include <cerrno>
#include <cstring>

#include "parser/PsrError.h"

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

    // read into 64 MiB; a full buffer may not hold the whole file yet
    size_t capacity = INIT_SIZE;
    char* data = new char[capacity];
    size_t size = std::fread(data, 1, capacity, file);
    while (size == capacity) {
        if (capacity >= MAX_SIZE) { // no room for the file and its zero byte
            delete[] data;
            return false;
        }
        char* larger = new char[2 * capacity];
        std::memcpy(larger, data, size);
        delete[] data;
        data = larger;
        capacity *= 2;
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
