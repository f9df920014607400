// PsrPoly: reads the net polygon file into the data store.
//
// Every polygon record goes, point by point, into the whole-net zone of its
// layer; every metal segment of a PORT record into the whole-net zone of
// that metal, numbered by its PORT record (0 and 1). When the file is read,
// the store moves the geometry to the origin, merges and fits the ports and
// settles the grid pitches.
//
// The file is parsed in the reader's buffer in place. A separator is any
// byte of at most 0x2C or at least 0x80; a word is a run of other bytes. A
// record-end byte is any byte of at most 0x0D or at least 0x80; a record
// ends where a separator is followed by a record-end byte, so a line feed
// alone ends a record only after a separator such as a closing parenthesis.
// A tab is the one record-end byte after which a record may go on: before
// a point, or in a PORT record before a metal name and two points, it is
// read as a blank; before a line end or another record it ends the record.
//   polygon: layer [option] (x,y)(x,y)(x,y)...   option on a metal:
//            "sheet_r <R>", "sheet_r:<R>" or "sheet_r=<R>"
//   PORT:    PORT metal (x0,y0)(x1,y1) [metal (x0,y0)(x1,y1) ...]
// A word exactly "PORT" starts a PORT record, a word whose first byte lies
// above 0x40 a polygon record; other words are skipped. A polygon of fewer
// than three points, an empty point "()" or "(,)", and a point after the
// segments of a PORT record are input errors: each is a record that lost
// or gained a line end, a tab or a point.
// Coordinates are integer number words, read up to their point, and the
// value of sheet_r a real number word (PsrNumber). A point's y begins on
// the byte after x's separator, a port's x two bytes after the separator
// before it; where a separator stands on that byte, the point is read as
// written: blanks (space, tab), the point's own marks ("," before y, "("
// before a port's first x, ")(" before its second x) once each at most, and
// a plus sign right before the number, and the scan moves on past the
// number. A coordinate with no number there is empty, an input error, and
// so is any other word where a number is read.
#ifndef PARSER_PSRPOLY_H
#define PARSER_PSRPOLY_H

#include "base/BsType.h"
#include "geometry/GeoBase.h"
#include "parser/PsrData.h"

class PsrPoly {
public:
    explicit PsrPoly(PsrData& data) : data_(data), end_(nullptr) {}
    ~PsrPoly() {}

    // Reads the file into the store, then moves, fits and settles with
    // zoneNxy cells per zone side. Input errors end the run: a file that
    // cannot be read, a polygon on an unknown layer or on a via layer whose
    // bottom and top name one metal, a PORT on a via layer,
    // records cut short, a coordinate or sheet_r value that is empty or no number,
    // coordinates out of range, a net without metal
    // polygons, other than two PORT records, a PORT without a metal segment,
    // and what the store reports while fitting and settling.
    void parse(cchar* fileName, uint32 zoneNxy);

private:
    PsrPoly(const PsrPoly&);
    PsrPoly& operator=(const PsrPoly&);

    // On a word: moves p to the separator that ends it, zero-terminates the
    // word there and returns its start; the separator's byte goes into *sep
    // when sep is given. On a separator: returns p unchanged.
    cchar* getKeyWord(char*& p, char* sep = nullptr);
    // Whether p is on a separator, which is then overwritten with zero.
    cbool isSeparator(char*& p);
    // One polygon record, p on its layer word; end is the end of the data.
    void parsePolygon(char*& p, cchar* end);
    // One PORT record with port number id, p on the zero after "PORT".
    void parsePort(char*& p, uint32 id);
    // Moves, fits and settles (after the checks of the whole file).
    void postParsePoly(uint32 zoneNxy);

    // Where the number after the separator at p begins; sep is the byte
    // that stood at p (it may be overwritten with zero by now). Where a word
    // begins skip bytes on (skip 2: with a separator between), there; else
    // past blanks, the characters of marks in their order (each optional)
    // and blanks, on a plus sign or a word. nullptr where a separator stands
    // there instead: no number. Reaching the end of the data is a record
    // cut short.
    char* findNumber(char* p, char sep, uint32 skip, cchar* marks);
    // Reads the coordinate word that starts at p, on a sign or a word byte,
    // in one pass, and returns its value; p is left on the separator that
    // ends the word, unchanged. A word that is no integer number word, or
    // lies beyond the int range, is an input error.
    int readCoord(char*& p);
    // The coordinate after the separator at p (as findNumber finds it):
    // an empty one is an input error; the separator is overwritten with
    // zero and p is left on the separator that ends the coordinate.
    int readCoordAfter(char*& p, char sep, uint32 skip, cchar* marks);
    // Whether the record ends at p, the byte after a separator: on a
    // record-end byte, but for a tab after which the record goes on (see
    // tabGoesOn).
    bool endsRecord(cchar* p, bool port) const
    {
        return isRecordEndByte(*p) && (*p != '\t' || !tabGoesOn(p, port));
    }
    // Record-end byte: zero, tab, line feed, carriage return and the other
    // control bytes up to 0x0D, or non-ASCII.
    static bool isRecordEndByte(char c)
    {
        const unsigned char b = static_cast<unsigned char>(c);
        return b <= 0x0D || b >= 0x80;
    }
    // Whether the record goes on after the tab at p: where a point or a
    // number follows (blanks between), and in a PORT record (port) where a
    // metal name and two points follow; not where a line end, the end of
    // the data or another record follows. Reads and changes nothing.
    bool tabGoesOn(cchar* p, bool port) const;
    // An opening parenthesis at p with nothing but blanks before a closing
    // one or a comma, "()" or "(,)": an empty coordinate, an input error.
    void checkPointOpen(cchar* p) const;
    // Folds a coordinate into the range of the file.
    void foldRange(int x, int y);

    PsrData& data_;
    char* end_;          // the zero byte after the data, while parse runs
    int64_t range_[4];   // min x, max x, min y, max y of every coordinate read
};

#endif
