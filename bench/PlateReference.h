// Resistance of a flat plate of uniform sheet resistance between two ideal
// contacts, each a whole side of a convex quadrilateral, by linear finite
// elements: an answer independent of the finite-difference model, to check
// it against.
//
// The quadrilateral is meshed by the bilinear map of a grid of the unit
// square, n cells along the contacts and nt between them: the map sends the
// grid lines to straight lines, so every mapped cell is a convex
// quadrilateral and the mesh covers the plate exactly. Each cell is split
// along its shorter diagonal into two linear triangles. The potential is 1
// on one contact and 0 on the other; the rest of the outline is insulating
// (the natural boundary condition). The stiffness system is solved by
// conjugate gradients with a diagonal preconditioner, and the conductance in
// squares^-1 is the energy u^T K u, whose error is quadratic in the
// solver's: the resistance is the sheet resistance divided by it.
//
// The finite-element energy is never below the true conductance, so every
// computed resistance is a lower bound of the exact one. Its error falls as
// h^2 where the potential is smooth; where a contact meets an insulating
// side at an angle theta above a right angle the potential grows as
// r^(pi / (2 theta)) from the corner and the error falls only as
// h^(pi / theta). cornerRate() gives that rate, and extrapolate() removes
// the leading error term from the values on two meshes refined by 2.
//
// Workspace: (n+1)(nt+1) nodes, nine stencil coefficients and six doubles
// of vectors and coordinates per node.
#ifndef BENCH_PLATEREFERENCE_H
#define BENCH_PLATEREFERENCE_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

struct PlatePoint {
    double x;
    double y;
};

struct PlateSolution {
    double conductance;  // u^T K u in squares^-1: resistance = sheet resistance / this
    int iterations;      // conjugate-gradient steps taken
    bool converged;      // the residual met the tolerance within the step limit
};

class PlateReference {
public:
    // Whether q[0..3] is a strictly convex quadrilateral, in either sense:
    // every turn has the same sign and none is zero (no three corners on
    // one line, no corner repeated). Exact for integer corners whose
    // differences stay below 2^26.
    static bool isConvex(const PlatePoint* q)
    {
        int sign = 0;
        for (int k = 0; k < 4; ++k) {
            const double turn = cross(q[k], q[(k + 1) % 4], q[(k + 2) % 4]);
            const int s = turn > 0 ? 1 : turn < 0 ? -1 : 0;
            if (s == 0 || (sign != 0 && s != sign)) {
                return false;
            }
            sign = s;
        }
        return true;
    }

    // Cells between the contacts for n cells along them, so that the mapped
    // cells are about as long as wide: n times the mean length of the two
    // insulating sides over the mean length of the two contacts, rounded,
    // at least 1. Contacts on q[pair] q[pair+1] and q[pair+2] q[pair+3].
    static int cellsBetween(const PlatePoint* q, int pair, int n)
    {
        const double contacts = length(q[pair % 4], q[(pair + 1) % 4]) +
                                length(q[(pair + 2) % 4], q[(pair + 3) % 4]);
        const double sides = length(q[(pair + 1) % 4], q[(pair + 2) % 4]) +
                             length(q[(pair + 3) % 4], q[pair % 4]);
        return std::max(1, static_cast<int>(std::lround(n * sides / contacts)));
    }

    // The rate p of the error of the energy, error ~ h^p: pi over the
    // largest interior angle of q when that angle is obtuse, else 2. Every
    // corner of the plate joins a contact to an insulating side.
    static double cornerRate(const PlatePoint* q)
    {
        const double pi = std::acos(-1.0);
        double largest = 0.0;
        for (int k = 0; k < 4; ++k) {
            const PlatePoint& a = q[(k + 3) % 4];
            const PlatePoint& b = q[k];
            const PlatePoint& c = q[(k + 1) % 4];
            const double dot = (a.x - b.x) * (c.x - b.x) + (a.y - b.y) * (c.y - b.y);
            const double angle = std::atan2(std::fabs(cross(a, b, c)), dot);
            largest = std::max(largest, angle);
        }
        return std::min(2.0, pi / largest);
    }

    // The limit of coarse and fine, values on a mesh and on the mesh refined
    // by 2, when the error falls as h^rate: fine + (fine - coarse) / (2^rate - 1).
    static double extrapolate(double coarse, double fine, double rate)
    {
        return fine + (fine - coarse) / (std::exp2(rate) - 1.0);
    }

    // The rate seen in three values on meshes refined by 2 each time:
    // log2((v1 - v0) / (v2 - v1)). NaN when the two differences have
    // opposite signs or one of them is at rounding level (1e-12 of v2): the
    // values have no error left to see a rate in.
    static double observedRate(double v0, double v1, double v2)
    {
        const double d0 = v1 - v0;
        const double d1 = v2 - v1;
        const double noise = 1e-12 * std::fabs(v2);
        if (std::fabs(d0) <= noise || std::fabs(d1) <= noise || (d0 > 0) != (d1 > 0)) {
            return std::nan("");
        }
        return std::log2(d0 / d1);
    }

