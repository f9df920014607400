// PsrPoly: reads the net polygon file into the data store.
//
// Every polygon record goes, point by point, into the whole-net zone of its
// layer; every metal segment of a PORT record into the whole-net zone of
// that metal, numbered by its PORT record (0 and 1). When the file is read,
// the store moves the geometry to the origin, merges and fits the ports and
// settles the grid pitches.
//
// The file is read in one pass over the reader's buffer, which ends with a
// zero byte; nothing is written into it. Bytes: a blank is a space or a tab,
// a line end a line feed or a carriage return, a separator any byte of at
// most 0x2C or at least 0x80, a word a run of other bytes, and a name a word
// whose first byte lies above 0x40. The grammar, "_" where blanks may stand:
//   file:    lines; a line holds records, or words and marks that start no
//            record and are skipped (a byte-order mark may open the file).
//            A record begins on a name: "PORT", or a layer name. It may
//            follow only blanks, words that begin with a digit, or a record
//            that a tab ended; a name joined to bytes of 0x40 or below
//            ("@V1", "1V1") is refused, and so is a point "(" number at the
//            start of a line
//   polygon: layer [blank option] _ point (_ point)... end
//   option:  on a metal only, the word right after the layer's blank:
//            sheet_r _ R, sheet_r:R or sheet_r=R (blanks may follow : or =),
//            the key compared without regard to case; any other word that
//            joins a value by : or = is refused, any other word skipped
//   point:   "(" _ x _ "," _ y _ ")", or bare: x _ [","] _ y (or x LF y
//            in a polygon)
//   PORT:    "PORT" (_ metal _ point _ point | other word | mark)... end
//   end:     a line end, the end of the data, or a tab before PORT or a
//            layer name (in a PORT record: one that is no metal name with
//            two points after it)
// x, y and R are number words (PsrNumber), a plus sign right before them
// their sign. A number is followed only by what the grammar puts after it:
// blanks and the point's comma or closing parenthesis, after a bare y a
// blank, a line end, "(" or the end of the data; anything else (a blank
// inside the number, a second comma, another mark, a control or non-ASCII
// byte) refuses the record. A line feed right after a word of a polygon
// record (a bare number, the option word) lets the record go on to the next
// line; every other line end ends a record, so one inside a point leaves an
// empty coordinate. A polygon of fewer than three points, an empty point, a
// point after the segments of a PORT record and a stray mark, control or
// non-ASCII byte between the points are input errors.
#ifndef PARSER_PSRPOLY_H
#define PARSER_PSRPOLY_H

#include <cstddef>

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
    // bottom and top name one metal, a PORT on a via layer, records cut
    // short, a coordinate or sheet_r value that is empty or no number, a
    // point not written as the grammar says, a record after other text or
    // joined to a byte, coordinates out of range, a net without metal
    // polygons, other than two PORT records, a PORT without a metal segment,
    // and what the store reports while fitting and settling.
    void parse(cchar* fileName, uint32 zoneNxy);

private:
    PsrPoly(const PsrPoly&);
    PsrPoly& operator=(const PsrPoly&);

    // One polygon record, p on its layer word; p is left where the record
    // ends (a line end, a tab, or the end of the data).
    void parsePolygon(char*& p);
    // The option word of a metal polygon at p (a word), its conductivity
    // into eps when it is sheet_r; p is left after the word and its value.
    void parseOption(char*& p, uint32 metal, double& eps);
    // One PORT record with port number id, p on the byte after "PORT".
    void parsePort(char*& p, uint32 id);
    // Moves, fits and settles (after the checks of the whole file).
    void postParsePoly(uint32 zoneNxy);

    // One point at p, on "(" or on the first byte of a bare x: its
    // coordinates into x and y; p is left after ")" or after a bare y. In a
    // PORT record (port) a bare y does not follow its x on the next line.
    void readPoint(char*& p, int& x, int& y, bool port);
    // The number word at p, where a coordinate begins: the end of the data
    // is a record cut short, any separator but a plus sign an empty
    // coordinate, a word that is no integer word or beyond the int range an
    // input error. p is left on the byte after the word.
    int readNumber(char*& p);
    // Refuses the byte at p, which may not follow a number there: the end
    // of the data cuts the record short, a line end leaves a coordinate
    // empty, any other byte is a point not written as (x,y).
    [[noreturn]] void refuseAfterNumber(cchar* p) const;
    // Whether the record ends at the tab at p: where a line end, the end of
    // the data, PORT or a layer name follows (blanks between), but in a
    // PORT record (port) not where a metal name that two points follow
    // does. Reads and changes nothing.
    bool tabEndsRecord(cchar* p, bool port) const;
    // Refuses the word from w to e, whose first byte lies at or below 0x40,
    // when what follows its bytes of 0x40 and below names a layer or PORT.
    void checkJoinedName(cchar* w, cchar* e) const;
    // The index of the metal, or of the via, named by the word of n bytes
    // at w; the size of the list when none is.
    vuint32 findMetal(cchar* w, size_t n) const;
    vuint32 findVia(cchar* w, size_t n) const;
    // Folds a coordinate into the range of the file.
    void foldRange(int x, int y);

    PsrData& data_;
    char* end_;          // the zero byte after the data, while parse runs
    int64_t range_[4];   // min x, max x, min y, max y of every coordinate read
};

#endif
