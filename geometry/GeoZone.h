// GeoZone: a piece of conductor on one layer.
//
// A zone holds polygons with their conductivities, all sharing one point
// list, the port segments that touch them, and a rectangle of bounds. The
// whole net on one layer is a zone; so is every zone of the division, every
// band and cell cut out of a zone, and every slab whose conductance is
// integrated.
//
// Polygons are built point by point (newPoly, addPoint, finishPoly); straight
// runs, repeats and reversals are folded away as the points arrive and
// across the seam when the polygon is closed. The sense of an outline is
// never normalised; flip and copyFlip reverse it.
//
// Port fitting (mergePorts, cutPort) joins the segments of one PORT record
// and fits every port to the conductor: onto its outermost crossings with
// the outlines, or along its line. A port that cannot be fitted is left as it was and the
// outcome is kept for the caller to report (getPortFit, getUnfitPort).
//
// The slab integrals (calcEps, addPortEps) measure the conductivity-weighted
// area of a slab between its two cut lines x = x0_ and x = x1_ from the
// edges that lie on those lines.
//
// Storage: a zone is built without storage and takes room for 8 polygons,
// 64 points and 8 port lengths when its first point arrives, so the many
// zones of a division that stay empty cost no allocation. Scratch zones
// that are refilled over and over take that room at once with reserve().
// Ports get room for four when the first one is added, and twice the room
// whenever it is full. init() empties the zone and keeps all storage, so a
// scratch zone stops allocating once it has grown.
#ifndef GEOMETRY_GEOZONE_H
#define GEOMETRY_GEOZONE_H

#include "base/BsArray.h"
#include "base/BsType.h"
#include "base/BsVector.h"
#include "geometry/GeoBase.h"

// Outcome of fitting the ports of a zone (cutPort).
enum GeoPortFit {
    // Every port was fitted to the conductor, or lies in it (inside or
    // along the outline) and was kept as given.
    GEO_PORT_FITTED = 0,
    // The zone holds ports but no polygon: the port is on a layer where the
    // net has no conductor.
    GEO_PORT_NO_POLY,
    // The port is one point, or meets the conductor nowhere or in points
    // only.
    GEO_PORT_OFF_NET
};

// Outcome of checking the outlines of a zone (checkPolys).
enum GeoPolyCheck {
    GEO_POLYS_OK = 0,
    // Two edges of one polygon cross each other.
    GEO_POLY_SELF_CROSSING,
    // Two polygons of opposite sense come within the given gap of each
    // other, so a grid cell may hold both and their areas would cancel.
    GEO_POLYS_OPPOSITE_SENSE
};

class GeoZone {
    friend class GeoSplit;
    friend class FdmZone; // reads every port piece of a cell

public:
    // Initial room of the polygon, point and port length lists.
    static constexpr uint32 INIT_POLYS = 8;
    static constexpr uint32 INIT_POINTS = 64;
    static constexpr uint32 INIT_PORT_LENS = 8;

    // Empty zone without storage; active_ and the bounds are left unset.
    GeoZone();
    ~GeoZone();

    // Gives every list that has no storage yet its initial room (8
    // polygons, 64 points, 8 port lengths); lists with storage keep theirs.
    // Contents are not touched.
    void reserve();
    // reserve() for each of the n zones from zones (scratch zones that are
    // refilled over and over); n = 0 does nothing.
    static void reserve(GeoZone* zones, uint32 n);

    // Empties polygons, points and ports, keeping their storage; the port
    // lengths, the open polygon, the bounds and the fit outcome stay.
    void init();

    // Opens a polygon of conductivity eps at the end of the point list.
    void newPoly(double eps);
    // Appends (x, y) to the open polygon, folding a point that repeats the
    // last one, continues the line of the last two, or turns back along it.
    // The first two points of a polygon are taken without a test.
    void addPoint(int x, int y);
    // Closes the open polygon: folds repeats, straight runs and spikes across
    // the seam and files it. A polygon left with 2 points or fewer is
    // dropped; a first point removed at the seam stays in the point list and
    // belongs to no polygon.
    void finishPoly();

    // Appends a copy of port (a full port list doubles its storage).
    void addPort(const GeoPort& port);
    // Bounds from b = {x0, x1, y0, y1}; they need not match the points.
    void setBound(const int* b);
    // Bounding box {min x, max x, min y, max y} of all points, points in no
    // polygon included. Asserts that the zone has a point.
    void calcBbox(int* b);
    // Number of polygons; points in no polygon are not counted.
    uint32 getNumPoly() const { return polys_.size(); }
    // Polygon g (g below getNumPoly(), not checked): its range in the
    // point list and its conductivity.
    const GeoPoly& getPoly(uint32 g) const { return polys_[g]; }
    // The point list, points in no polygon included; getNumPoint() long.
    const GeoPoint* getPoints() const { return points_.getData(); }
    // Bounding box {min x, max x, min y, max y} of the points of polygon g
    // (g below getNumPoly(), not checked) into b, and twice its signed area
    // (GeoBase::twiceArea: exact, positive counterclockwise) as result.
    __int128 calcPolyBox(uint32 g, int* b) const;