    // The plate q[0..3] (strictly convex, either sense) between contacts on
    // the sides q[pair] q[pair+1] and q[pair+2] q[pair+3] (indices mod 4;
    // pair 0 or 1), on the mesh of n >= 1 cells along the contacts and
    // nt >= 1 between them. The conjugate gradients stop when the residual's
    // norm falls to tol times the norm of the load that the contact
    // potentials put on the free nodes.
    static PlateSolution solve(const PlatePoint* q, int pair, int n, int nt, double tol = 1e-12)
    {
        const int m = n + 1;  // nodes per grid line along the contacts
        const std::size_t numNodes = static_cast<std::size_t>(m) * (nt + 1);

        // corners of the map: side c0-c1 is t = 0 (potential 1), side c3-c2
        // is t = 1 (potential 0); coordinates relative to the centre keep
        // the differences between neighbouring nodes accurate
        PlatePoint c[4];
        double cx = 0.0;
        double cy = 0.0;
        for (int k = 0; k < 4; ++k) {
            cx += q[k].x * 0.25;
            cy += q[k].y * 0.25;
        }
        for (int k = 0; k < 4; ++k) {
            c[k] = {q[(pair + k) % 4].x - cx, q[(pair + k) % 4].y - cy};
        }
        std::vector<PlatePoint> node(numNodes);
        for (int j = 0; j <= nt; ++j) {
            const double t = static_cast<double>(j) / nt;
            for (int i = 0; i < m; ++i) {
                const double s = static_cast<double>(i) / n;
                const double w0 = (1.0 - s) * (1.0 - t);
                const double w1 = s * (1.0 - t);
                const double w2 = s * t;
                const double w3 = (1.0 - s) * t;
                node[static_cast<std::size_t>(j) * m + i] = {
                    w0 * c[0].x + w1 * c[1].x + w2 * c[2].x + w3 * c[3].x,
                    w0 * c[0].y + w1 * c[1].y + w2 * c[2].y + w3 * c[3].y};
            }
        }

        // stencil: row r, neighbour r + di + dj*m at slot (dj+1)*3 + (di+1)
        std::vector<double> k9(numNodes * 9, 0.0);
        forEachTriangle(node, n, nt, [&](const int* v, const double (*g)[2], double area2) {
            for (int a = 0; a < 3; ++a) {
                for (int b = 0; b < 3; ++b) {
                    const int di = v[b] % m - v[a] % m;
                    const int dj = v[b] / m - v[a] / m;
                    k9[static_cast<std::size_t>(v[a]) * 9 + (dj + 1) * 3 + (di + 1)] +=
                        (g[a][0] * g[b][0] + g[a][1] * g[b][1]) / (2.0 * area2);
                }
            }
        });

        // the potential: 1 on row 0, 0 on row nt, linear in t between
        std::vector<double> u(numNodes);
        for (int j = 0; j <= nt; ++j) {
            for (int i = 0; i < m; ++i) {
                u[static_cast<std::size_t>(j) * m + i] = 1.0 - static_cast<double>(j) / nt;
            }
        }

        // the load of the contacts on the free nodes (rows 1 .. nt-1), for
        // the stopping rule; then the residual of the guess
        std::vector<double> r(numNodes, 0.0);
        {
            std::vector<double> contact(numNodes, 0.0);
            std::fill(contact.begin(), contact.begin() + m, 1.0);
            applyFree(k9, m, nt, contact, r);
        }
        const double limit = tol * std::sqrt(dot(r, r));
        applyFree(k9, m, nt, u, r);
        for (double& x : r) {
            x = -x;
        }

        // preconditioned conjugate gradients on the free nodes; p stays
        // zero on the contact rows
        std::vector<double> z(numNodes, 0.0);
        std::vector<double> kp(numNodes, 0.0);
        precondition(k9, m, nt, r, z);
        std::vector<double> p = z;
        double rz = dot(r, z);
        const int maxSteps = 20 * static_cast<int>(numNodes) + 100;
        int steps = 0;
        bool converged = std::sqrt(dot(r, r)) <= limit;
        while (!converged && steps < maxSteps) {
            applyFree(k9, m, nt, p, kp);
            const double alpha = rz / dot(p, kp);
            for (std::size_t x = 0; x < numNodes; ++x) {
                u[x] += alpha * p[x];
                r[x] -= alpha * kp[x];
            }
            ++steps;
            converged = std::sqrt(dot(r, r)) <= limit;
            precondition(k9, m, nt, r, z);
            const double rzNext = dot(r, z);
            const double beta = rzNext / rz;
            rz = rzNext;
            for (std::size_t x = 0; x < numNodes; ++x) {
                p[x] = z[x] + beta * p[x];
            }
        }

        // the energy, triangle by triangle: every term is non-negative
        double energy = 0.0;
        forEachTriangle(node, n, nt, [&](const int* v, const double (*g)[2], double area2) {
            const double gx = u[v[0]] * g[0][0] + u[v[1]] * g[1][0] + u[v[2]] * g[2][0];
            const double gy = u[v[0]] * g[0][1] + u[v[1]] * g[1][1] + u[v[2]] * g[2][1];
            energy += (gx * gx + gy * gy) / (2.0 * area2);
        });
        return {energy, steps, converged};
    }

