// Checks of one shape: geometry, plasma quantities, permittivity profile.
#include "checks_common.h"

#include "expression.h"
#include "geometry.h"
#include "emit.h"
#include "numberformat.h"
#include "waveform.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace quz::checks {

namespace {

// A rectangle written as one block of metal, dielectric, absorber or magnetic wall, placed on
// the grid as the kernels place it: the box's far side on its last grid line, the block clipped
// to the box (an absorber and a magnetic wall one or two steps inside it), each side on the
// grid line that half a step up and truncation give. In metres on the values as written, as
// the kernels compute.
struct RectPlacement {
    // Outside is a block that the clipping turns over, with the high index below the low one.
    // Narrow is an absorber or magnetic wall whose sides keep their order but fall fewer than two
    // steps apart. Metal and dielectric can only be refused as Outside.
    enum Refusal { None, Outside, Narrow };
    bool known = false;  // the shape is such a block and the grid is valid
    Refusal refusal = None;
    QString axis;    // "X" or "Y"
    QString kernel;  // the kernel's text
    int steps = 0;   // grid steps between the sides, for Narrow
};

// Places the rectangle on the grid one index at a time. Each clipped side becomes (coordinate -
// box minimum) / step plus an offset, truncated to int. A result with known false means one of
// three things: the shape is not such a block, the grid or size is invalid, or an index overflows
// int. checkGeometry then asks blockRefusal instead.
RectPlacement rectPlacement(const Project& p, const Shape& s)
{
    RectPlacement r;
    const bool written = s.isContour() ? s.hasUniformEdges() : plainDielectric(s) && !s.hasEpsProfile();
    // Moving shapes and shapes rotated by an active sweep are left unplaced here.
    if (s.kind != Rect || !written || moves(s) || (writer::sweepActive(p) && p.sweepShapes.contains(s.id)))
        return r;
    const KernelGrid g = kernelGrid(p);
    if (!(g.step > 0) || !(asWritten(s.x1) < asWritten(s.x2)) || !(asWritten(s.y1) < asWritten(s.y2)))
        return r;  // errors of their own
    const double step = g.step, xMin = g.xMin, xMax = g.xMax, yMin = g.yMin, yMax = g.yMax;
    // The 0.001 turns the millimetre values as written into metres, the unit the grid values are
    // compared in.
    const double bx0 = asWritten(s.x1) * 0.001, bx1 = asWritten(s.x2) * 0.001;
    const double by0 = asWritten(s.y1) * 0.001, by1 = asWritten(s.y2) * 0.001;
    bool big = false;
    // Example: step 0.001, xMin 0 and a side at 0.0034 with add 0.5 give 3.4 + 0.5 = 3.9,
    // truncated to 3. A value of 2^31 - 1 or more, or NaN, sets big, and every later result is 0.
    const auto index = [&](double c, double lo, double add) {
        const double v = (c - lo) / step + add;
        big = big || !(std::fabs(v) < 2147483647.0);
        return big ? 0 : int(v);
    };
    // The block number and the step as the kernel messages show them, the step with six
    // significant digits.
    const QString block = QString::number(s.id), delta = QString::number(step, 'g', 6);
    const auto refuse = [&](RectPlacement::Refusal why, const QString& axis, const QString& text, int steps = 0) {
        r.refusal = why, r.axis = axis, r.kernel = text, r.steps = steps;
    };
    if (s.material == Metal || s.material == Dielectric) {
        // Metal and dielectric are clipped to the box itself. For x from -0.001 to 0.005 in a box
        // starting at 0 with step 0.001, i0 = int(0.5) = 0 and i1 = int(5.5) = 5.
        const int i0 = index(std::max(xMin, bx0), xMin, 0.5), i1 = index(std::min(xMax, bx1), xMin, 0.5);
        const int j0 = index(std::max(yMin, by0), yMin, 0.5), j1 = index(std::min(yMax, by1), yMin, 0.5);
        if (big)
            return r;
        r.known = true;
        // Equal indices pass, so a metal or dielectric block that collapses to one grid line is
        // not refused here.
        if (i1 < i0)
            refuse(RectPlacement::Outside, QStringLiteral("X"), QStringLiteral("Xmax < Xmin for block %1").arg(block));
        else if (j1 < j0)
            refuse(RectPlacement::Outside, QStringLiteral("Y"), QStringLiteral("Ymax < Ymin for block %1").arg(block));
        return r;
    }
    const bool magnetic = s.material == MagneticWall;
    // A magnetic wall keeps one step from every side of the box and reaches a step above its top;
    // an absorber keeps one step from the low sides and two from the high ones.
    const double high = magnetic ? step : 2 * step;
    // Example for an absorber in a box from 0 to 0.1 with step 0.001 and a block from 0.098 to
    // 0.099: i0 = 98, and the high side clips to 0.098 and also gives 98. So dx = 0, and the block
    // is narrow with zero steps.
    const int i0 = index(std::max(xMin + step, bx0), xMin, 0.5), i1 = index(std::min(xMax - high, bx1), xMin, 0.5);
    // For a magnetic wall the low y side is offset by -0.5 instead of +0.5, and the high y side
    // gets one step added, so its y span ends a step higher than an absorber's would.
    const int j0 = index(std::max(yMin + step, by0), yMin, magnetic ? -0.5 : 0.5);
    const int j1 = index(std::min(yMax - high, by1 + (magnetic ? step : 0)), yMin, 0.5);
    if (big)
        return r;
    r.known = true;
    // At least two steps are needed between the sides: dx of 0 or 1 is narrow, and a negative dx
    // is outside.
    const int dx = i1 - i0, dy = j1 - j0;
    const auto narrow = [&](const QString& axis, int steps) {
        // The quoted kernel text depends on material and width. An absorber at zero steps quotes
        // the order test, otherwise its width test with 2*delta. A magnetic wall always quotes its
        // width test with delta.
        const QString text =
            !magnetic && steps == 0 ? QStringLiteral("%1max <= %1min for block %2").arg(axis, block)
            : magnetic ? QStringLiteral("%1max - %1min for block %2 must be >= delta(%3 m) for type MAGNETIC")
                             .arg(axis, block, delta)
                       : QStringLiteral("%1max - %1min for block %2 must be >= 2*delta(%3 m) for type ABSORBER")
                             .arg(axis, block, QString::number(2 * step, 'g', 6));
        refuse(RectPlacement::Narrow, axis, text, steps);
    };
    const auto outside = [&](const QString& axis) {
        refuse(RectPlacement::Outside, axis,
               QString::fromLatin1(magnetic ? "%1max < %1min for block %2" : "%1max <= %1min for block %2").arg(axis, block));
    };
    // The kernels test X before Y, and for a magnetic wall its order before its width.
    // A block the clipping turns over lies outside; one that keeps its order is too narrow.
    if (dx < 0)
        outside(QStringLiteral("X"));
    else if (dx < 2)
        narrow(QStringLiteral("X"), dx);
    else if (dy < 0)
        outside(QStringLiteral("Y"));
    else if (dy < 2)
        narrow(QStringLiteral("Y"), dy);
    return r;
}

// A wall drawn as a polygon or a line: the kernels walk it from node to node of its vertices, each
// on the node half a step up and truncated (in metres on the values as written), and stop every
// step of one whose vertices all fall on one node.
void checkOneNodeWall(const Project& p, const Shape& s, const QString& label, Diagnostics* d)
{
    // Only contour polygons and lines that neither move nor are rotated by an active sweep are
    // tested.
    if ((s.kind != Polygon && s.kind != Polyline) || !s.isContour() || moves(s) ||
        (writer::sweepActive(p) && p.sweepShapes.contains(s.id)))
        return;
    // Step and box minimum come straight from the project here, converted the same way as the
    // vertices.
    const double step = asWritten(p.delta) * 0.001;
    const double xMin = asWritten(p.box.xMin) * 0.001, yMin = asWritten(p.box.yMin) * 0.001;
    QList<QPointF> points;
    for (const QPointF& pt : writer::polygonPoints(s))
        points.append(QPointF(asWritten(pt.x()) * 0.001, asWritten(pt.y()) * 0.001));
    QPointF node;
    if (points.size() < 3 || !(step > 0) || !oneNode(points, xMin, yMin, step, &node))
        return;  // errors of their own, or the wall walks its nodes
    d->errors.append(tr("все вершины «%1», как их ставит сетка, легли в один узел (%2; %3 мм): ядро не проходит вдоль "
                        "неё ни одного узла, останавливает каждый шаг («nNumNode <= 0 for block %4») и ничего не "
                        "посчитает%5. Удлините её до соседнего узла или удалите",
                        "every vertex of '%1' falls on one node as the grid places them (%2; %3 mm): the kernel walks "
                        "no node along it, stops every step (\"nNumNode <= 0 for block %4\") and computes nothing%5. "
                        "Lengthen it to reach a neighbouring node or delete it")
                         .arg(label, formatCompact(node.x()), formatCompact(node.y()), QString::number(s.id),
                              stoppedSteps(p)));
}

// Runs the kind-specific checks first, then where the grid puts the block, then the one-node wall
// test and the moving-wall test. Every finding is appended to d, so one shape can collect several
// messages.
void checkGeometry(const Project& project, const Shape& s, const QList<writer::EmittedBlock>& blocks,
                   const QString& label, Diagnostics* d)
{
    const bool contour = s.isContour();
    if (s.kind == Polyline) {
        if (s.points.size() < 2)
            d->errors.append(tr("у линии «%1» меньше двух точек", "line '%1' has fewer than two points").arg(label));
        if (!contour)
            d->errors.append(tr("линия «%1» не может быть заливкой: сделайте её замкнутым контуром",
                                "line '%1' cannot be a fill: make it a closed polygon")
                                 .arg(label));
    } else if (s.kind == Polygon) {
        if (contour && s.points.size() < 3)
            d->errors.append(
                tr("у контура «%1» меньше трёх точек", "polygon '%1' has fewer than three points").arg(label));
        // A filled polygon needs four or more vertices, while a contour needs only three.
        if (!contour && s.points.size() <= 3)
            d->errors.append(tr("у заливного полигона «%1» должно быть больше трёх вершин — ядро иначе посчитает не то",
                                "filled polygon '%1' must have more than three vertices - otherwise the kernel will "
                                "compute something else")
                                 .arg(label));
        // Convexity is tested only once the vertex count has passed, so a filled polygon gets
        // either the count error or the convexity warning, never both.
        if (!contour && s.points.size() > 3 && !isConvex(s.points))
            d->warnings.append(tr("полигон «%1» невыпуклый: ядро выпуклость не проверяет, но заливка выйдет неверной — "
                                  "разбейте его на выпуклые части",
                                  "polygon '%1' is not convex: the kernel does not check convexity, but the fill will "
                                  "be wrong - split it into convex parts")
                                   .arg(label));
    } else if (s.kind == Circle) {
        // Written as a negated comparison, so a NaN radius fails as well.
        if (!(s.r1 < s.r2))
            d->errors.append(tr("у окружности «%1» внешний радиус не больше внутреннего",
                                "circle '%1': the outer radius is not greater than the inner one")
                                 .arg(label));
        if (!(s.a1 < s.a2))
            d->errors.append(tr("у сектора «%1» конечный угол не больше начального",
                                "sector '%1': the end angle is not greater than the start angle")
                                 .arg(label));
        // The kernels refuse a negative inner radius and sector angles outside 0...2 pi.
        if (asWritten(s.r1) < 0)
            d->errors.append(tr("у окружности «%1» внутренний радиус %2 мм отрицательный — ядро отвергнет блок",
                                "circle '%1': the inner radius %2 mm is negative - the kernel will reject the block")
                                 .arg(label, formatNumber(s.r1)));
        if (asWritten(s.a1) < 0 || asWritten(s.a2) > kMaxSectorAngle)
            d->errors.append(tr("у сектора «%1» углы %2...%3 рад выходят за пределы 0...2*pi — ядро отвергнет блок",
                                "sector '%1': the angles %2...%3 rad go beyond 0...2*pi - the kernel will reject "
                                "the block")
                                 .arg(label, formatCompact(s.a1), formatCompact(s.a2)));
    } else if (s.kind == Rect) {
        if (!(s.x1 < s.x2) || !(s.y1 < s.y2))
            d->errors.append(tr("у прямоугольника «%1» нулевой или отрицательный размер",
                                "rectangle '%1' has zero or negative size")
                                 .arg(label));
        // Removed sides are an error only for a contour rectangle.
        if (contour && !s.edges[0].present && !s.edges[1].present && !s.edges[2].present && !s.edges[3].present)
            d->errors.append(tr("у прямоугольника «%1» сняты все четыре стороны — рисовать нечего",
                                "rectangle '%1' has all four sides removed - nothing to draw")
                                 .arg(label));
    }

    double x0, x1, y0, y1;
    s.bounds(&x0, &x1, &y0, &y1);
    const Box& b = project.box;
    // A shape is outside when its bounding box lies wholly beyond the box on some side; touching
    // the box edge still counts as inside.
    const bool outside = x1 < b.xMin || x0 > b.xMax || y1 < b.yMin || y0 > b.yMax;
    const RectPlacement placed = rectPlacement(project, s);
    // blockRefusal is asked only when rectPlacement could not place the block, so each shape gets
    // its verdict from exactly one of the two.
    const BlockRefusal refused = placed.known ? BlockRefusal() : blockRefusal(project, s, blocks);
    // The chain gives at most one placement message per shape, in this order: outside, no node, a
    // side on one node, too narrow, then the two drawn-outside warnings. A block refused on the
    // grid is not warned about again for lying outside.
    if (placed.refusal == RectPlacement::Outside || refused.kind == BlockRefusal::Outside)
        d->errors.append(tr("«%1» по %2, как его ставит сетка, лежит вне счётной области: на таком блоке ядро "
                            "останавливает каждый шаг («%3») и ничего не посчитает%4. Перенесите его в область или "
                            "удалите",
                            "'%1' lies outside the computational domain along %2 as the grid places it: on such a block "
                            "the kernel stops every step (\"%3\") and computes nothing%4. Move it into the domain or "
                            "delete it")
                             .arg(label, placed.known ? placed.axis : refused.axis,
                                  placed.known ? placed.kernel : refused.kernel, stoppedSteps(project)));
    else if (refused.kind == BlockRefusal::NoNode)
        d->errors.append(tr("«%1», как его ставит сетка, не захватывает ни одной точки сетки, которую ядро для него "
                            "проверяет (через шаг сетки от угла описанного прямоугольника в пределах области): ядро "
                            "останавливает каждый шаг («%2») и ничего не посчитает%3. Увеличьте или сдвиньте фигуру, "
                            "чтобы она захватила узел, или удалите её",
                            "'%1' takes in none of the grid points the kernel tests for it as the grid places it (a "
                            "grid step apart from the corner of its bounding box within the domain): the kernel stops "
                            "every step (\"%2\") and computes nothing%3. Enlarge or move it to take in a node, or "
                            "delete it")
                             .arg(label, refused.kernel, stoppedSteps(project)));
    else if (refused.kind == BlockRefusal::SideOnOneNode)
        d->errors.append(tr("сторона «%2» у «%1», как её ставит сетка, легла в один узел (%3; %4 мм): стороны "
                            "прямоугольника разные, поэтому каждая записана отдельной линией, и вдоль этой ядро не "
                            "проходит ни одного узла, останавливает каждый шаг («%5») и ничего не посчитает%6. "
                            "Сделайте прямоугольник вдоль этой стороны не короче шага сетки или снимите сторону",
                            "the %2 side of '%1' falls on one node as the grid places it (%3; %4 mm): the rectangle's "
                            "sides differ, so each is written as a line of its own, and along this one the kernel "
                            "walks no node, stops every step (\"%5\") and computes nothing%6. Make the rectangle at "
                            "least a grid step long along that side, or remove the side")
                             .arg(label, writer::edgeName(refused.side), formatCompact(refused.node.x()),
                                  formatCompact(refused.node.y()), refused.kernel, stoppedSteps(project)));
    else if (placed.refusal == RectPlacement::Narrow) {
        // Used as the English text of both Russian variants below, because only the Russian
        // wording changes with the kind.
        const char* const english =
            "%1 '%2' is too narrow along %3 as the grid places it: its sides fall %4 apart, and the kernel needs at "
            "least two (\"%5\", meaning at least two grid steps between the sides). On such a block the kernel stops "
            "every step and computes nothing%6. Widen it along %3 or take a smaller grid step";
        // The Russian words agree with the kind: the wall is feminine, the absorber masculine.
        const bool wall = s.material == MagneticWall;
        const QString text =
            wall ? tr("%1 «%2» по %3, как её ставит сетка, слишком узка: её стороны легли в %4 друг от друга, а ядру "
                      "нужно не меньше двух («%5», то есть не меньше двух шагов сетки между сторонами). На таком блоке "
                      "ядро останавливает каждый шаг и ничего не посчитает%6. Расширьте её по %3 или уменьшите шаг "
                      "сетки",
                      english)
                 : tr("%1 «%2» по %3, как его ставит сетка, слишком узок: его стороны легли в %4 друг от друга, а "
                      "ядру нужно не меньше двух («%5», то есть не меньше двух шагов сетки между сторонами). На "
                      "таком блоке ядро останавливает каждый шаг и ничего не посчитает%6. Расширьте его по %3 "
                      "или уменьшите шаг сетки",
                      english);
        // The arguments are the kind phrase, the label, the axis, the step count in the right
        // plural form, the quoted kernel test and the stopped-steps note.
        d->errors.append(text.arg(wall ? tr("магнитная стенка", "the magnetic wall") : tr("поглотитель", "the absorber"),
                                  label, placed.axis,
                                  plural(placed.steps, tr("шаг сетки", "grid step"), tr("шага сетки", "grid steps"),
                                         tr("шагов сетки", "grid steps")),
                                  placed.kernel, stoppedSteps(project)));
    } else if (outside && (placed.known || refused.known))
        d->warnings.append(tr("«%1» нарисован вне счётной области, но ядро стянет его на крайние узлы сетки и посчитает "
                              "там. Перенесите его в область или удалите",
                              "'%1' is drawn outside the computational domain, but the kernel pulls it onto the edge "
                              "nodes of the grid and computes it there. Move it into the domain or delete it")
                               .arg(label));
    else if (outside)
        d->warnings.append(tr("«%1» целиком вне счётной области — в расчёт не попадёт",
                              "'%1' lies entirely outside the computational domain - it will not enter the computation")
                               .arg(label));

    // Runs after the placement messages and regardless of them, so a wall can get both kinds.
    checkOneNodeWall(project, s, label, d);

    // A moving block of metal, magnetic wall or absorber is refused by the kernels.
    if (contour && moves(s))
        d->errors.append(tr("«%1» — движущаяся стенка: ядра двигают только диэлектрик, а движущийся металл, магнитную "
                            "стенку или поглотитель отвергают. Обнулите скорость блока",
                            "'%1' is a moving wall: the kernels move only dielectrics and reject a moving metal, "
                            "magnetic wall or absorber. Set the velocity of the block to zero")
                             .arg(label));
}

void checkPlasmaFileName(const QString& file, const QString& quantity, const QString& label, Diagnostics* d)
{
    // The dot test and the character test below are separate, so one name can give both errors.
    if (file.contains(QLatin1Char('.')))
        d->errors.append(tr("«%1»: имя файла %2 «%3» не должно содержать точку — расширение .eps ядро дописывает само",
                            "'%1': the %2 file name '%3' must not contain a dot - the kernel appends the .eps "
                            "extension itself")
                             .arg(label, quantity, file));
    // Blanks and ';' are refused, as is any character above 127.
    static const QString kBlanks = QStringLiteral("\t\n\v\f\r ;");
    for (QChar c : file) {
        if (c.unicode() > 127 || kBlanks.contains(c)) {
            d->errors.append(tr("«%1»: имя файла %2 «%3» должно быть латиницей без пробелов: оно уходит в ядро как имя "
                                "файла на диске",
                                "'%1': the %2 file name '%3' must be in Latin letters without spaces: it goes to the "
                                "kernel as a file name on disk")
                                 .arg(label, quantity, file));
            // Only one error per name, however many of its characters are wrong.
            break;
        }
    }
}

void checkPlasma(const Project& project, const Shape& s, const QString& label, Diagnostics* d)
{
    if (!plasmaOn(s))
        return;
    const Plasma& p = s.plasma;
    // With the H kernel chosen, this one error replaces every other plasma check of the shape.
    if (project.kernel != X) {
        d->errors.append(tr("плазма («%1») считается только X-модой (ядро lamvex_x), а выбрано ядро H",
                            "plasma ('%1') is computed only by the X-mode (kernel lamvex_x), but kernel H is selected")
                             .arg(label));
        return;
    }
    if (moves(s))
        d->errors.append(tr("движущийся блок «%1» не может быть плазменным — тегов RECT_MOVE_N, _B, _Y в языке нет",
                            "moving block '%1' cannot be a plasma one - the language has no RECT_MOVE_N, _B, _Y tags")
                             .arg(label));

    // Each file name is checked only when its quantity is on and the name is not blank after
    // trimming.
    const struct {
        bool on;
        QString file;
        const char* ru;
        const char* en;
    } files[] = {{p.nOn, p.nFile.trimmed(), "концентрации N", "density N"},
                 {p.bOn, p.bFile.trimmed(), "подмагничивания B", "magnetization B"},
                 {p.yOn, p.yFile.trimmed(), "параметра Y", "parameter Y"}};
    for (const auto& f : files)
        if (f.on && !f.file.isEmpty())
            checkPlasmaFileName(f.file, tr(f.ru, f.en), label, d);

    if (p.hasFile() && s.kind != Rect)
        d->warnings.append(tr("«%1»: величина из файла читается прямоугольником — файл хранит регулярную решётку, и ляжет "
                              "она на габарит фигуры, а не на её форму",
                              "'%1': a quantity from a file is read as a rectangle - the file stores a regular grid, "
                              "and it will be laid over the bounding box of the shape, not over its outline")
                               .arg(label));
    // Only a numeric sigma is judged; a sigma given as a formula is not evaluated here.
    if (p.sigmaOn && s.sigmaText.trimmed().isEmpty() && p.sigma < 0)
        d->warnings.append(tr("«%1»: проводимость sigma = %2 См/м — отрицательные потери не гасят поле, а раскачивают его",
                              "'%1': conductivity sigma = %2 S/m - negative losses do not damp the field but pump it "
                              "up")
                               .arg(label, formatCompact(p.sigma)));
    // Warns when N is zero, negative or NaN, but only when N is a plain number with no formula and
    // no file.
    if (p.nOn && s.nText.trimmed().isEmpty() && p.nFile.trimmed().isEmpty() && !(p.n > 0))
        d->warnings.append(tr("«%1»: концентрация N = %2 — плазмы не будет, плазменная ветка ядра включается только при "
                              "N != 0",
                              "'%1': density N = %2 - there will be no plasma, the plasma branch of the kernel is "
                              "switched on only when N != 0")
                               .arg(label, formatCompact(p.n)));
    // Magnetization on a shape without its own density needs some other shape with a density whose
    // bounding box meets this one; edges that touch count. Overlap is judged by bounding boxes
    // alone, and the first match ends the search.
    if (p.bOn && !hasConcentration(s)) {
        double ax0, ax1, ay0, ay1;
        s.bounds(&ax0, &ax1, &ay0, &ay1);
        bool overlapped = false;
        for (const Shape& o : project.shapes) {
            if (o.id == s.id || !hasConcentration(o))
                continue;
            double bx0, bx1, by0, by1;
            o.bounds(&bx0, &bx1, &by0, &by1);
            if (ax0 <= bx1 && bx0 <= ax1 && ay0 <= by1 && by0 <= ay1) {
                overlapped = true;
                break;
            }
        }
        if (!overlapped)
            d->warnings.append(tr("«%1»: подмагничивание не подействует — нет перекрывающей области с N != 0, и ядро молча "
                                  "его отбросит. Задайте концентрацию этой же фигуре",
                                  "'%1': the magnetization will have no effect - there is no overlapping region with "
                                  "N != 0, and the kernel will silently discard it. Give this same shape a density")
                                   .arg(label));
    }
}

// A profile read from a file gets only checks on its name. A formula profile is checked for its
// save name, its parse, its names and its values at sample points, and a saved rectangle profile
// also for its size.
void checkEpsProfile(const Project& project, const Shape& s, const QString& label, Diagnostics* d)
{
    const EpsProfile& prof = s.epsProfile;
    if (!prof.on)
        return;
    if (prof.fromFile) {
        const QString file = prof.file.trimmed();
        if (file.isEmpty())
            d->errors.append(tr("у «%1» профиль eps читается из файла, но имя файла не задано",
                                "the eps profile of '%1' is read from a file, but the file name is not set")
                                 .arg(label));
        else if (file.contains(QLatin1Char('.')))
            d->errors.append(tr("имя файла профиля «%1» не должно содержать точку: расширение .eps ядро дописывает само",
                                "the profile file name '%1' must not contain a dot: the kernel appends the .eps "
                                "extension itself")
                                 .arg(file));
        // None of the checks below apply to a profile read from a file.
        return;
    }
    const QString formula = prof.formula.trimmed();
    if (formula.isEmpty()) {
        d->errors.append(tr("у «%1» включён профиль eps, но формула пуста",
                            "the eps profile of '%1' is enabled, but the formula is empty")
                             .arg(label));
        return;
    }
    if (prof.savesFile() && s.kind != Rect)
        d->warnings.append(tr("профиль eps у «%1» будет посчитан, но в файл не запишется: сохранять умеет только "
                              "прямоугольник (в ядре это делает один RECT_STAT). Сама формула работает — файл нужен лишь "
                              "чтобы посмотреть профиль глазами",
                              "the eps profile of '%1' will be computed but not written to a file: only a rectangle can "
                              "save it (in the kernel this is done by RECT_STAT alone). The formula itself works - the "
                              "file is needed only to look at the profile")
                               .arg(label));
    if (moves(s))
        d->errors.append(tr("у движущейся фигуры «%1» профиль eps не считается: файл пишется один раз при инициализации "
                            "шага и за блоком не поедет",
                            "the eps profile of moving shape '%1' is not computed: the file is written once at the "
                            "step initialization and will not follow the block")
                             .arg(label));
    if (plasmaOn(s))
        d->errors.append(tr("«%1»: профиль eps и плазма в одной фигуре не уживаются — разнесите их по двум фигурам, ядро "
                            "всё равно складывает их в одном узле",
                            "'%1': an eps profile and plasma cannot coexist in one shape - split them into two shapes, "
                            "the kernel adds them up in one node anyway")
                             .arg(label));
    // This name is the one the profile is saved under, as epsProfileFile gives it, not prof.file.
    const QString file = epsProfileFile(s);
    if (file.contains(QLatin1Char('.')))
        d->errors.append(tr("имя файла профиля «%1» содержит точку: ядро примет её за расширение. Напишите имя без точки",
                            "the profile file name '%1' contains a dot: the kernel will take it for an extension. "
                            "Write the name without a dot")
                             .arg(file));
    bool nonLatin = false;
    for (QChar c : file)
        nonLatin = nonLatin || c.unicode() > 127;
    // A non-Latin name gives only this error. Only an all-ASCII name in which unsafeNameChar finds
    // a character goes on to checkFileNamePart.
    if (nonLatin)
        d->errors.append(tr("имя файла профиля «%1» должно быть латиницей: путь уходит в ядро как имя файла на диске",
                            "the profile file name '%1' must be in Latin letters: the path goes to the kernel as a file "
                            "name on disk")
                             .arg(file));
    else if (!unsafeNameChar(file).isNull())
        checkFileNamePart(file, tr("имя файла профиля eps у «%1»", "the eps profile file name of '%1'").arg(label), d);

    // The formula is compiled with angles in radians. The names epsVariables defines are the only
    // names a formula may use.
    const ExprProgram program = ExprProgram::compile(formula, Radian);
    if (!program.valid) {
        d->errors.append(tr("формулу eps у «%1» не удалось разобрать: «%2». Ядро отвергнет такое выражение при загрузке "
                            "файла",
                            "the eps formula of '%1' could not be parsed: '%2'. The kernel will reject such an "
                            "expression when loading the file")
                             .arg(label, formula));
    } else {
        const QStringList unknown = program.unknown(epsVariables(0, 0, Radian));
        if (!unknown.isEmpty()) {
            d->errors.append(tr("в формуле eps у «%1» непонятные имена: %2. Доступны только x, y (мм от центра фигуры), r "
                                "и f (полярный угол), числа и функции exp, sqrt, sin, cos, abs, log",
                                "the eps formula of '%1' has unknown names: %2. Only x, y (mm from the shape centre), r "
                                "and f (polar angle), numbers and the functions exp, sqrt, sin, cos, abs, log are "
                                "available")
                                 .arg(label, unknown.join(QStringLiteral(", "))));
        } else {
            const QList<QPointF> points = epsSamplePoints(s);
            int bad = 0;
            // A point is bad when evalEps returns false for it; the warning reports the bad count
            // out of all sampled points.
            for (const QPointF& pt : points)
                if (!program.evalEps(pt.x(), pt.y()))
                    ++bad;
            if (bad > 0)
                d->warnings.append(tr("формула eps у «%1» не даёт числа в %2 из %3 проверенных точек области (деление на "
                                      "ноль, корень из отрицательного, NaN). Проверьте формулу: в этих узлах среда выйдет "
                                      "неопределённой",
                                      "the eps formula of '%1' gives no number at %2 of %3 checked points of the region "
                                      "(division by zero, root of a negative number, NaN). Check the formula: in these "
                                      "nodes the medium will be undefined")
                                       .arg(label, QString::number(bad), QString::number(points.size())));
        }
    }

    // The size is estimated only for a rectangle that saves its profile, and only with a positive
    // grid step.
    if (project.delta > 0 && prof.savesFile() && s.kind == Rect) {
        double x0, x1, y0, y1;
        s.bounds(&x0, &x1, &y0, &y1);
        // Nodes per side are span / delta + 1. Example: 100 by 100 at delta 0.05 gives 2001 * 2001
        // = 4,004,001 nodes, above the 4,000,000 limit. The message shows 4.0 million and
        // 4,004,001 * 8 / 1048576 = 30.5, printed as 31 MB.
        const double nodes = ((x1 - x0) / project.delta + 1) * ((y1 - y0) / project.delta + 1);
        if (nodes > 4000000)
            d->warnings.append(tr("профиль eps у «%1» — это примерно %2 млн узлов (%3 МБ на диске). Считается он один раз, "
                                  "но файл выйдет большим",
                                  "the eps profile of '%1' is about %2 million nodes (%3 MB on disk). It is computed "
                                  "once, but the file will be large")
                                   .arg(label, QString::number(nodes / 1000000, 'f', 1),
                                        QString::number(nodes * 8 / 1048576, 'f', 0)));
    }
}

// The fewest characters a formula can take in the task file: the writer spells
// exponent literals out as plain decimals, which never gives fewer than three.
int writtenLengthAtLeast(const QString& formula)
{
    // An exponent literal: optional digits, an optional point, digits, then e and an exponent that
    // may carry a sign.
    static const QRegularExpression literal(QStringLiteral("[0-9]*\\.?[0-9]+[eE][+-]?[0-9]+"));
    int length = int(formula.size());
    for (auto it = literal.globalMatch(formula); it.hasNext();)
        length -= int(it.next().capturedLength()) - 3;
    return length;
}

// A kernel refuses a block body of more than 19999 characters (polygons excepted).
void checkBlockLength(const Shape& s, const QString& label, Diagnostics* d)
{
    constexpr int kMaxBody = 19999;
    // Indent, the shortest keyword with its blank, four numbers of at least three
    // characters with their separators, the closing ";" and the line end.
    constexpr int kFrame = 2 + 10 + 4 * 5 + 2;
    const bool polygonKind = s.kind == Polygon || s.kind == Polyline;
    const Plasma& p = s.plasma;
    // Polygons and lines can have only their B formula weighed. A formula read from a file or a
    // profile read from a file adds nothing.
    const struct {
        bool written;
        QString text;
        const char* ru;
        const char* en;
    } formulas[] = {
        {!polygonKind && s.hasEpsProfile() && !s.epsProfile.fromFile, s.epsProfile.formula.trimmed(), "eps", "eps"},
        {!polygonKind && p.nOn && p.nFile.trimmed().isEmpty(), s.nText.trimmed(), "концентрации N", "density N"},
        {p.bOn && p.bFile.trimmed().isEmpty(), s.bText.trimmed(), "подмагничивания B", "magnetization B"},
        {!polygonKind && p.yOn && p.yFile.trimmed().isEmpty(), s.yText.trimmed(), "параметра Y", "parameter Y"},
        {!polygonKind && p.sigmaOn, s.sigmaText.trimmed(), "проводимости sigma", "conductivity sigma"},
    };
    // &f == formulas picks out the eps entry. With an eps profile on, only its formula is weighed
    // and the other formulas are skipped.
    for (const auto& f : formulas)
        if (f.written && (&f == formulas || !s.hasEpsProfile()) && writtenLengthAtLeast(f.text) + kFrame > kMaxBody)
            d->errors.append(tr("«%1»: формула %2 слишком длинная для ядра — её блок превысит %3 символов. Сократите "
                                "формулу",
                                "'%1': the %2 formula is too long for the kernel - its block would exceed %3 "
                                "characters. Shorten the formula")
                                 .arg(label, tr(f.ru, f.en), QString::number(kMaxBody)));
}

}  // namespace

// Runs geometry, plasma, eps profile and block-length checks in that fixed order, so their
// messages appear in that order. Each check only appends, and none of them stops the others.
void checkShape(const Project& project, const Shape& shape, const QList<writer::EmittedBlock>& blocks,
                Diagnostics* diagnostics)
{
    const QString label = shapeLabel(shape);
    checkGeometry(project, shape, blocks, label, diagnostics);
    checkPlasma(project, shape, label, diagnostics);
    checkEpsProfile(project, shape, label, diagnostics);
    checkBlockLength(shape, label, diagnostics);
}

}  // namespace quz::checks
