// FdmCoeff: the zone collector. Turns the link slots and via links of one
// metal zone into rows of the zone matrix, eliminates the zone's interior
// and adds the remainder into the net's block matrix.
#include "fdm/FdmCoeff.h"

#include "fdm/FdmBcm.h"
#include "fdm/FdmInfo.h"
#include "fdm/FdmVia.h"

// Interior nodes of a 32 x 32 zone (id = iy * 33 + ix) eliminated one node
// at a time before the separators: first every node with iy and ix odd,
// then every node with iy = 2 mod 4 and ix odd, each stage row by row. No
// two nodes of one stage are grid neighbours, so each elimination only
// joins nodes that later stages or the separators take.
const uint32 FdmCoeff::REDUCE0[FdmCoeff::NUM_REDUCE0] = {
    // stage 1: iy odd, ix odd (iy = 1, 3, ..., 31)
    34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64,
    100, 102, 104, 106, 108, 110, 112, 114, 116, 118, 120, 122, 124, 126, 128, 130,
    166, 168, 170, 172, 174, 176, 178, 180, 182, 184, 186, 188, 190, 192, 194, 196,
    232, 234, 236, 238, 240, 242, 244, 246, 248, 250, 252, 254, 256, 258, 260, 262,
    298, 300, 302, 304, 306, 308, 310, 312, 314, 316, 318, 320, 322, 324, 326, 328,
    364, 366, 368, 370, 372, 374, 376, 378, 380, 382, 384, 386, 388, 390, 392, 394,
    430, 432, 434, 436, 438, 440, 442, 444, 446, 448, 450, 452, 454, 456, 458, 460,
    496, 498, 500, 502, 504, 506, 508, 510, 512, 514, 516, 518, 520, 522, 524, 526,
    562, 564, 566, 568, 570, 572, 574, 576, 578, 580, 582, 584, 586, 588, 590, 592,
    628, 630, 632, 634, 636, 638, 640, 642, 644, 646, 648, 650, 652, 654, 656, 658,
    694, 696, 698, 700, 702, 704, 706, 708, 710, 712, 714, 716, 718, 720, 722, 724,
    760, 762, 764, 766, 768, 770, 772, 774, 776, 778, 780, 782, 784, 786, 788, 790,
    826, 828, 830, 832, 834, 836, 838, 840, 842, 844, 846, 848, 850, 852, 854, 856,
    892, 894, 896, 898, 900, 902, 904, 906, 908, 910, 912, 914, 916, 918, 920, 922,
    958, 960, 962, 964, 966, 968, 970, 972, 974, 976, 978, 980, 982, 984, 986, 988,
    1024, 1026, 1028, 1030, 1032, 1034, 1036, 1038, 1040, 1042, 1044, 1046, 1048, 1050, 1052, 1054,
    // stage 2: iy = 2 mod 4, ix odd (iy = 2, 6, ..., 30)
    67, 69, 71, 73, 75, 77, 79, 81, 83, 85, 87, 89, 91, 93, 95, 97,
    199, 201, 203, 205, 207, 209, 211, 213, 215, 217, 219, 221, 223, 225, 227, 229,
    331, 333, 335, 337, 339, 341, 343, 345, 347, 349, 351, 353, 355, 357, 359, 361,
    463, 465, 467, 469, 471, 473, 475, 477, 479, 481, 483, 485, 487, 489, 491, 493,
    595, 597, 599, 601, 603, 605, 607, 609, 611, 613, 615, 617, 619, 621, 623, 625,
    727, 729, 731, 733, 735, 737, 739, 741, 743, 745, 747, 749, 751, 753, 755, 757,
    859, 861, 863, 865, 867, 869, 871, 873, 875, 877, 879, 881, 883, 885, 887, 889,
    991, 993, 995, 997, 999, 1001, 1003, 1005, 1007, 1009, 1011, 1013, 1015, 1017, 1019, 1021,
};

