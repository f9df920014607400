// PsrTech: reads the tech file into the data store.
//
// One PsrLayer per metal record and one PsrViaLayer per via record, in file
// order, each with its thickness and its conductivity at the run
// temperature; a metal also gets its provisional grid pitch, a via the names
// of its two metals. Then every via is connected to its metals and every
// layer gets an empty whole-net zone.
//
// The file is parsed in the reader's buffer in place. A blank is any byte of
// at most 0x20 or at least 0x80. A field is key text, a colon and a value
// that runs to the next blank; the key text is skipped by searching for the
// next colon. A leading "d" record gives the database units per micrometre
// (a whole number from 1 to 2^31 - 1; the default stays without one);
// every lower-case m starts a metal record and every lower-case v a via
// record:
//   metal: name, sheet resistance (value or table), thickness, dielectric,
//          minimum width, minimum spacing
//   via:   name, bottom metal, top metal, cut size <x>X<y>, resistance of one
//          cut (value or table), thickness, dielectric
// Key text is free, but its first word must not be a number word: that is a
// value no field reads (one too many, or one after an unrecognised key),
// an input error. A resistance field whose key text is "temperature_r",
// blanks around it allowed, holds temperature and resistance pairs
// separated by single blanks, ended where the byte after a resistance's
// blank is the t of the thickness field; a key where a resistance is read
// means an odd count of values, an input error of the table.
// Lengths (thickness, minimum width and spacing, both sizes of a cut) are
// integer number words, read up to their point; resistances, table entries
// and the dielectric value are real number words (PsrNumber). An empty value
// reads 0; any other value that is no number word of its field is an input
// error.
#ifndef PARSER_PSRTECH_H
#define PARSER_PSRTECH_H

#include "base/BsType.h"
#include "parser/PsrBase.h"
#include "parser/PsrData.h"

class PsrTech {
public:
    explicit PsrTech(PsrData& data) : coef_(), data_(data), end_(nullptr) {}
    ~PsrTech() {}

    // Copies all seven coefficients. A database-unit record changes this
    // copy; the unit in force, read or default, goes into the store
    // (PsrData::getDbu) for the stages after this one.
    void setCoef(const PsrCoef& coef) { coef_ = coef; }
    // Reads the tech file into the store. Input errors end the run: too many
    // (or too few) cells per zone before the file is opened, a file that
    // cannot be read, a database unit that is not a whole number from 1 to
    // 2^31 - 1, a value that is no number of its field, and malformed
    // records.
    void parse(cchar* fileName);

private:
    PsrTech(const PsrTech&);
    PsrTech& operator=(const PsrTech&);

    // Value of the next field (colon searched from p + 1), zero-terminated in
    // place; p is left on that zero byte.
    char* getKeyWord(char*& p);
    // Copies the value of the next field (at most 29 bytes) into dest with a
    // terminating zero; the buffer is unchanged and p is left on the blank
    // that ends the value.
    void copyKeyWord(char*& p, char* dest);
    // Reads a resistance field: true for a single value, false for a
    // temperature table, which is already evaluated at the run temperature.
    cbool getSheetR(char*& p, double& sheetR);
    // One metal or via record, p on its letter; p is left on the end of the
    // record's last value.
    void parseMetal(char*& p);
    void parseVia(char*& p);
    // Thickness field: rounded away from zero to an even value.
    void parseThickness(char*& p, PsrLayer& layer);
    // Connects the vias and makes the whole-net zones.
    void postParse();

    // Address of the next colon searched from p + 1; a record cut short by
    // the end of the file is an input error, and so is key text whose first
    // word is a number word.
    char* findColon(char* p) const;

    PsrCoef coef_;
    PsrData& data_;
    char* end_; // the zero byte after the data, while parse runs
};

#endif
