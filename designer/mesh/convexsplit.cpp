/*
 * Splits closed outlines into convex polygons with a vertical slab sweep, and also supplies the
 * shoelace area and a triangle-padding helper. convexPieces cuts the plane at every distinct
 * vertex x. In each slab it pairs the crossing edges from bottom to top, so each pair bounds one
 * trapezoid of the even-odd interior. A trapezoid is glued onto an open Piece from the previous
 * slab while that Piece's lower and upper chains stay convex. A Piece that is not continued is
 * closed by emitPiece into a counter-clockwise polygon, and all tolerances scale with the largest
 * absolute coordinate.
 */
#include "convexsplit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quz {

namespace {

// A non-vertical side stored with x0 < x1. at() interpolates y linearly, so it needs x1 != x0,
// which the sweep guarantees by skipping vertical sides.
struct Edge {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double at(double x) const { return (x - x0) / (x1 - x0) * (y1 - y0) + y0; }
};

// A piece under construction: both chains run left to right, lower along bottom edges and upper
// along top edges, and their last points lie on the border of the latest slab.
struct Piece {
    QList<QPointF> lower;
    QList<QPointF> upper;
};

double dist(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Extends a chain to p unless it would turn the wrong way; sign +1 refuses clockwise turns
// (lower chain), -1 counter-clockwise ones (upper chain). Collinear junctions are dropped.
bool extendChain(QList<QPointF>& chain, const QPointF& p, double sign, double eps)
{
    if (chain.size() >= 2) {
        const QPointF& pp = chain[chain.size() - 2];
        const QPointF& l = chain.last();
        const double cross = (l.x() - pp.x()) * (p.y() - pp.y()) - (l.y() - pp.y()) * (p.x() - pp.x());
        if (sign * cross < -eps)
            return false;
        if (std::fabs(cross) <= eps)
            chain.removeLast();
    }
    chain.append(p);
    return true;
}

void emitPiece(const Piece& piece, double eps, QList<QList<QPointF>>& out)
{
    // The lower chain left to right, then the upper chain right to left, gives counter-clockwise
    // order with y up.
    QList<QPointF> poly = piece.lower;
    for (qsizetype i = piece.upper.size() - 1; i >= 0; --i)
        poly.append(piece.upper[i]);
    QList<QPointF> clean;
    for (const QPointF& p : poly) {
        if (clean.isEmpty() || dist(p, clean.last()) > eps)
            clean.append(p);
    }
    if (clean.size() <= 2)
        return;
    if (dist(clean.last(), clean.first()) <= eps)
        clean.removeLast();
    // A sliver whose area is not above eps squared is dropped; with eps 1e-8 that threshold is
    // 1e-16.
    if (clean.size() > 2 && std::fabs(polyArea(clean)) > eps * eps)
        out.append(clean);
}

}  // namespace

// Shoelace sum over consecutive pairs with wrap-around. For (0,0), (1,0), (0,1) the terms are 0, 1
// and 0, giving 0.5; an empty list gives 0.
double polyArea(const QList<QPointF>& points)
{
    double sum = 0;
    const qsizetype n = points.size();
    for (qsizetype k = 0; k < n; ++k) {
        const QPointF& a = points[k];
        const QPointF& b = points[(k + 1) % n];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum / 2;
}

QList<QList<QPointF>> convexPieces(const QList<QList<QPointF>>& polygons)
{
    std::vector<double> xs;
    std::vector<Edge> edges;
    double extent = 0;
    for (const QList<QPointF>& poly : polygons) {
        const qsizetype n = poly.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF& p = poly[i];
            const QPointF& q = poly[(i + 1) % n];
            xs.push_back(p.x());
            extent = std::max({extent, std::fabs(p.x()), std::fabs(p.y())});
            // Vertical sides and repeated points bound no slab.
            if (p.x() == q.x())
                continue;
            edges.push_back(p.x() < q.x() ? Edge{p.x(), p.y(), q.x(), q.y()} : Edge{q.x(), q.y(), p.x(), p.y()});
        }
    }
    std::sort(xs.begin(), xs.end());
    // The distinct vertex x values are the slab borders, so no edge starts or ends strictly inside
    // a slab.
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    // Example: a largest absolute coordinate of 100 gives eps 1e-8, and the 1e-12 floor keeps eps
    // positive when every point is at the origin.
    const double eps = std::max(1e-10 * extent, 1e-12);

    QList<QList<QPointF>> result;
    QList<Piece> open;
    for (size_t s = 0; s + 1 < xs.size(); ++s) {
        const double xl = xs[s], xr = xs[s + 1];
        // Borders closer than eps bound no usable slab.
        if (xr - xl <= eps)
            continue;
        const double mid = (xl + xr) / 2;
        std::vector<Edge> active;
        for (const Edge& e : edges) {
            if (e.x0 <= xl + eps && e.x1 >= xr - eps)
                active.push_back(e);
        }
        // Ordered by height at the slab's middle. Under the even-odd rule the gaps between edges 0
        // and 1, 2 and 3, and so on are inside, and an odd last edge stays unpaired.
        std::sort(active.begin(), active.end(), [mid](const Edge& a, const Edge& b) { return a.at(mid) < b.at(mid); });

        QList<Piece> next;
        for (size_t k = 0; k + 1 < active.size(); k += 2) {
            const Edge& a = active[k];
            const Edge& b = active[k + 1];
            const QPointF bl(xl, a.at(xl)), br(xr, a.at(xr)), tl(xl, b.at(xl)), tr(xr, b.at(xr));
            bool extended = false;
            for (qsizetype i = 0; i < open.size(); ++i) {
                const Piece& piece = open[i];
                const QPointF& lowEnd = piece.lower.last();
                // A piece continues only when both of its chain ends coincide, within eps, with
                // the trapezoid's left corners.
                if (std::fabs(lowEnd.x() - xl) > eps || std::fabs(lowEnd.y() - bl.y()) > eps
                    || std::fabs(piece.upper.last().y() - tl.y()) > eps)
                    continue;
                Piece grown = piece;
                // If either chain refuses the turn, the trapezoid starts a new piece. Removing the
                // matched piece from open means it continues into at most one trapezoid and is not
                // emitted below.
                if (extendChain(grown.lower, br, 1, eps) && extendChain(grown.upper, tr, -1, eps)) {
                    next.append(grown);
                    open.removeAt(i);
                    extended = true;
                }
                break;
            }
            if (!extended)
                next.append(Piece{{bl, br}, {tl, tr}});
        }
        // Pieces left in open were not continued into this slab, so they are finished here.
        for (const Piece& piece : open)
            emitPiece(piece, eps, result);
        open = next;
    }
    for (const Piece& piece : open)
        emitPiece(piece, eps, result);
    return result;
}

// Example: for (0,0), (4,0), (0,3) the squared sides are 16, 25 and 9, so side 1 wins and (2, 1.5)
// is inserted at index 2. Ties go to the lower index.
QList<QPointF> padTriangle(const QList<QPointF>& polygon)
{
    if (polygon.size() != 3)
        return polygon;
    auto len2 = [&](int i) {
        const QPointF d = polygon[(i + 1) % 3] - polygon[i];
        return QPointF::dotProduct(d, d);
    };
    const double l0 = len2(0), l1 = len2(1), l2 = len2(2);
    const int side = l2 > std::max(l0, l1) ? 2 : (l1 > l0 ? 1 : 0);
    QList<QPointF> out = polygon;
    out.insert(side + 1, (polygon[side] + polygon[(side + 1) % 3]) / 2);
    return out;
}

}  // namespace quz