// The separators of the nested dissection of a 32 x 32 zone, each group
// closed by a 0 (corner (0, 0), never an interior node). Stage by stage,
// the groups grow from 3 to 31 nodes; of the two rows and the column that
// cut one block, the rows stop short of the column, which takes the node
// where they cross. With REDUCE0 every interior node appears exactly once.
const uint32 FdmCoeff::REDUCE1[FdmCoeff::NUM_REDUCE1] = {
    // columns 2 mod 4 across every row band of 4: groups of 3
    35, 68, 101, 0, 39, 72, 105, 0, 43, 76, 109, 0, 47, 80, 113, 0,
    51, 84, 117, 0, 55, 88, 121, 0, 59, 92, 125, 0, 63, 96, 129, 0,
    167, 200, 233, 0, 171, 204, 237, 0, 175, 208, 241, 0, 179, 212, 245, 0,
    183, 216, 249, 0, 187, 220, 253, 0, 191, 224, 257, 0, 195, 228, 261, 0,
    299, 332, 365, 0, 303, 336, 369, 0, 307, 340, 373, 0, 311, 344, 377, 0,
    315, 348, 381, 0, 319, 352, 385, 0, 323, 356, 389, 0, 327, 360, 393, 0,
    431, 464, 497, 0, 435, 468, 501, 0, 439, 472, 505, 0, 443, 476, 509, 0,
    447, 480, 513, 0, 451, 484, 517, 0, 455, 488, 521, 0, 459, 492, 525, 0,
    563, 596, 629, 0, 567, 600, 633, 0, 571, 604, 637, 0, 575, 608, 641, 0,
    579, 612, 645, 0, 583, 616, 649, 0, 587, 620, 653, 0, 591, 624, 657, 0,
    695, 728, 761, 0, 699, 732, 765, 0, 703, 736, 769, 0, 707, 740, 773, 0,
    711, 744, 777, 0, 715, 748, 781, 0, 719, 752, 785, 0, 723, 756, 789, 0,
    827, 860, 893, 0, 831, 864, 897, 0, 835, 868, 901, 0, 839, 872, 905, 0,
    843, 876, 909, 0, 847, 880, 913, 0, 851, 884, 917, 0, 855, 888, 921, 0,
    959, 992, 1025, 0, 963, 996, 1029, 0, 967, 1000, 1033, 0, 971, 1004, 1037, 0,
    975, 1008, 1041, 0, 979, 1012, 1045, 0, 983, 1016, 1049, 0, 987, 1020, 1053, 0,
    // blocks of 8 x 8 cells: two half rows of 3, then the column of 7
    133, 134, 135, 0,
    137, 138, 139, 0,
    37, 70, 103, 136, 169, 202, 235, 0,
    141, 142, 143, 0,
    145, 146, 147, 0,
    45, 78, 111, 144, 177, 210, 243, 0,
    149, 150, 151, 0,
    153, 154, 155, 0,
    53, 86, 119, 152, 185, 218, 251, 0,
    157, 158, 159, 0,
    161, 162, 163, 0,
    61, 94, 127, 160, 193, 226, 259, 0,
    397, 398, 399, 0,
    401, 402, 403, 0,
    301, 334, 367, 400, 433, 466, 499, 0,
    405, 406, 407, 0,
    409, 410, 411, 0,
    309, 342, 375, 408, 441, 474, 507, 0,
    413, 414, 415, 0,
    417, 418, 419, 0,
    317, 350, 383, 416, 449, 482, 515, 0,
    421, 422, 423, 0,
    425, 426, 427, 0,
    325, 358, 391, 424, 457, 490, 523, 0,
    661, 662, 663, 0,
    665, 666, 667, 0,
    565, 598, 631, 664, 697, 730, 763, 0,
    669, 670, 671, 0,
    673, 674, 675, 0,
    573, 606, 639, 672, 705, 738, 771, 0,
    677, 678, 679, 0,
    681, 682, 683, 0,
    581, 614, 647, 680, 713, 746, 779, 0,
    685, 686, 687, 0,
    689, 690, 691, 0,
    589, 622, 655, 688, 721, 754, 787, 0,
    925, 926, 927, 0,
    929, 930, 931, 0,
    829, 862, 895, 928, 961, 994, 1027, 0,
    933, 934, 935, 0,
    937, 938, 939, 0,
    837, 870, 903, 936, 969, 1002, 1035, 0,
    941, 942, 943, 0,
    945, 946, 947, 0,
    845, 878, 911, 944, 977, 1010, 1043, 0,
    949, 950, 951, 0,
    953, 954, 955, 0,
    853, 886, 919, 952, 985, 1018, 1051, 0,
    // blocks of 16 x 16 cells: two half rows of 7, then the column of 15
    265, 266, 267, 268, 269, 270, 271, 0,
    273, 274, 275, 276, 277, 278, 279, 0,
    41, 74, 107, 140, 173, 206, 239, 272, 305, 338, 371, 404, 437, 470, 503,
    0,
    281, 282, 283, 284, 285, 286, 287, 0,
    289, 290, 291, 292, 293, 294, 295, 0,
    57, 90, 123, 156, 189, 222, 255, 288, 321, 354, 387, 420, 453, 486, 519,
    0,
    793, 794, 795, 796, 797, 798, 799, 0,
    801, 802, 803, 804, 805, 806, 807, 0,
    569, 602, 635, 668, 701, 734, 767, 800, 833, 866, 899, 932, 965, 998,
    1031, 0,
    809, 810, 811, 812, 813, 814, 815, 0,
    817, 818, 819, 820, 821, 822, 823, 0,
    585, 618, 651, 684, 717, 750, 783, 816, 849, 882, 915, 948, 981, 1014,
    1047, 0,
    // the whole zone: two half rows of 15, then the column of 31
    529, 530, 531, 532, 533, 534, 535, 536, 537, 538, 539, 540, 541, 542, 543,
    0,
    545, 546, 547, 548, 549, 550, 551, 552, 553, 554, 555, 556, 557, 558, 559,
    0,
    49, 82, 115, 148, 181, 214, 247, 280, 313, 346, 379, 412, 445, 478, 511,
    544, 577, 610, 643, 676, 709, 742, 775, 808, 841, 874, 907, 940, 973,
    1006, 1039, 0,
};