    // Joins the segments of one PORT record that lie on exactly one line
    // (tested in integers) and overlap or touch, whichever way each is
    // written. A segment of one point joins a longer segment of its record
    // that holds it, whatever its direction (where two lines of the record
    // cross at it, the line of least reduced direction, upright first);
    // held by none, it counts as upright and joins only equal points. A
    // joined segment runs from its end of least x to its end of most x
    // (least to most y when upright); a segment joined with nothing keeps
    // its ends as written. The ports come out ordered by record, then by
    // line, then along the line, whatever order they were given in.
    // O(n log n), and for each segment of one point a binary search per
    // direction of its record.
    void mergePorts();
    // Fits every port to the conductor, the union of the closed polygons
    // (abutting and overlapping polygons taken together, a joint between
    // two of them being inside), and appends one effective length per port.
    // A port drawn across the outline (crossesOutline, with an even number
    // of crossings) is cut to its outermost crossings with the outlines
    // (each the integer point nearest to the exact crossing, GeoBase::
    // calcLineCross; a slanted port's crossings ordered along its line)
    // and measured across the conductor: on each side of its line, the
    // smaller distance from an end to the edge bounding that side at the
    // other end; the wider side counts. An end inside an edge has that
    // edge on both sides; an end where the line passes exactly through an
    // outline vertex has one of the two edges there on each side, so the
    // length does not depend on the sense of the outline. Every
    // other port is fitted along its line (fitAlongLine): it keeps its ends
    // when it lies wholly in the conductor, inside or along the outline;
    // otherwise an end on the outline stays, an end outside moves onto the
    // conductor, and an end inside is extended along the line to where the
    // conductor ends. Such a port gets its own Manhattan length.
    // A port that cannot be fitted keeps its ends, gets its own Manhattan
    // length, and is recorded: getPortFit() then returns why and
    // getUnfitPort() which port (the first such one in port order). Such a
    // zone must not be used further; the caller reports an input error:
    //   GEO_PORT_NO_POLY  the zone has ports but no polygon,
    //   GEO_PORT_OFF_NET  the port is one point, or meets the conductor
    //                     nowhere or in points only.
    // A zone without ports is left unchanged (outcome GEO_PORT_FITTED).
    void cutPort();
    // Outcome of the last cutPort(); GEO_PORT_FITTED before any.
    const GeoPortFit getPortFit() const { return portFit_; }
    // Index of the first port that could not be fitted, or MAX32.
    uint32 getUnfitPort() const { return unfitPort_; }

    // Checks what the conductance sums of a cell rely on: no polygon whose
    // edges cross (edges that touch or run along each other are allowed, as
    // in a keyhole outline) or whose parts cancel to zero area, and no two
    // polygons of opposite sense that come within gap of each other: an
    // outline within gap of the other's outline (the larger of the x and y
    // distances, gap itself included), or one polygon inside the other.
    // Polygons of opposite sense further apart share no grid cell of pitch
    // gap. The crossing test of a polygon of n edges takes O(n log n) time
    // however it is drawn. Exact integer arithmetic; coordinates must lie
    // within 2^30 of each other. A polygon whose parts of unequal area touch at one point
    // and run in opposite senses is not detected.
    const GeoPolyCheck checkPolys(uint32 gap) const;

    // Subtracts (x, y) from every point and port end (32-bit wrap-around
    // arithmetic); bounds and port lengths are not changed.
    void shiftCoords(int x, int y);
    // This zone becomes src with x and y exchanged in points, port ends and
    // bounds; polygons keep their ranges (so their sense reverses), ports
    // keep their numbers. Port lengths and the open polygon are not touched.
    void copyFlip(const GeoZone& src);
    // Exchanges x and y of every point, port end and bound in place.
    void flip();

    // Number of points, points in no polygon included.
    uint32 getNumPoint() const { return points_.size(); }
    uint32 getNumPort() const { return ports_.size(); }
    // The first port; the zone must have one (not checked).
    const GeoPort& getPort0() const { return ports_[0]; }
    // Port i, i below getNumPort() (not checked).
    const GeoPort& getPort(uint32 i) const { return ports_[i]; }

    // Conductivity-weighted area of a slab between its cut lines x0_ and
    // x1_ by the trapezoid rule, from the edges lying on the cut lines; all
    // polygons must run in one sense (either). 0 without polygons.
    const double calcEps() const;
    // The same area weighted linearly across w0 .. w1, toward w0 into e0
    // and toward w1 into e1 (assigned, not added). w0 <= x0_ < x1_ <= w1,
    // w0 != w1; the factor (x1_ - x0_) / 3 / (w1 - w0) is formed in single
    // precision.
    void calcEps(double& e0, double& e1, int w0, int w1) const;
    // Adds the conductivity-weighted area below the zone's one port to e0
    // and above it to e1; the port runs from cut line x0_ to cut line x1_.
    // Asserts that the zone holds exactly one port.
    void addPortEps(double& e0, double& e1) const;

