// FdmBcm: numbering and sizing of the net's clots, the per-zone import of
// condensed zone matrices and the fixed-order reduction to the two ports.
#include "fdm/FdmBcm.h"

#include <cassert>

#include "fdm/FdmInfo.h"
#include "fdm/FdmSeam.h"
#include "fdm/FdmVia.h"
#include "matrix/MatSparse.h"

namespace {

// Marks a block of blocks_ as needed before setBlocks() resolves it.
double blockMark = 0.0;

} // namespace

FdmBcm::FdmBcm(const FdmInfo& info)
    : clotMap_(nullptr), rowCounts_(nullptr), localMap_(nullptr), blocks_(nullptr),
      edgeAdjs_(), viaClot_(0), portClot_(0), nx_(info.getNx()),
      nn_(info.getNn()), numClot_(0), nxy_(info.getNxy()), maxGroup_(0),
      order_(nullptr), numZone_(info.getNumZone()), viaSized_(false), maxSeam_(0),
      zoneGroup_(0), zoneSeam_(false)
{
    assert(nx_ >= 2 && "an edge clot needs at least one node: 2 <= nx");

    // number the edge and corner clots, then the via, seam and port clots
    nbrClots_.init(info);
    viaClot_ = nbrClots_.getNumClot();
    seamClot_ = viaClot_ + info.getNumViaZone();
    BsVector<vuint32> seamSize(4);
    initSeams(info, seamSize);
    portClot_ = seamFirst_[numZone_];

    // every clot with its zeroed self block, in ascending number
    matrix_.init(portClot_ + 2);
    uint32 numEdge = nbrClots_.getNumEdge();
    for (vuint32 i = 0; i < numEdge; ++i) {
        matrix_.initClot(i, nx_ - 1);
    }
    for (vuint32 i = numEdge; i < viaClot_; ++i) {
        matrix_.initClot(i, 1);
    }
    // the via clots are sized by the first setMap, from the via links
    for (vuint32 s = 0; s < seamSize.size(); ++s) {
        matrix_.initClot(seamClot_ + s, seamSize[s]);
    }
    matrix_.initClot(portClot_, 1);
    matrix_.initClot(portClot_ + 1, 1);

    // the per-zone tables hold the most via groups any metal zone has,
    // counted from the via zones the net holds: a small via under a metal
    // zone of a much coarser pitch takes no more room than it has groups
    uint32 numZone = info.getNumZone();
    uint32 numViaZone = info.getNumViaZone();
    vuint32* groups = new vuint32[numZone + 1];
    for (vuint32 z = 0; z < numZone; ++z) {
        groups[z] = 0;
    }
    for (vuint32 v = 0; v < numViaZone; ++v) {
        const FdmZoneInfo& via = info.getViaZone(v);
        for (vuint32 d = 0; d < 2; ++d) {
            if (via.nbr_[d] < numZone) {
                ++groups[via.nbr_[d]];
            }
        }
    }
    maxGroup_ = 0;
    for (vuint32 z = 0; z < numZone; ++z) {
        if (groups[z] > maxGroup_) {
            maxGroup_ = groups[z];
        }
    }
    delete[] groups;

    uint32 r = 10 + maxGroup_ + maxSeam_;
    assert(r < MAX16 && "local clot indices are 16-bit");
    clotMap_ = new vuint32[r]();
    rowCounts_ = new vuint32[r]();
    blocks_ = new double*[r * r]();
    localMap_ = new vpair16[nn_ + 2 + maxGroup_ * nxy_]();
    seam_.setSize(nn_);
    seam_.init(0);
    initBasic();
}