FdmCoeff::FdmCoeff(FdmBcm& bcm, const FdmVia& vias, const FdmInfo& info)
    : coeff_(new double[info.getNn() * 8]),
      inner_(new vuint32[info.getNx()]),
      bcm_(bcm),
      vias_(vias),
      vital_((info.getNn() & ~63u) + 64),
      matrix_(),
      umZ_(0.0),
      nx_(info.getNx()),
      nn_(info.getNn())
{
}

FdmCoeff::~FdmCoeff()
{
    delete[] inner_;
    delete[] coeff_;
}

void FdmCoeff::init(uint32 zoneId)
{
    double* p = coeff_;
    double* end = coeff_ + nn_ * 8;
    for (; p < end; ++p) {
        *p = 0.0;
    }
    vital_.resetAll();
    matrix_.init(bcm_.setMap(vias_, zoneId));
}

void FdmCoeff::transBcm(uint32 zoneId)
{
    // port links: several cells may join one node to a port
    matrix_.mergeEntry();

    // grid links, from the slots of every vital node
    uint32 nx1 = nx_ + 1;
    for (vuint32 id = 0; id < nn_; ++id) {
        if (!vital_.test(id)) {
            continue;
        }
        const double* slot = coeff_ + id * 8; // slots -x, +x, -y, +y
        if (slot[0] != 0.0) {
            matrix_.newMutual(id, id - 1, slot[0]);
        }
        if (slot[1] != 0.0) {
            matrix_.newMutual(id, id + 1, slot[1]);
        }
        if (slot[2] != 0.0) {
            matrix_.newMutual(id, id - nx1, slot[2]);
        }
        if (slot[3] != 0.0) {
            matrix_.newMutual(id, id + nx1, slot[3]);
        }
    }

    // via links: each joins its via node to the four corners of its cell
    uint32 nxy = nx_ * nx_;
    vuint32 offset = nn_ + 2; // first via node of the current group
    uint32 g1 = vias_.getGroupId(zoneId + 1);
    for (vuint32 g = vias_.getGroupId(zoneId); g < g1; ++g) {
        const FdmZGroup& group = vias_.getGroup(g);
        for (vuint32 e = group.start_; e < group.start_ + group.num_; ++e) {
            const FdmZEntry* entry = vias_.getEntry(e);
            uint32 a = offset + entry->node_;
            uint32 b = entry->iy_ * nx1 + entry->ix_; // lower-left corner
            uint32 corners[4] = {b, b + 1, b + nx1, b + nx1 + 1};
            for (vuint32 k = 0; k < 4; ++k) {
                matrix_.newMutual(corners[k], a, entry->cond_);
                matrix_.newMutual(a, corners[k], entry->cond_);
                vital_.set(corners[k]);
            }
        }
        offset += nxy;
    }

    reduce();
    bcm_.import(matrix_);
}

