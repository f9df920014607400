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
// that runs to the next blank; the key text is read as words up to the next
// colon. A leading "d" record, or a first word "dbu" in any case before a
// colon, gives the database units per micrometre (a whole number from 1 to
// 2^31 - 1; the default stays without one); every lower-case m starts a
// metal record and every lower-case v a via record:
//   metal: name, sheet resistance (value or table), thickness, dielectric,
//          minimum width, minimum spacing
//   via:   name, bottom metal, top metal, cut size <x>X<y>, resistance of one
//          cut (value or table), thickness, dielectric
// Key text is free, but its first word must not be a number word: that is a
// value no field reads (one too many, one after a blank, the rest of a value
// cut by a blank), an input error; the same holds for the first word after
// a record's last value, and for a key of one word that begins like a
// number (the rest of a value run into the key). So is a key whose last
// word, compared without regard to case, is the name of another field of
// the record (a field out of order or a lost colon: "diel" where the
// thickness is read). A
// resistance field whose key's last word is "temperature_r", in any case,
// holds temperature and resistance pairs separated by any run of blanks
// (line ends included), ended where a word does not begin like a number:
// there the key text of the thickness field begins. A word that does not
// begin like a number, or a key, where a resistance is read means an odd
// count of values, an input error of the table. A name that a metal or via
// record before has taken is an input error that names it.
// Lengths (thickness, minimum width and spacing, both sizes of a cut) are
// integer number words, read up to their point; resistances, table entries
// and the dielectric value are real number words (PsrNumber). An empty value
// reads 0; any other value that is no number word of its field is an input
// error.
#ifndef PARSER_PSRTECH_H
#define PARSER_PSRTECH_H

#include <cstddef>

#include "base/BsType.h"
#include "base/BsVector.h"
#include "parser/PsrBase.h"
#include "parser/PsrData.h"

class PsrTech {
public:
    explicit PsrTech(PsrData& data)
        : coef_(), data_(data), end_(nullptr), recordFields_(0), records_(0) {}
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

    // The fields of the two records, named by the key texts of the
    // README; a key whose last word names another field of its record
    // than the one read there is an input error that names the field
    // expected.
    enum Field : uint32_t {
        NAME, BOTTOM, TOP, CUT, RES, THICKNESS, DIEL, MIN_WIDTH, MIN_SPACE, NUM_FIELD
    };

    // Value of the next field (colon searched from p + 1), zero-terminated in
    // place; p is left on that zero byte.
    char* getKeyWord(char*& p, Field field);
    // Copies the value of the next field (at most 29 bytes) into dest with a
    // terminating zero; the buffer is unchanged and p is left on the blank
    // that ends the value.
    void copyKeyWord(char*& p, char* dest, Field field);
    // Reads a resistance field: true for a single value, false for a
    // temperature table, which is already evaluated at the run temperature.
    cbool getSheetR(char*& p, double& sheetR);
    // One metal or via record, p on its letter; p is left on the end of the
    // record's last value.
    void parseMetal(char*& p);
    void parseVia(char*& p);
    // Thickness field: rounded away from zero to an even value.
    void parseThickness(char*& p, PsrLayer& layer);
    // Refuses a name given twice, connects the vias and makes the
    // whole-net zones.
    void postParse();

    // The key text of one field: the colon that ends it and its last word.
    struct Key {
        char* colon;
        cchar* last;       // the word before the colon, blanks left out
        size_t lastLength; // 0 for key text of blanks only
    };
    // The key text from p + 1 to the next colon, read as words; a record cut
    // short by the end of the file is an input error, and so are key text
    // whose first word is a number word, a key of one word that begins like
    // a number, and a key that names another field of the record (field
    // NUM_FIELD: none is checked).
    Key scanKey(char* p, Field field) const;
    // Refuses a number word (or a cut-off exponent) as the first word after
    // the value that ends on p (its end blank or the zero after the data),
    // the word ending where the next record begins: a value that no field
    // reads. Nothing after the value, or other text, is fine.
    void checkTrail(cchar* p) const;
    // A metal record's index in the metal list, or a via record's in the via
    // list with VIA_RECORD set, and the name of that record.
    static constexpr uint32_t VIA_RECORD = 0x80000000u;
    cchar* recordName(uint32 record) const;
    // Refuses a name given to a second metal or via record, naming it; the
    // first such record in the file is the one named. Sorts a copy of the
    // record list: n log n in the records.
    void checkNames() const;
    // Whether p starts a unit record: dbu in any case, then blanks or
    // nothing up to a colon. Whether dbu is a word of its own, the byte
    // before it a blank, is the caller's test.
    bool isDbuRecord(cchar* p) const;
    // Past the blanks from p; the end of the file there is a record cut
    // short.
    char* skipBlanks(char* p) const;

    PsrCoef coef_;
    PsrData& data_;
    char* end_;           // the zero byte after the data, while parse runs
    vuint32 recordFields_; // the fields of the record being read, a bit per field
    BsVector<uint32_t> records_; // every record read, in file order (recordName)
};

#endif