void FdmBcm::initSeams(const FdmInfo& info, BsVector<vuint32>& seamSize)
{
    // the rates at which via layers meet each metal zone; a rate above nx
    // puts every interior node on a seam, as nx does
    seamRates_.setSize(numZone_ > 0 ? numZone_ : 1);
    seamRates_.init(0);
    for (vuint32 v = 0; v < info.getNumViaZone(); ++v) {
        const FdmZoneInfo& via = info.getViaZone(v);
        if (via.layer_ >= info.numViaLayer_) {
            continue; // a model of clots only, without via layers
        }
        const FdmViaLayer& layer = info.getViaLayer(via.layer_);
        for (vuint32 d = 0; d < 2; ++d) {
            uint32 r = layer.rate_[d] < nx_ ? layer.rate_[d] : nx_;
            if (via.nbr_[d] < numZone_ && r > 1) {
                seamRates_[via.nbr_[d]] |= uint64_t(1) << r;
            }
        }
    }

    // the seam clots of every zone, zone by zone; the first setMap decides
    // which zones use them
    seamUsed_.setSize(numZone_ > 0 ? numZone_ : 1);
    seamUsed_.init(0);
    seamFirst_.setSize(numZone_ + 1);
    vuint32 size[FdmSeam::MAX_SIDE * FdmSeam::MAX_SIDE];
    vuint32 n = seamClot_;
    for (vuint32 z = 0; z < numZone_; ++z) {
        seamFirst_[z] = n;
        if (seamRates_[z] != 0) {
            uint32 k = layoutSeams(seamRates_[z], size, MAX32);
            for (vuint32 s = 0; s < k; ++s) {
                seamSize.append() = size[s];
            }
            n += k;
            maxSeam_ = k > maxSeam_ ? k : maxSeam_;
        }
    }
    seamFirst_[numZone_] = n;
}

uint32 FdmBcm::layoutSeams(uint64_t rates, vuint32* size, uint32 firstLocal)
{
    unsigned char line[BS_ZONE_NX + 1];
    unsigned char tile[BS_ZONE_NX + 1];
    uint32 side = FdmSeam::lines(nx_, rates, line, tile);
    uint32 nx = nx_;
    uint32 w = nx + 1;

    // nodes per tile
    vuint32 count[FdmSeam::MAX_SIDE * FdmSeam::MAX_SIDE];
    for (vuint32 i = 0; i < side * side; ++i) {
        count[i] = 0;
    }
    for (vuint32 iy = 1; iy < nx; ++iy) {
        for (vuint32 ix = 1; ix < nx; ++ix) {
            if (line[ix] != 0 || line[iy] != 0) {
                ++count[tile[ix] + side * tile[iy]];
            }
        }
    }

    // a clot for every tile with seam nodes, in tile order
    vuint32 clot[FdmSeam::MAX_SIDE * FdmSeam::MAX_SIDE];
    vuint32 n = 0;
    for (vuint32 i = 0; i < side * side; ++i) {
        clot[i] = n;
        if (count[i] > 0) {
            size[n++] = count[i];
        }
        count[i] = 0; // from here: the next node of the tile
    }
    if (firstLocal == MAX32) {
        return n;
    }

    // every seam node onto its clot, in ascending node id
    for (vuint32 iy = 1; iy < nx; ++iy) {
        for (vuint32 ix = 1; ix < nx; ++ix) {
            if (line[ix] == 0 && line[iy] == 0) {
                continue;
            }
            uint32 i = tile[ix] + side * tile[iy];
            localMap_[iy * w + ix] = vpair16(static_cast<uint16_t>(firstLocal + clot[i]),
                                             static_cast<uint16_t>(count[i]++));
            seam_[iy * w + ix] = 1;
        }
    }
    return n;
}

FdmBcm::~FdmBcm()
{
    delete[] clotMap_;
    delete[] rowCounts_;
    delete[] localMap_;
    delete[] blocks_;
}

void FdmBcm::initBasic()
{
    clotMap_[8] = portClot_;
    clotMap_[9] = portClot_ + 1;

    uint32 nx = nx_;
    uint32 w = nx + 1; // grid nodes per row
    for (vuint32 iy = 0; iy <= nx; ++iy) {
        vpair16* row = localMap_ + iy * w;
        if (iy == 0 || iy == nx) {
            // lower or upper side: two corners and the horizontal edge
            uint16 side = iy == 0 ? 2 : 3;
            uint16 corner = iy == 0 ? 4 : 6;
            row[0] = vpair16(corner, 0);
            for (vuint32 ix = 1; ix < nx; ++ix) {
                row[ix] = vpair16(side, static_cast<uint16_t>(ix - 1));
            }
            row[nx] = vpair16(static_cast<uint16_t>(corner + 1), 0);
        } else {
            // left edge, interior nodes (never read), right edge
            row[0] = vpair16(0, static_cast<uint16_t>(iy - 1));
            for (vuint32 ix = 1; ix < nx; ++ix) {
                row[ix].first = MAX16;
            }
            row[nx] = vpair16(1, static_cast<uint16_t>(iy - 1));
        }
    }
    localMap_[nn_] = vpair16(8, 0);
    localMap_[nn_ + 1] = vpair16(9, 0);
}

