// Fuzz target: the net polygon parser on arbitrary bytes.
//
// The bytes are the net polygon file; the tech file is a fixed one with two
// metals and a via between them (M1, M2, V1). The parse includes what
// follows the file: the shift to the origin, port merging and fitting and
// the settling of the grid pitches. See FuzzRun.h for what counts as a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "parser/PsrBase.h"
#include "parser/PsrData.h"
#include "parser/PsrPoly.h"
#include "parser/PsrTech.h"
#include "tests/fuzz/FuzzRun.h"

namespace {

const char TECH[] =
    "dbu:1000\n"
    "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100\n"
    "metal name:M2 sheet_r:0.05 thickness:800 diel:3.9 min_width:200 min_space:200\n"
    "via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9\n";

struct Files {
    std::string tech;
    std::string net;
};

const char* parsePoly(void* arg)
{
    const Files& files = *static_cast<const Files*>(arg);
    PsrCoef coef;
    PsrData data;
    PsrTech tech(data);
    tech.setCoef(coef);
    tech.parse(files.tech.c_str());
    PsrPoly poly(data);
    poly.parse(files.net.c_str(), coef.zoneNxy_);

    // settled pitches: every metal with geometry has a pitch and a zone
    // size of that pitch times the cells per zone side
    const PsrLayerVec& metals = data.getMetals();
    for (vuint32 i = 0; i < metals.size(); ++i) {
        if (data.getOrigMetal(i).getNumPoint() == 0) {
            continue;
        }
        if (metals[i].gridDx_ == 0 || metals[i].gridDx_ != metals[i].gridDy_) {
            return "a metal with geometry has no square pitch";
        }
        if (static_cast<uint64_t>(metals[i].zoneDx_)
            != static_cast<uint64_t>(metals[i].gridDx_) * coef.zoneNxy_) {
            return "a metal's zone size is not its pitch times the cells per side";
        }
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Files files = {
        fuzz::writeScratch("tech.txt", reinterpret_cast<const uint8_t*>(TECH),
                           std::strlen(TECH)),
        std::string()};
    files.net = fuzz::writeScratch("net.txt", data, size);
    fuzz::runStage(parsePoly, &files, fuzz::Output::NONE);
    return 0;
}
