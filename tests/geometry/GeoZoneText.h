// Helpers shared by the GeoZone tests: polygons written into a zone from a
// list of points, and read back through the zone's stable text form.
#ifndef TESTS_GEOMETRY_GEOZONETEXT_H
#define TESTS_GEOMETRY_GEOZONETEXT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "geometry/GeoZone.h"

typedef std::vector<std::pair<int, int>> Points;

// Adds the polygon pts with conductivity eps and finishes it.
inline void addPoly(GeoZone& z, const Points& pts, double eps = 1.0)
{
    z.newPoly(eps);
    for (const auto& p : pts) {
        z.addPoint(p.first, p.second);
    }
    z.finishPoly();
}

// The zone's polygons in their stable text form.
inline std::string polys(const GeoZone& z)
{
    testing::internal::CaptureStdout();
    z.outputPoly();
    return testing::internal::GetCapturedStdout();
}

// The polygons the zone holds (after the folding of addPoint and
// finishPoly), read back from their text form.
inline std::vector<Points> heldPolys(const GeoZone& z)
{
    std::vector<Points> out;
    const std::string text = polys(z);
    size_t at = 0;
    while ((at = text.find("METAL", at)) != std::string::npos) {
        size_t end = text.find('\n', at);
        Points p;
        for (size_t k = text.find('(', at); k < end; k = text.find('(', k + 1)) {
            int x = 0;
            int y = 0;
            EXPECT_EQ(2, std::sscanf(text.c_str() + k, "(%d,%d)", &x, &y));
            p.push_back({x, y});
        }
        out.push_back(p);
        at = end;
    }
    return out;
}

#endif