void FdmBcm::sizeVias(const FdmVia* vias)
{
    // the cells of every via zone that carry a link toward either metal
    uint32 numVia = seamClot_ - viaClot_;
    viaNode_.setSize(numVia * nxy_ > 0 ? numVia * nxy_ : 1);
    viaNode_.init(MAX16);
    if (vias != nullptr) {
        uint32 numGroup = vias->getGroupId(numZone_);
        for (vuint32 g = 0; g < numGroup; ++g) {
            const FdmZGroup& group = vias->getGroup(g);
            const FdmZEntry* entry = vias->getEntry(group.start_);
            vuint16* node = viaNode_.start() + group.viaZone_ * nxy_;
            for (vuint32 l = 0; l < group.num_; ++l) {
                node[entry[l].node_] = 0;
            }
        }
    }

    // their nodes in ascending cell order, the order in which compaction
    // keeps the live nodes of a clot over every cell; a via zone without a
    // link keeps one node, which compaction unlinks
    for (vuint32 v = 0; v < numVia; ++v) {
        vuint16* node = viaNode_.start() + v * nxy_;
        vuint32 n = 0;
        for (vuint32 j = 0; j < nxy_; ++j) {
            if (node[j] != MAX16) {
                node[j] = static_cast<uint16_t>(n++);
            }
        }
        matrix_.initClot(viaClot_ + v, n > 0 ? n : 1, true);
    }

    // a zone keeps its seams where they pay: where at least two of its via
    // groups carry links, and more links than the seams have nodes; a
    // zone's seam clots that it does not use stay without coupling, and
    // compaction unlinks them
    if (vias != nullptr) {
        for (vuint32 z = 0; z < numZone_; ++z) {
            if (seamFirst_[z + 1] == seamFirst_[z]) {
                continue;
            }
            vuint32 seamNodes = 0;
            for (vuint32 c = seamFirst_[z]; c < seamFirst_[z + 1]; ++c) {
                seamNodes += matrix_.getClotSize(c);
            }
            vuint32 groups = 0;
            vuint32 links = 0;
            for (vuint32 g = vias->getGroupId(z); g < vias->getGroupId(z + 1); ++g) {
                uint32 num = vias->getGroup(g).num_;
                groups += num > 0 ? 1 : 0;
                links += num;
            }
            seamUsed_[z] = groups >= 2 && links > seamNodes ? 1 : 0;
        }
    }
    viaSized_ = true;
}

uint32 FdmBcm::setMap(const FdmVia& vias, uint32 zoneId)
{
    if (!viaSized_) {
        sizeVias(&vias);
    }
    uint32 g0 = vias.getGroupId(zoneId);
    uint32 g1 = vias.getGroupId(zoneId + 1);
    assert(g1 - g0 <= maxGroup_ && "via groups of a zone exceed the tables");
    uint32 numSeam = seamUsed_[zoneId] != 0 ? seamFirst_[zoneId + 1] - seamFirst_[zoneId] : 0;
    zoneGroup_ = g1 - g0;
    numClot_ = 10 + zoneGroup_ + numSeam;

    // seam nodes: the seam clots follow the via clots; a zone without
    // seams maps no interior node, so the seams of the zone before go
    if (zoneSeam_) {
        uint32 nx = nx_;
        for (vuint32 iy = 1; iy < nx; ++iy) {
            for (vuint32 ix = 1; ix < nx; ++ix) {
                localMap_[iy * (nx + 1) + ix].first = MAX16;
                seam_[iy * (nx + 1) + ix] = 0;
            }
        }
    }
    zoneSeam_ = numSeam > 0;
    if (zoneSeam_) {
        vuint32 size[FdmSeam::MAX_SIDE * FdmSeam::MAX_SIDE];
        layoutSeams(seamRates_[zoneId], size, 10 + zoneGroup_);
        for (vuint32 s = 0; s < numSeam; ++s) {
            clotMap_[10 + zoneGroup_ + s] = seamFirst_[zoneId] + s;
        }
    }

    const uint32* zoneClot = nbrClots_.getZoneClot(zoneId);
    for (vuint32 i = 0; i < 8; ++i) {
        clotMap_[i] = zoneClot[i];
    }

    // via nodes: group k of the zone is local clot 10 + k
    vuint32 m = nn_ + 2;
    vuint32 k = 0;
    for (vuint32 g = g0; g < g1; ++g) {
        uint32 v = vias.getGroup(g).viaZone_;
        clotMap_[10 + k] = viaClot_ + v;
        uint16 local = static_cast<uint16_t>(10 + k);
        vpair16* map = localMap_ + m;
        const vuint16* node = viaNode_.start() + v * nxy_;
        for (vuint32 j = 0; j < nxy_; ++j) {
            // a cell without a link has no node and no coupling
            map[j] = vpair16(local, node[j] != MAX16 ? node[j] : 0);
        }
        m += nxy_;
        ++k;
    }

    uint32 numBlock = numClot_ * numClot_;
    for (vuint32 i = 0; i < numBlock; ++i) {
        blocks_[i] = nullptr;
    }
    return m;
}

