// The input-error messages. Every text begins "-E-: "; the first eight keep
// their historical codes 0 to 7.
#include "parser/PsrError.h"

#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// Writes n bytes of text to file descriptor fd, resuming after a partial
// write or an interrupted one; gives up silently on any other failure.
void writeAll(int fd, cchar* text, size_t n)
{
    // Each pass writes whatever is left, so the loop ends once n reaches 0 or a write fails with
    // an error other than EINTR. Example: for 20 bytes, if write takes 8, text moves 8 bytes on
    // and the next pass offers the remaining 12.
    while (n > 0) {
        // write returns how many bytes it took, which may be fewer than n, or -1 with errno set.
        const ssize_t done = ::write(fd, text, n);
        if (done < 0) {
            // An interrupted call wrote nothing, so the same text and count are offered again.
            if (errno == EINTR) {
                continue;
            }
            // Any other error drops the rest of the text; the only caller in this file ends the
            // process right after, whatever was written.
            return;
        }
        // done is not negative here, so the cast to size_t keeps its value, and advancing text by
        // done keeps text and n describing the same unwritten tail.
        text += done;
        n -= static_cast<size_t>(done);
    }
}

}  // namespace

// Indexed by PsrError::Code: entry k is the text of code k, so a new code needs its text at the
// same place in this list. NUM_MSG sizes the array, so one text too many fails to compile. The
// texts holding "<name>" or "<n>" are the ones printNamed fills in.
cchar* const PsrError::errorMsg_[NUM_MSG] = {
    "-E-: Unable to open tech file.",
    "-E-: Unable to open net polygon file.",
    "-E-: PORT is not on given net.",
    "-E-: Layer name does not match any one in tech file.",
    "-E-: Polygon file error, maybe there are overlaps between polygons.",
    "-E-: Too many grids in one zone, please reset the coefficients.",
    "-E-: PORT is on a wrong layer.",
    "-E-: PORT ends inside conductor.",
    "-E-: Too few grids in one zone, please reset the coefficients.",
    "-E-: Layer name is longer than 29 characters.",
    "-E-: Tech file ends inside a record.",
    "-E-: Temperature table needs two or more pairs in ascending temperature.",
    "-E-: Temperature is above the last one of a temperature table.",
    "-E-: Via cut size has no X between its two sizes.",
    "-E-: Via layer names a metal layer that is not in tech file.",
    "-E-: Value out of range in tech file.",
    "-E-: Layer in tech file gives no positive conductivity, please check its thickness and resistance, dbu and the temperature.",
    "-E-: Net polygon file ends inside a record.",
    "-E-: Coordinates in net polygon file are out of range.",
    "-E-: Value of sheet_r gives no conductivity.",
    "-E-: No metal polygon in net polygon file.",
    "-E-: Net polygon file needs exactly two PORT records.",
    "-E-: PORT has no segment on a metal layer.",
    "-E-: Grid pitch of a metal layer is 0, please check its minimum width and spacing.",
    "-E-: Grid pitch is too large, please reset the coefficients.",
    "-E-: Net polygon file name is too short to name the grid file.",
    "-E-: Too many zones, the net is too large for its grid pitch.",
    "-E-: PORT segments touch or overlap, no grid pitch can separate them.",
    "-E-: Via grid does not fit the zone grid of its metal layers.",
    "-E-: Polygons near each other run in opposite senses, please draw them all clockwise or all counter-clockwise.",
    "-E-: Via layer joins a metal layer to itself.",
    "-E-: Database unit in tech file must be a whole number from 1 to 2147483647.",
    "-E-: Grid file would replace an input file, please rename the net polygon file.",
    "-E-: Unable to write grid file.",
    "-E-: Not enough memory for this net, please reset the coefficients.",
    "-E-: Usage: tarvex tech-file net-polygon-file [options]",
    "-E-: Value in tech file is not a decimal number, or has an exponent where a whole number is read.",
    "-E-: Coordinate in net polygon file is not a decimal number, or has an exponent.",
    "-E-: Value of sheet_r is not a decimal number.",
    "-E-: Temperature of -t is not a decimal number.",
    "-E-: Grid cells per zone side is not a decimal number, or has an exponent.",
    "-E-: Layer in tech file gives a conductivity outside 1e-50 to 1e50, please check its thickness and resistance, dbu and the temperature.",
    "-E-: Value of sheet_r gives a conductivity outside 1e-50 to 1e50.",
    "-E-: Resistance cannot be computed, please check the values of the tech file and the net polygon file.",
    "-E-: Coordinate in net polygon file is empty, please write every point as (x,y) with a number on each side of its comma.",
    "-E-: Value in tech file is left unread: a key begins with a number, please check for a misspelt key or one value too many.",
    "-E-: Key in tech file names another field where the layer name is read, please write the fields of a record in their order.",
    "-E-: Key in tech file names another field where the metal below a via is read, please write the fields of a record in their order.",
    "-E-: Key in tech file names another field where the metal above a via is read, please write the fields of a record in their order.",
    "-E-: Key in tech file names another field where the via cut size is read, please write the fields of a record in their order.",
    "-E-: Key in tech file names another field where the resistance is read, please write the fields of a record in their order.",
    "-E-: Key in tech file names another field where the thickness is read, please write the fields of a record in their order.",
    "-E-: Key in tech file names another field where the dielectric value is read, please write the fields of a record in their order.",
    "-E-: Key in tech file names another field where the minimum width is read, please write the fields of a record in their order.",
    "-E-: Key in tech file names another field where the minimum spacing is read, please write the fields of a record in their order.",
    "-E-: Via cut size has no number after its X, please write it as <x>X<y>.",
    "-E-: Polygon in net polygon file has fewer than three points, please check its record for a lost point, a line end inside it, or a PORT record that goes on to the next line.",
    "-E-: PORT record holds a number outside its segments, please write each segment as a metal name and two points.",
    "-E-: Database unit record in tech file comes after another record, please write dbu:<n> first.",
    "-E-: Point in net polygon file stands outside a record, please write all points of a polygon or PORT record on the line of its layer name.",
    "-E-: Via layer <name> joins metal layers whose grid pitches differ <n> times, more than 128, please bring the minimum widths of its metal layers closer.",
    "-E-: Too many via zones under one zone of a metal layer, please reset the coefficients.",
    "-E-: Layer name <name> is defined twice in tech file, please give every metal and via record a name of its own.",
    "-E-: Point in net polygon file is not written as (x,y), please check it for a blank, a comma or another byte inside or after a number.",
    "-E-: Polygon or PORT record in net polygon file holds a stray byte outside its points, please check its line for a mark, a control byte or a non-ASCII byte.",
    "-E-: Layer name or PORT in net polygon file follows other text on its line, the file has no comments, please remove that text.",
    "-E-: Layer name or PORT in net polygon file is joined to a byte before it, please remove that byte.",
    "-E-: Option of a metal polygon in net polygon file joins a value to a word that is not sheet_r, please write sheet_r <R>.",
};

