/*
 * Rebuilds wall rectangles that the writer split into one two-point line block per side.
 * collectSideTags reads the side comments of a task's BLOCK lines into tags keyed by block number.
 * joinRectangleSides then walks a step's shapes and gathers each run of consecutive tagged lines
 * that share a label and climb in side order. It hands the run to rectangleOf, which settles the
 * four coordinates from the side endpoints and rebuilds the edge flags. A run whose sides disagree
 * or leave a coordinate unknown stays as separate lines.
 */
#include "rect_sides.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace quz {
namespace reader {

namespace {

// Side and material names as the writer puts them, in both interface languages.
int sideOf(const QString& name)
{
    // The row index is the side number SideTag keeps, so the order bottom, right, top, left must
    // match the cases of rectangleOf's switch. An unknown name gives -1, which collectSideTags
    // skips.
    static const char* const names[4][2] = {{"bottom", "низ"}, {"right", "право"}, {"top", "верх"}, {"left", "лево"}};
    for (int i = 0; i < 4; ++i)
        if (name == QLatin1String(names[i][0]) || name == QString::fromUtf8(names[i][1]))
            return i;
    return -1;
}

// The spelling in either language gives the same material. Any other text gives an empty result,
// and the tag is dropped.
std::optional<Material> materialOf(const QString& name)
{
    static const struct {
        const char* en;
        const char* ru;
        Material material;
    } names[] = {{"metal", "металл", Metal},
                 {"magnetic wall", "магнитная стенка", MagneticWall},
                 {"absorber", "поглотитель", Absorber}};
    for (const auto& n : names)
        if (name == QLatin1String(n.en) || name == QString::fromUtf8(n.ru))
            return n.material;
    return std::nullopt;
}

bool same(double a, double b)
{
    // The tolerance grows with the magnitude. For a = 1000 two values may differ by up to 1e-6; at
    // magnitudes up to 1 they may differ by up to 1e-9.
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a));
}

// Puts `value` into `slot`, or checks it against the value already there.
bool settle(std::optional<double>* slot, double value)
{
    // The first side that names a coordinate fixes it; every later side must agree within same().
    if (!*slot) {
        *slot = value;
        return true;
    }
    return same(**slot, value);
}

const SideTag* tagOf(const Shape& s, const QHash<int, SideTag>& tags)
{
    // Only a two-point line whose own material equals the material its comment names counts as a
    // side. This is why rectangleOf can read points.at(0) and at(1) without a check.
    if (s.kind != Polyline || s.points.size() != 2)
        return nullptr;
    const auto it = tags.constFind(s.id);
    if (it == tags.constEnd() || it->material != s.material)
        return nullptr;
    return &*it;
}

// The rectangle whose sides (from, to: bottom x1,y1 -> x2,y1, right x2,y1 -> x2,y2, top
// x2,y2 -> x1,y2, left x1,y2 -> x1,y1) the shapes are; false when they are not one or
// leave a corner open.
bool rectangleOf(const QList<Shape>& sides, const QHash<int, SideTag>& tags, Shape* rect)
{
    std::optional<double> x1, x2, y1, y2;
    for (const Shape& s : sides) {
        const QPointF a = s.points.at(0), b = s.points.at(1);
        bool ok = false;
        // Example: bottom (0,0)->(10,0) and right (10,0)->(10,5) settle x1 0, x2 10, y1 0, y2 5.
        // The right side's start must repeat the bottom's end, or settle fails.
        switch (tags.value(s.id).side) {
        case 0: ok = settle(&x1, a.x()) && settle(&x2, b.x()) && settle(&y1, a.y()) && settle(&y1, b.y()); break;
        case 1: ok = settle(&x2, a.x()) && settle(&x2, b.x()) && settle(&y1, a.y()) && settle(&y2, b.y()); break;
        case 2: ok = settle(&x2, a.x()) && settle(&x1, b.x()) && settle(&y2, a.y()) && settle(&y2, b.y()); break;
        default: ok = settle(&x1, a.x()) && settle(&x1, b.x()) && settle(&y2, a.y()) && settle(&y1, b.y()); break;
        }
        if (!ok)
            return false;
    }
    // A lone side settles only three coordinates (bottom gives x1, x2 and y1), so a run needs at
    // least two sides. Bottom and top alone are enough.
    if (!x1 || !x2 || !y1 || !y2)
        return false;
    // The first side's material becomes the rectangle's. A later side with another material is
    // marked own and keeps it; one that matches stores Metal.
    const Material material = tags.value(sides.first().id).material;
    *rect = Shape();
    rect->id = sides.first().id;
    rect->material = material;
    rect->x1 = *x1;
    rect->x2 = *x2;
    rect->y1 = *y1;
    rect->y2 = *y2;
    // Sides absent from the run stay not present, which is how a missing wall side comes back.
    for (Edge& e : rect->edges)
        e.present = false;
    for (const Shape& s : sides) {
        const SideTag tag = tags.value(s.id);
        Edge& e = rect->edges[tag.side];
        e.present = true;
        e.own = tag.material != material;
        e.material = e.own ? tag.material : Metal;
    }
    return true;
}

}  // namespace