void FdmBcm::import(const MatSparse& sparse)
{
    uint32 numRow = sparse.getSize();
    const vpair16* localMap = localMap_;
    double** blocks = blocks_;
    uint32 numClot = numClot_;

    // mark every clot pair that receives a coupling; count the rows of
    // every clot that receive one
    vuint32* rowCounts = rowCounts_;
    for (vuint32 a = 0; a < numClot; ++a) {
        rowCounts[a] = 0;
    }
    for (vuint32 i = 0; i < numRow; ++i) {
        const MatRow& row = sparse.getRow(i);
        uint32 len = row.size();
        if (len == 0) {
            continue;
        }
        uint32 a = localMap[i].first;
        assert(a != MAX16 && "interior grid nodes are eliminated before import");
        ++rowCounts[a];
        const vpairf* e = row.getData();
        for (vuint32 l = 0; l < len; ++l) {
            uint32 b = localMap[e[l].first].first;
            // an entry toward an eliminated node is left where a fill-in
            // underflowed to zero in one row of a pair but not in the
            // other (b * (v / d) against v * (b / d)), so that the later
            // elimination of one node missed the other; the conductivity
            // bounds of the parser keep every such product normal
            assert(b != MAX16 && "interior grid nodes are eliminated before import");
            blocks[a * numClot + b] = &blockMark;
        }
    }

    setBlocks();
    prefaultVia();

    // add every coupling at its place: row r of clot a, column s of clot b
    for (vuint32 i = 0; i < numRow; ++i) {
        const MatRow& row = sparse.getRow(i);
        uint32 len = row.size();
        if (len == 0) {
            continue;
        }
        uint32 a = localMap[i].first;
        uint32 r = localMap[i].second;
        double* const* blockRow = blocks + a * numClot; // blocks of clot a
        matrix_.markRow(clotMap_[a], r);
        const vpairf* e = row.getData();
        for (vuint32 l = 0; l < len; ++l) {
            pair16 cs = localMap[e[l].first];
            uint32 stride = ceil2(matrix_.getClotSize(clotMap_[cs.first]));
            blockRow[cs.first][r * stride + cs.second] += e[l].second;
        }
    }
}

void FdmBcm::setBlocks()
{
    uint32 numClot = numClot_;
    for (vuint32 i = 0; i < numClot; ++i) {
        MatClot& clot = matrix_.getClot(clotMap_[i]);
        double** blockRow = blocks_ + i * numClot;

        matrix_.buildMap(clot);
        for (vuint32 j = 0; j < numClot; ++j) {
            if (blockRow[j] == nullptr) {
                continue;
            }
            if (j == i) {
                blockRow[j] = matrix_.accessSelf(clot);
            } else {
                blockRow[j] = matrix_.accessMutual(clot, clotMap_[j]);
            }
        }
        matrix_.clearMap();
    }
}

void FdmBcm::prefaultVia()
{
    // a via clot whose rows this zone writes in good part has its large
    // blocks faulted in whole: fewer, larger faults than one per page
    uint32 numClot = numClot_;
    for (vuint32 a = 10; a < 10 + zoneGroup_; ++a) {
        if (rowCounts_[a] * VIA_DENSE < matrix_.getClotSize(clotMap_[a])) {
            continue;
        }
        uint32 n = matrix_.getClotSize(clotMap_[a]);
        double* const* blockRow = blocks_ + a * numClot;
        for (vuint32 b = 0; b < numClot; ++b) {
            if (blockRow[b] != nullptr) {
                MatBlock::prefault(blockRow[b], n, matrix_.getClotSize(clotMap_[b]));
            }
        }
    }
}