    // The resistance of the plate with sheet resistance sheetR, extrapolated
    // from the meshes of n and 2n cells along the contacts (cellsBetween
    // across them, doubled on the finer one) at cornerRate(q). NaN when a
    // solve does not converge.
    static double resistance(const PlatePoint* q, int pair, double sheetR, int n)
    {
        const int nt = cellsBetween(q, pair, n);
        const PlateSolution coarse = solve(q, pair, n, nt);
        const PlateSolution fine = solve(q, pair, 2 * n, 2 * nt);
        if (!coarse.converged || !fine.converged) {
            return std::nan("");
        }
        return extrapolate(sheetR / coarse.conductance, sheetR / fine.conductance, cornerRate(q));
    }

private:
    // Twice the signed area of the triangle a b c: positive when it turns
    // counter-clockwise.
    static double cross(const PlatePoint& a, const PlatePoint& b, const PlatePoint& c)
    {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    }

    static double length(const PlatePoint& a, const PlatePoint& b)
    {
        return std::hypot(b.x - a.x, b.y - a.y);
    }

    // Calls f(v, g, area2) for every triangle of the mesh of n by nt cells:
    // v its three node numbers, g[a] the gradient of node a's hat function
    // times area2 (twice the triangle's area, positive).
    template <class F>
    static void forEachTriangle(const std::vector<PlatePoint>& node, int n, int nt, F f)
    {
        const int m = n + 1;
        for (int j = 0; j < nt; ++j) {
            for (int i = 0; i < n; ++i) {
                const int n00 = j * m + i;
                const int n10 = n00 + 1;
                const int n01 = n00 + m;
                const int n11 = n01 + 1;
                const PlatePoint& a = node[n00];
                const PlatePoint& b = node[n11];
                const PlatePoint& c = node[n10];
                const PlatePoint& d = node[n01];
                const bool main = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) <=
                                  (c.x - d.x) * (c.x - d.x) + (c.y - d.y) * (c.y - d.y);
                const int tri[2][3] = {{n00, n10, main ? n11 : n01},
                                       {main ? n00 : n10, n11, n01}};
                for (const int* v : tri) {
                    const PlatePoint& p0 = node[v[0]];
                    const PlatePoint& p1 = node[v[1]];
                    const PlatePoint& p2 = node[v[2]];
                    double area2 = cross(p0, p1, p2);
                    const double sense = area2 < 0 ? -1.0 : 1.0;
                    area2 *= sense;
                    // the edge opposite each node turned by a right angle
                    const double g[3][2] = {{sense * (p1.y - p2.y), sense * (p2.x - p1.x)},
                                            {sense * (p2.y - p0.y), sense * (p0.x - p2.x)},
                                            {sense * (p0.y - p1.y), sense * (p1.x - p0.x)}};
                    f(v, g, area2);
                }
            }
        }
    }

    static double dot(const std::vector<double>& a, const std::vector<double>& b)
    {
        double s = 0.0;
        for (std::size_t x = 0; x < a.size(); ++x) {
            s += a[x] * b[x];
        }
        return s;
    }

    // y = K x on the free rows (1 .. nt-1) of a grid of m nodes a row; y is
    // zero on the contact rows.
    static void applyFree(const std::vector<double>& k9, int m, int nt,
                          const std::vector<double>& x, std::vector<double>& y)
    {
        std::fill(y.begin(), y.begin() + m, 0.0);
        std::fill(y.end() - m, y.end(), 0.0);
        for (int j = 1; j < nt; ++j) {
            for (int i = 0; i < m; ++i) {
                const std::size_t row = static_cast<std::size_t>(j) * m + i;
                const double* k = &k9[row * 9];
                const double* xr = &x[row];
                double s = k[1] * xr[-m] + k[4] * xr[0] + k[7] * xr[m];  // the column
                if (i > 0) {  // the column to the left
                    s += k[0] * xr[-m - 1] + k[3] * xr[-1] + k[6] * xr[m - 1];
                }
                if (i < m - 1) {  // the column to the right
                    s += k[2] * xr[-m + 1] + k[5] * xr[1] + k[8] * xr[m + 1];
                }
                y[row] = s;
            }
        }
    }

    // z = r / diag(K) on the free rows, zero on the contact rows.
    static void precondition(const std::vector<double>& k9, int m, int nt,
                             const std::vector<double>& r, std::vector<double>& z)
    {
        std::fill(z.begin(), z.begin() + m, 0.0);
        std::fill(z.end() - m, z.end(), 0.0);
        for (int row = m; row < nt * m; ++row) {
            z[row] = r[row] / k9[static_cast<std::size_t>(row) * 9 + 4];
        }
    }
};

#endif