QHash<int, SideTag> collectSideTags(const QString& text)
{
    // Matches a BLOCK line with its number, an optional doubled backslash after the semicolon, and
    // the comment after '!'. [^\S\n] takes blanks but not a line end, so a match stays on one
    // line.
    static const QRegularExpression blockLine(
        QStringLiteral("^[^\\S\\n]*BLOCK[^\\S\\n]+(\\d+)[^\\S\\n]*;[^\\S\\n]*(?:\\\\\\\\)?[^\\S\\n]*![^\\S\\n]*(.+?)[^\\S\\n]*$"),
        QRegularExpression::MultilineOption);
    // "label -- side, material", and "; rotates together with the object" in a sweep.
    static const QRegularExpression sideComment(
        QString::fromUtf8("^(.*\\S)\\s+(?:—|--)\\s+([^,;]+),\\s*([^;]+?)\\s*(?:;.*)?$"));
    QHash<int, SideTag> tags;
    auto it = blockLine.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString comment = m.captured(2);
        while (comment.endsWith(QLatin1Char('\\')))
            comment.chop(1);
        const QRegularExpressionMatch c = sideComment.match(comment.trimmed());
        if (!c.hasMatch())
            continue;
        const int side = sideOf(c.captured(2).trimmed());
        const std::optional<Material> material = materialOf(c.captured(3).trimmed());
        bool ok = false;
        // A block number too large for int fails toInt, and the tag is skipped.
        const int number = m.captured(1).toInt(&ok);
        if (side < 0 || !material || !ok)
            continue;
        // A repeated block number overwrites the earlier tag.
        tags.insert(number, SideTag{c.captured(1), side, *material});
    }
    return tags;
}

void joinRectangleSides(StepModel* step, const QHash<int, SideTag>& tags)
{
    if (tags.isEmpty())
        return;
    QList<Shape>& shapes = step->shapes;
    countShapes(ShapeStage::Joined, shapes.size());
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        const SideTag* first = tagOf(shapes.at(i), tags);
        if (!first)
            continue;
        // The writer puts the sides of one rectangle one after another, bottom to left.
        qsizetype end = i + 1;
        int last = first->side;
        while (end < shapes.size()) {
            const SideTag* next = tagOf(shapes.at(end), tags);
            // The run stops at the first shape that is not a tagged side, has another label, or
            // does not climb in side order. So bottom, top and left of one label form one run,
            // while a repeated bottom starts a new one.
            if (!next || next->label != first->label || next->side <= last)
                break;
            last = next->side;
            ++end;
        }
        Shape rect;
        // When the run does not form a rectangle its shapes stay, and the loop goes on from the
        // next shape, so a later part of the run may still join on its own.
        if (!rectangleOf(shapes.mid(i, end - i), tags, &rect))
            continue;
        shapes[i] = rect;
        // After the replacement, i+1 is the first shape past the run, so the joined sides are not
        // looked at again.
        shapes.remove(i + 1, end - i - 1);
    }
}

}  // namespace reader
}  // namespace quz
