// Fuzz target: the tech file parser on arbitrary bytes.
//
// The bytes are the tech file; it is read with the default coefficients
// into a fresh data store. A run ends either normally (the store holds the
// layers, every via connected to two metals) or with one "-E-: " message
// and status 1; see FuzzRun.h for what counts as a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "parser/PsrBase.h"
#include "parser/PsrData.h"
#include "parser/PsrTech.h"
#include "tests/fuzz/FuzzRun.h"

namespace {

const char* parseTech(void* arg)
{
    const std::string& path = *static_cast<const std::string*>(arg);
    PsrData data;
    PsrTech tech(data);
    tech.setCoef(PsrCoef());
    tech.parse(path.c_str());

    // every via names two metals of the file
    const PsrViaLayerVec& vias = data.getVias();
    for (vuint32 v = 0; v < vias.size(); ++v) {
        if (vias[v].bottomId_ >= data.getMetals().size()
            || vias[v].topId_ >= data.getMetals().size()) {
            return "a via is not connected to two metals";
        }
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz::writeScratch("tech.txt", data, size);
    fuzz::runStage(parseTech, &path, fuzz::Output::NONE);
    return 0;
}