void FdmBcm::eliminateClot(uint32 clot)
{
    matrix_.eliminate(clot);
    if (order_ != nullptr) {
        order_->append() = clot;
    }
}

void FdmBcm::reduct()
{
    assert(portClot_ + 2 == matrix_.getNumClot());
    if (!viaSized_) {
        sizeVias(nullptr); // nothing was filled
    }

    dropFloating();

    // every clot below the port clots forms its diagonal and drops the
    // nodes without coupling
    for (vuint32 i = 0; i < portClot_; ++i) {
        matrix_.compact(i);
    }

    // the via clots, then the edge clots, each with its corners; the seams
    // of a zone go just before its lowest-numbered edge clot
    for (vuint32 i = viaClot_; i < seamClot_; ++i) {
        eliminateClot(i);
    }
    setMaxAdjEdge();
    uint32 numEdge = nbrClots_.getNumEdge();
    BsArray<vuint32> seamAt; // per edge clot + 1: its zones in seamZone
    BsArray<vuint32> seamZone;
    scheduleSeams(seamAt, seamZone);
    for (vuint32 j = 0; j < numEdge; ++j) {
        for (vuint32 i = seamAt[j]; i < seamAt[j + 1]; ++i) {
            eliminateSeams(seamZone[i]);
        }
        if (matrix_.getNumNbr(j) == 0) {
            continue; // passed over together with its corners
        }
        eliminateClot(j);
        if (edgeAdjs_[2 * j] != MAX32) {
            eliminateClot(edgeAdjs_[2 * j]);
            if (edgeAdjs_[2 * j + 1] != MAX32) {
                eliminateClot(edgeAdjs_[2 * j + 1]);
            }
        }
    }

    // corner clots that hang on no edge, or on an edge passed over, and
    // still have neighbours: a path through them joins the ports too
    for (vuint32 i = numEdge; i < viaClot_; ++i) {
        if (matrix_.getClotSize(i) > 0 && matrix_.getNumNbr(i) > 0) {
            eliminateClot(i);
        }
    }
}

void FdmBcm::scheduleSeams(BsArray<vuint32>& seamAt, BsArray<vuint32>& seamZone) const
{
    // counting sort of the zones with seams by their lowest edge clot
    uint32 numEdge = nbrClots_.getNumEdge();
    seamAt.setSize(numEdge + 1);
    seamAt.init(0);
    seamZone.setSize(numZone_ > 0 ? numZone_ : 1);
    if (seamClot_ == portClot_) {
        return;
    }
    BsArray<vuint32> low;
    low.setSize(numZone_);
    for (vuint32 z = 0; z < numZone_; ++z) {
        low[z] = MAX32;
        if (seamFirst_[z + 1] == seamFirst_[z]) {
            continue;
        }
        const uint32* edge = nbrClots_.getZoneClot(z);
        for (vuint32 d = 0; d < 4; ++d) {
            low[z] = edge[d] < low[z] ? edge[d] : low[z];
        }
        ++seamAt[low[z] + 1];
    }
    for (vuint32 j = 0; j < numEdge; ++j) {
        seamAt[j + 1] += seamAt[j];
    }
    BsArray<vuint32> next;
    next.setSize(numEdge);
    for (vuint32 j = 0; j < numEdge; ++j) {
        next[j] = seamAt[j];
    }
    for (vuint32 z = 0; z < numZone_; ++z) {
        if (low[z] != MAX32) {
            seamZone[next[low[z]]++] = z;
        }
    }
}

void FdmBcm::eliminateSeams(uint32 z)
{
    for (vuint32 c = seamFirst_[z]; c < seamFirst_[z + 1]; ++c) {
        if (matrix_.getClotSize(c) > 0 && matrix_.getNumNbr(c) > 0) {
            eliminateClot(c);
        }
    }
}