    const int getX0() const { return x0_; }
    const int getX1() const { return x1_; }
    const int getY0() const { return y0_; }
    const int getY1() const { return y1_; }

    // Smallest distance between two port segments of different PORT records
    // (the larger of the x and y gaps between their bounding boxes, or
    // between the segments themselves where the boxes meet; 0 when they
    // touch or overlap); segments of one record are never measured against
    // each other. MAX32 when no two segments belong to different records.
    // A tree of the segment boxes skips pairs whose boxes lie at least the
    // best distance so far apart: about n log n, more only where many
    // segments of different records have boxes that meet while the segments
    // themselves stay apart (each such pair is measured). Segments whose
    // boxes meet are measured exactly while coordinates lie within 2^31 of
    // each other (a net file spans less than 2^30); a one-point segment is a
    // point.
    uint32 getPortDist() const;
    // The larger of minWsMin and the smallest effective port length; MAX32
    // without ports, or when no length has been recorded yet.
    uint32 getMinPortLen(unsigned int minWsMin) const;

    // Writes one line "METAL (x,y)(x,y)..." per polygon to standard output.
    void outputPoly() const;

private:
    GeoZone(const GeoZone&);
    GeoZone& operator=(const GeoZone&);

    // Whether (x, y) lies on the line through a and b (exact integers).
    static bool isInline(const GeoPoint& a, const GeoPoint& b, int x, int y);
    // Splits the signed length P.y - Q.y of a cut-line edge at height py
    // into s[0] (below) and s[1] (above).
    static void addSeg(double* s, const GeoPoint& p0, const GeoPoint& p1,
                       double py);

    // Whether p lies inside polygon polyId by the even-odd rule on a ray
    // toward +x; an edge counts when one end lies above p.y and the other
    // at or below it, so points on left and lower sides read inside, points
    // on right and upper sides outside.
    cbool checkInside(const GeoPoint& p, unsigned int polyId) const;
    // Whether the conductor, the union of the closed polygons, covers a
    // neighbourhood of p: p lies inside a polygon, or on outlines whose
    // polygons together surround it (a joint of abutting polygons).
    // False on the union's outline and outside it. Polygons without area
    // take no part. Exact integer arithmetic.
    bool coversAround(const GeoPoint& p) const;
    // What the line of a port meets: the runs of the conductor along it
    // and how the port's own segment meets the outlines (GeoZone.cpp).
    struct LineScan;
    // Fills s for the line of port, whose ends differ, in exact integer
    // arithmetic; a crossing with a slanted edge becomes the integer point
    // nearest to it. False when a polygon crosses the line an odd number of
    // times, which a closed outline cannot do.
    bool scanLine(const GeoPort& port, LineScan& s) const;
    // Whether the port, whose line scan is s, is drawn across the outline,
    // so that its outermost crossings fit it: the conductor lies along a
    // stretch of it, its line meets every outline on it transversally (no
    // edge along it, no vertex touching it) and nowhere on a joint or
    // inside an overlap, and neither end lies inside the conductor.
    bool crossesOutline(const GeoPort& port, const LineScan& s) const;
    // Fits a port by the runs of conductor along its line, its scan s (see
    // cutPort); true with the new ends written into port, false with port
    // unchanged when the port meets the conductor in points only.
    bool fitAlongLine(GeoPort& port, const LineScan& s) const;
    // Edges of the polygons indexed for checkPolys (defined in GeoZone.cpp).
    class EdgeIndex;
    // Whether the outlines of polygons g and h come within gap of each
    // other (larger of the x and y distances), or one lies inside the other
    // (vg[0] inside h or vh[0] inside g, as checkInside reads it). The edges
    // of the polygon with fewer edges, widened by gap, are looked up in the
    // index of the other; both indexes are built on first use.
    bool polysNear(uint32 g, uint32 h, uint32 gap, EdgeIndex& index) const;

    // Declared only; never defined and never called.
    void flipBound();
    void sortPointsByDist(BsVector<GeoPoint>& points, const GeoPoint& p);

    BsVector<GeoPoly> polys_;           // finished polygons
    BsVector<GeoPoint> points_;         // points of all polygons
    BsVector<unsigned int> effPortLen_; // one effective length per port
    BsArray<GeoPort> ports_;            // port segments
    GeoPoly active_;                    // polygon being built
    int x0_;
    int x1_;
    int y0_;
    int y1_;
    GeoPortFit portFit_;                // outcome of cutPort
    vuint32 unfitPort_;                 // first port not fitted, or MAX32
};

#endif
