// PsrError: the table of input-error messages and the one place that ends
// the process because of bad input. A message goes to standard output with
// a line end, and the process exits with status 1; nothing is written to
// standard error.
#ifndef PARSER_PSRERROR_H
#define PARSER_PSRERROR_H

#include "base/BsType.h"

class PsrError {
public:
    // Error codes, the index of each message in the table.
    enum Code : uint32_t {
        TECH_OPEN = 0,       // the tech file cannot be read
        POLY_OPEN = 1,       // the net polygon file cannot be read
        PORT_NOT_ON_NET = 2, // a port meets no conductor of its layer
        LAYER_NAME = 3,      // a polygon on a layer the tech file lacks
        POLY_OVERLAP = 4,
        ZONE_GRIDS = 5,      // too many cells in one zone
        PORT_LAYER = 6,      // a port on a via layer or a metal without polygons
        PORT_INSIDE = 7,     // a port end inside the conductor
        ZONE_FEW_GRIDS,      // fewer than 2 cells per zone side
        NAME_LENGTH,         // a layer name of more than 29 bytes
        TECH_CUT_SHORT,      // a tech record cut short by the end of the file
        TEMP_TABLE,          // a temperature table of fewer than two pairs or out of order
        TEMP_RANGE,          // a run temperature above a table's last temperature
        CUT_SIZE,            // a via cut size without X
        VIA_METAL,           // a via naming a metal the tech file lacks
        TECH_RANGE,          // a tech value out of range
        TECH_NO_EPS,         // a used layer without a positive, finite conductivity or thickness
        POLY_CUT_SHORT,      // a polygon or PORT record cut short by the end of the file
        POLY_RANGE,          // coordinates out of range
        SHEET_R,             // a sheet_r value that gives no finite conductivity
        NO_METAL,            // a net without metal polygons
        PORT_COUNT,          // other than two PORT records
        PORT_EMPTY,          // a PORT record without a segment on a metal
        GRID_ZERO,           // a metal grid pitch of 0
        GRID_RANGE,          // a grid pitch or zone size too large
        GRID_NAME,           // a net polygon file name too short for the grid file
        ZONE_COUNT,          // more zones than the grid of a layer can number
        PORT_TOUCH,          // port segments that touch or overlap
        VIA_GRID,            // a via zone off the zone grid of its metals
        POLY_SENSE,          // polygons of opposite sense near each other
        VIA_SAME_METAL,      // a via whose bottom and top metal are one layer
        DBU_RANGE,           // a database unit that is not a positive int
        GRID_INPUT,          // a grid file that would replace an input file
        GRID_WRITE,          // a grid file that cannot be created or written
        NO_MEMORY,           // an allocation the machine cannot serve
        USAGE,               // a command line without both files
        TECH_NUMBER,         // a tech value that is no number word of its field
        POLY_NUMBER,         // a coordinate that is no integer word
        SHEET_R_NUMBER,      // a sheet_r value that is no real word
        TEMP_NUMBER,         // a -t temperature that is no real word
        CELLS_NUMBER,        // a cells-per-zone-side argument that is no integer word
        TECH_EPS_RANGE,      // a used layer whose conductivity lies outside PsrLayer's bounds
        SHEET_R_RANGE,       // a sheet_r whose conductivity lies outside PsrLayer's bounds
        BAD_RESULT,          // a conductance that MainExtract::isPrintable refuses
        POLY_EMPTY,          // a coordinate without a number where a point needs one
        TECH_UNREAD,         // a key text whose first word is a number: a value left unread
        KEY_NAME,            // a key naming another field where a layer name is read
        KEY_BOTTOM,          // ... where a via's metal below is read
        KEY_TOP,             // ... where a via's metal above is read
        KEY_CUT,             // ... where a via's cut size is read
        KEY_RES,             // ... where a resistance is read
        KEY_THICKNESS,       // ... where a thickness is read
        KEY_DIEL,            // ... where a dielectric value is read
        KEY_MIN_WIDTH,       // ... where a minimum width is read
        KEY_MIN_SPACE,       // ... where a minimum spacing is read
        CUT_EMPTY,           // a via cut size without a number after its X
        POLY_FEW_POINTS,     // a polygon record of fewer than three points
        PORT_NUMBER,         // a number in a PORT record outside its segments
        DBU_PLACE,           // a dbu: record after the first record of the tech file
        POINT_OUTSIDE,       // a point of the net polygon file outside every record
        VIA_RATE,            // a via whose metals' pitches differ too many times (printNamed)
        VIA_ZONES,           // more via zones under one metal zone than the solver numbers
        LAYER_TWICE,         // a metal or via name given to a second record (printNamed)
        POINT_FORM,          // a number of a point followed by a byte that may not follow it
        RECORD_BYTE,         // a stray mark, control or non-ASCII byte outside the points of a net record
        RECORD_AFTER_TEXT,   // a layer name or PORT after other text on its line
        NAME_JOINED,         // a layer name or PORT joined to a byte that starts no record
        OPTION_JOINED,       // a value joined by : or = to an option word that is not sheet_r
        NUM_MSG
    };

    // Writes message i and a line end on standard output, flushes it and exits
    // with status 1. i must be below NUM_MSG (asserted). Never returns.
    [[noreturn]] static void print(uint32 i);
    // As print, for a message that names a layer and perhaps a number: its
    // "<name>" is written as name and its "<n>" as value, in decimal; a
    // message without them is written as it stands.
    [[noreturn]] static void printNamed(uint32 i, cchar* name, uint32 value = 0);
    // Writes the NO_MEMORY message and a line end on standard output by
    // write(2), allocating nothing and flushing no stream, and ends the
    // process at once (_exit) with status 1. Meant for a new-handler, when
    // the heap can serve nothing more. Never returns.
    [[noreturn]] static void printNoMemory();

private:
    static cchar* const errorMsg_[NUM_MSG];
};

#endif
