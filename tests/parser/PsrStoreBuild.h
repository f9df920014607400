// Builds a data store layer by layer as the tech and net polygon parsers
// would leave it: metals and vias with provisional pitches, rectangles and
// ports in the whole-net zones; then runs the store's own road (shift,
// port fitting, pitch settling) and the zone division.
#ifndef TESTS_PARSER_PSRSTOREBUILD_H
#define TESTS_PARSER_PSRSTOREBUILD_H

#include <cstring>

#include "geometry/GeoZone.h"
#include "parser/PsrBase.h"
#include "parser/PsrData.h"
#include "parser/PsrDivider.h"

class PsrStoreBuild {
public:
    // A metal with a provisional pitch.
    void metal(cchar* name, uint32 pitch, int thickness = 400)
    {
        PsrLayer& m = data_.accessMetals().append();
        std::strcpy(m.name_, name);
        m.thickness_ = thickness;
        m.eps_ = 25.0;
        m.gridDx_ = pitch;
    }

    void via(cchar* name, cchar* bottom, cchar* top, int thickness = 500)
    {
        PsrViaLayer& v = data_.accessVias().append();
        std::strcpy(v.name_, name);
        std::strcpy(v.bottom_, bottom);
        std::strcpy(v.top_, top);
        v.thickness_ = thickness;
        v.eps_ = 25.0;
        v.gridDx_ = 1;
    }

    // After the last layer.
    void tech()
    {
        data_.setViaConnection();
        data_.initByTech();
    }

    static void rect(GeoZone& zone, int x0, int y0, int x1, int y1)
    {
        zone.newPoly(25.0);
        zone.addPoint(x0, y0);
        zone.addPoint(x1, y0);
        zone.addPoint(x1, y1);
        zone.addPoint(x0, y1);
        zone.finishPoly();
    }

    void metalRect(uint32 i, int x0, int y0, int x1, int y1)
    {
        rect(data_.accessOrigMetal(i), x0, y0, x1, y1);
    }

    void viaRect(uint32 i, int x0, int y0, int x1, int y1)
    {
        rect(data_.accessOrigVia(i), x0, y0, x1, y1);
    }

    void port(uint32 i, int x0, int y0, int x1, int y1, uint32 id)
    {
        GeoPort p;
        p.p0_ = GeoPoint(x0, y0);
        p.p1_ = GeoPoint(x1, y1);
        p.portId_ = id;
        data_.accessOrigMetal(i).addPort(p);
    }

    // Shift, port fitting and pitches for coef's cells per zone side, then
    // the division.
    void divide(const PsrCoef& coef)
    {
        data_.resetCoord();
        data_.mergeCutPorts();
        data_.setGridZoneSize(coef.zoneNxy_);
        PsrDivider divider(data_);
        divider.divide(coef);
    }

    void divide(uint32 nx)
    {
        PsrCoef coef;
        coef.zoneNxy_ = nx;
        divide(coef);
    }

    const PsrLayer& metalLayer(uint32 i) const { return data_.getMetals()[i]; }
    const PsrViaLayer& viaLayer(uint32 i) const { return data_.getVias()[i]; }
    PsrData& data() { return data_; }
    const PsrData& data() const { return data_; }

protected:
    PsrData data_;
};

#endif