void FdmCoeff::reduce()
{
    // the nodes on the seams of a zone over finer via grids stay for the
    // block matrix: taken out of the vital set, they are passed over here
    const unsigned char* seam = bcm_.getSeams();
    if (seam != nullptr) {
        for (vuint32 id = 0; id < nn_; ++id) {
            if (seam[id] != 0) {
                vital_.reset(id);
            }
        }
    }

    if (nx_ != BS_ZONE_NX) {
        reduceSeq();
        return;
    }

    // independent nodes, one at a time
    for (vuint32 i = 0; i < NUM_REDUCE0; ++i) {
        if (vital_.test(REDUCE0[i])) {
            matrix_.eliminate(REDUCE0[i]);
        }
    }

    // separator groups: the vital nodes of each group together
    vuint32 count = 0;
    for (vuint32 i = 0; i < NUM_REDUCE1; ++i) {
        uint32 e = REDUCE1[i];
        if (e != 0) {
            if (vital_.test(e)) {
                inner_[count] = e;
                ++count;
            }
            continue;
        }
        eliminateGroup(count);
        count = 0;
    }
}

void FdmCoeff::reduceSeq()
{
    uint32 nx1 = nx_ + 1;
    for (vuint32 iy = 1; iy < nx_; ++iy) {
        for (vuint32 ix = 1; ix < nx_; ++ix) {
            uint32 id = iy * nx1 + ix;
            if (vital_.test(id)) {
                matrix_.eliminate(id);
            }
        }
    }
}

// A group member is anchored when its row reaches a node outside the group,
// directly or through other anchored members. The members that are not
// anchored form conductor that touches nothing outside the group (a
// floating piece, or a node whose row has become empty): their block of the
// group matrix is singular, and factorising it would spread NaN through the
// whole group into its boundary. They couple only among themselves, so they
// are eliminated node by node, which touches no other row and leaves their
// rows empty; the anchored members are then eliminated as the group would
// have been without them. A group whose members are all anchored takes the
// plain path unchanged.
void FdmCoeff::eliminateGroup(uint32 count)
{
    if (count == 0) {
        return;
    }
    if (count == 1) {
        matrix_.eliminate(inner_[0]);
        return;
    }

    // members with an entry outside the group
    bool anchored[BS_ZONE_NX];
    vuint32 numAnchored = 0;
    for (vuint32 i = 0; i < count; ++i) {
        anchored[i] = false;
        const MatRow& row = matrix_.getRow(inner_[i]);
        for (const vpairf* p = row.getData(); p < row.getEnd(); ++p) {
            if (findMember(p->first, count) == count) {
                anchored[i] = true;
                ++numAnchored;
                break;
            }
        }
    }

    // members with an entry toward an anchored member, until none is added
    vuint32 added = numAnchored;
    while (added != 0 && numAnchored < count) {
        added = 0;
        for (vuint32 i = 0; i < count; ++i) {
            if (anchored[i]) {
                continue;
            }
            const MatRow& row = matrix_.getRow(inner_[i]);
            for (const vpairf* p = row.getData(); p < row.getEnd(); ++p) {
                uint32 j = findMember(p->first, count);
                if (j < count && anchored[j]) {
                    anchored[i] = true;
                    ++added;
                    break;
                }
            }
        }
        numAnchored += added;
    }

    if (numAnchored == count) {
        matrix_.eliminate(inner_, count);
        return;
    }

    // floating members one by one; the anchored ones keep their order
    vuint32 n = 0;
    for (vuint32 i = 0; i < count; ++i) {
        if (anchored[i]) {
            inner_[n] = inner_[i];
            ++n;
        } else {
            matrix_.eliminate(inner_[i]);
        }
    }
    if (n >= 2) {
        matrix_.eliminate(inner_, n);
    } else if (n == 1) {
        matrix_.eliminate(inner_[0]);
    }
}

uint32 FdmCoeff::findMember(uint32 id, uint32 count) const
{
    vuint32 i = 0;
    while (i < count && inner_[i] != id) {
        ++i;
    }
    return i;
}