void FdmBcm::dropFloating()
{
    uint32 numClot = portClot_ + 2;

    // node n of clot c is node offset[c] + n of the whole net
    BsArray<vuint32> offset;
    offset.setSize(numClot + 1);
    offset[0] = 0;
    for (vuint32 c = 0; c < numClot; ++c) {
        offset[c + 1] = offset[c] + matrix_.getClotSize(c);
    }
    BsArray<unsigned char> reached;
    reached.setSize(offset[numClot]);
    for (vuint32 i = 0; i < offset[numClot]; ++i) {
        reached[i] = 0;
    }

    // breadth-first from the two port nodes over the non-zero couplings;
    // every node enters the queue once, as (clot, node in clot)
    BsArray<vpair32> queue;
    queue.setSize(offset[numClot]);
    vuint32 tail = 0;
    for (vuint32 p = portClot_; p < numClot; ++p) {
        reached[offset[p]] = 1;
        queue[tail++] = vpair32(p, 0);
    }
    for (vuint32 head = 0; head < tail; ++head) {
        uint32 c = queue[head].first;
        uint32 r = queue[head].second;
        uint32 n = matrix_.getClotSize(c);
        const double* self = matrix_.accessSelf(matrix_.getClot(c)) + r * ceil2(n); // row r
        for (vuint32 k = 0; k < n; ++k) {
            if (self[k] != 0.0 && reached[offset[c] + k] == 0) {
                reached[offset[c] + k] = 1;
                queue[tail++] = vpair32(c, k);
            }
        }
        const BsVector<MatNbr>& nbrs = matrix_.getNbrs(c);
        for (vuint32 i = 0; i < nbrs.size(); ++i) {
            uint32 p = nbrs[i].id_;
            uint32 m = matrix_.getClotSize(p);
            const double* row = nbrs[i].block_ + r * ceil2(m); // row r toward p
            for (vuint32 k = 0; k < m; ++k) {
                if (row[k] != 0.0 && reached[offset[p] + k] == 0) {
                    reached[offset[p] + k] = 1;
                    queue[tail++] = vpair32(p, k);
                }
            }
        }
    }

    // clear the rows of the nodes left over; no reached row holds a coupling
    // toward them, so their diagonals come out 0 and compaction drops them
    for (vuint32 c = 0; c < portClot_; ++c) {
        uint32 n = matrix_.getClotSize(c);
        double* self = matrix_.accessSelf(matrix_.getClot(c));
        const BsVector<MatNbr>& nbrs = matrix_.getNbrs(c);
        for (vuint32 r = 0; r < n; ++r) {
            if (reached[offset[c] + r] != 0 || !matrix_.mayHoldRow(c, r)) {
                continue; // reached, or never written and already zero
            }
            double* row = self + r * ceil2(n);
            for (vuint32 k = 0; k < n; ++k) {
                row[k] = 0.0;
            }
            for (vuint32 i = 0; i < nbrs.size(); ++i) {
                uint32 m = matrix_.getClotSize(nbrs[i].id_);
                row = nbrs[i].block_ + r * ceil2(m);
                for (vuint32 k = 0; k < m; ++k) {
                    row[k] = 0.0;
                }
            }
        }
    }
}

void FdmBcm::setMaxAdjEdge()
{
    uint32 numEdge = nbrClots_.getNumEdge();
    edgeAdjs_.setSize(2 * numEdge);
    edgeAdjs_.init(MAX32);

    for (vuint32 i = numEdge; i < viaClot_; ++i) {
        if (matrix_.getNumNbr(i) == 0) {
            continue;
        }
        const uint32* adj = nbrClots_.getAdj(i - numEdge);
        int maxEdge = -1;
        for (vuint32 d = 0; d < 4; ++d) {
            setMaxEdge(maxEdge, adj[d]);
        }
        if (maxEdge < 0) {
            continue; // attached nowhere
        }
        uint32 e = static_cast<uint32_t>(maxEdge);
        if (edgeAdjs_[2 * e] == MAX32) {
            edgeAdjs_[2 * e] = i;
        } else {
            assert(edgeAdjs_[2 * e + 1] == MAX32 && "an edge has two end corners");
            edgeAdjs_[2 * e + 1] = i;
        }
    }
}

const double FdmBcm::getPortCoeff() const
{
    double cond = 0.0;
    const BsVector<MatNbr>& nbrs0 = matrix_.getNbrs(portClot_);
    for (vuint32 i = 0; i < nbrs0.size(); ++i) {
        if (nbrs0[i].id_ == portClot_ + 1) {
            cond = nbrs0[i].block_[0];
            break;
        }
    }
    const BsVector<MatNbr>& nbrs1 = matrix_.getNbrs(portClot_ + 1);
    for (vuint32 i = 0; i < nbrs1.size(); ++i) {
        if (nbrs1[i].id_ == portClot_) {
            cond += nbrs1[i].block_[0];
            break;
        }
    }
    return 0.5 * cond;
}