// Every input error ends here or in printNamed, so no caller continues after a refused input.
void PsrError::print(uint32 i)
{
    // The caller must keep i below NUM_MSG; with NDEBUG defined this check is compiled out and
    // nothing else tests the index.
    assert(i < NUM_MSG);
    // std::endl writes the line end and flushes standard output, so the message is complete before
    // the process ends.
    std::cout << errorMsg_[i] << std::endl;
    // std::exit runs atexit handlers and static destructors and flushes C streams, unlike the
    // _exit of printNoMemory; status 1 marks the input as refused.
    std::exit(1);
}

// The message is expanded while it is written, so no string is built for the filled-in text.
void PsrError::printNamed(uint32 i, cchar* name, uint32 value)
{
    assert(i < NUM_MSG);
    // written piece by piece: exit() runs no destructor of this frame, so
    // nothing here may hold the heap
    for (cchar* c = errorMsg_[i]; *c != '\0';) {
        // Placeholders are matched by prefix at each position, "<name>" first, and the pointer
        // then skips the 6 or 3 bytes they span. Example: for VIA_RATE with value 200, "differ <n>
        // times" is written as "differ 200 times".
        if (std::strncmp(c, "<name>", 6) == 0) {
            // name is written as a C string wherever "<name>" stands in the message.
            std::cout << name;
            c += 6;
        } else if (std::strncmp(c, "<n>", 3) == 0) {
            // value is unsigned and is written in decimal by the stream's default format.
            std::cout << value;
            c += 3;
        } else {
            // Any other byte, including a '<' that starts no placeholder, is copied as it stands.
            std::cout << *c;
            ++c;
        }
    }
    // The same flushed line end and exit status as print.
    std::cout << std::endl;
    std::exit(1);
}

// Writes to descriptor 1 directly, so the only memory touched is the static table and this frame.
void PsrError::printNoMemory()
{
    // no stream: its buffer or its locale might want the heap
    cchar* const msg = errorMsg_[NO_MEMORY];
    // Descriptor 1 is standard output; strlen gives the length because every table entry is a C
    // string.
    writeAll(1, msg, std::strlen(msg));
    // The line end goes out as a second write, so no buffer is needed to join it to the text.
    writeAll(1, "\n", 1);
    // _exit skips atexit handlers, static destructors and stream flushing, so no further code can
    // ask the heap for memory; text still waiting in the std::cout buffer is not written.
    _exit(1);
}
