// PsrReader: loads one input file whole into one writable buffer.
//
// The parsers walk the buffer and cut it up in place, writing zero bytes
// over the separators that end their values. After a successful read the
// buffer holds every byte of the file in order followed by one zero byte,
// which ends the last value of a file without a final line end.
//
// Workspace: one buffer of the file's size and its zero byte when the stream
// is a regular file, of 64 KiB otherwise (a pipe), doubled (keeping the
// bytes read) while a read fills it; the largest buffer is 2 GiB, so a file
// of 2 GiB or more is refused. The buffer lives until the reader is
// destroyed.
#ifndef PARSER_PSRREADER_H
#define PARSER_PSRREADER_H

#include <cstdio>

#include "base/BsType.h"

class PsrReader {
public:
    static constexpr uint32 PIPE_SIZE = 64u << 10;  // first buffer of a pipe, bytes
    static constexpr uint32 MAX_SIZE = 1u << 31;    // largest buffer, bytes

    PsrReader() : fileData_(nullptr), fileSize_(0) {}
    ~PsrReader() { delete[] fileData_; }

    // Opens and loads the named file; false when it cannot be opened or read
    // (nothing is then held). A stream that cannot be opened for want of
    // memory ends the run with the out-of-memory input error.
    cbool read(cchar* fileName);
    // Loads the stream from its current position to its end; false for a null
    // stream, a read error or a file of 2 GiB or more. An empty stream is a
    // successful read with size 0. A buffer of an earlier read is freed.
    // A regular file is read by one fread into one allocation of its size
    // and the zero byte; another stream grows its buffer as it gives bytes.
    cbool read(FILE* file);

    // Start of the writable buffer; null before a successful read.
    char* accessBegin() const { return fileData_; }
    // One past the last byte of the file: the zero byte.
    char* accessEnd() const { return fileData_ + fileSize_; }
    uint32 getFileSize() const { return fileSize_; }

private:
    PsrReader(const PsrReader&);
    PsrReader& operator=(const PsrReader&);

    char* fileData_;
    vuint32 fileSize_;
};

#endif
