/*
 * Reads this computer's total and available physical memory, from /proc/meminfo or from a source
 * set with setSource, and sets it against the memory a run of the project needs. The result
 * appears three ways: as a warning that checkOnThisMachine puts at the front of validate()'s
 * warnings, as a coloured verdict text from memoryVerdict, and as the ring chart that MemoryDonut
 * paints. memoryVerdict and MemoryDonut read no memory themselves: they work only from the Info or
 * Data their caller passes. ringSector and hatched draw the pieces of the ring.
 */
#include "memory_chart.h"

#include "project.h"
#include "ramestimate.h"
#include "validate.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace sysmem {

// Each line is collapsed to single spaces and split into words. A line counts only if its second
// word parses as a number, and only the MemTotal: and MemAvailable: keys are used, each in kB
// times 1024. For example, "MemTotal:   16384000 kB" gives a total of 16777216000 bytes.
Info parseMeminfo(const QByteArray& text)
{
    Info info;
    // -1 marks a key that has not been seen, so a text that lacks either key stays unknown.
    double total = -1, available = -1;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        bool ok = false;
        const double kb = parts[1].toDouble(&ok);
        if (!ok)
            continue;
        if (parts[0] == "MemTotal:")
            total = kb * 1024;
        else if (parts[0] == "MemAvailable:")
            available = kb * 1024;
    }
    // Without both keys, or with a zero total, the result keeps known = false and zero sizes.
    if (total <= 0 || available < 0)
        return info;
    info.known = true;
    info.total = total;
    // Clamped so that available never exceeds total, which is the rule Info states.
    info.available = std::min(total, available);
    return info;
}

namespace {

// The function-local static holds the substitute source for the whole run. It starts empty, so
// query reads the real file until setSource gives it a function.
std::function<Info()>& source()
{
    static std::function<Info()> given;
    return given;
}

}  // namespace

// Assigning an empty function makes source() test false again in query, and reading /proc/meminfo
// resumes.
void setSource(std::function<Info()> given) { source() = std::move(given); }

// A set source takes precedence over the file. If /proc/meminfo cannot be opened, a default Info
// with known = false is returned.
Info query()
{
    if (source())
        return source()();
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parseMeminfo(f.readAll());
}

}  // namespace sysmem

namespace {

// Colours of the chart: the system's share, the grid need, the pattern need, a shortage, the main
// text and the muted text.
const QColor kRam(0x5f, 0xb4, 0xff);
const QColor kGrid(0x34, 0xe3, 0xc4);
const QColor kPattern(0xb4, 0x8c, 0xff);
const QColor kMissing(0xff, 0x6b, 0x6b);
const QColor kText(0xe7, 0xee, 0xf7);
const QColor kMute(0x6c, 0x7d, 0x97);

// Paints the path in three layers: a wash of the colour at alpha 70 of 255, a diagonal hatch
// scaled by 2 so its lines sit wider apart, and a 1.2 px outline. It leaves the painter with that
// pen and no brush, so callers set their own pen afterwards.
void hatched(QPainter& p, const QPainterPath& path, const QColor& color)
{
    QColor soft = color;
    soft.setAlpha(70);
    p.fillPath(path, soft);
    QBrush hatch(color, Qt::BDiagPattern);
    hatch.setTransform(QTransform::fromScale(2, 2));
    p.fillPath(path, hatch);
    p.setPen(QPen(color, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

}  // namespace

// Angles are in degrees, counted counter-clockwise from three o'clock, and a negative span runs
// clockwise. The outer arc is drawn from start through span, a line joins it to the inner ellipse,
// the inner arc runs back by -span, and closeSubpath returns to the start. For example, start 90
// and span -90 give the quarter ring from twelve to three o'clock.
QPainterPath ringSector(const QRectF& rect, double thickness, double start, double span)
{
    QPainterPath path;
    path.arcMoveTo(rect, start);
    path.arcTo(rect, start, span);
    const QRectF inner = rect.adjusted(thickness, thickness, -thickness, -thickness);
    path.arcTo(inner, start + span, -span);
    path.closeSubpath();
    return path;
}

// Four cases are tested in order: memory unknown (grey), need above the free memory (red), need
// above 80% of the free memory (amber), and otherwise fits (grey). For example, with 10 GB free
// and a need of 9 GB, 9 > 8, so the verdict is "Tight". Only the free memory is compared here.
MemoryVerdict memoryVerdict(const sysmem::Info& s, double need)
{
    using quz::formatBytes;
    MemoryVerdict v{QString(), QStringLiteral("#6c7d97")};
    if (!s.known) {
        v.text = quz::tr("Узнать память этого компьютера не удалось. Расчёту нужно около %1.",
                    "Could not determine the memory of this computer. The run needs about %1.")
                     .arg(formatBytes(need));
    } else if (need > s.available) {
        v.text = quz::tr("На этом компьютере задание может не поместиться в оперативную память: расчёту нужно около "
                    "%1, а свободно %2 (всего %3). Сохранить файл можно — посчитать его стоит на машине, где "
                    "памяти больше, например на сервере.",
                    "The task may not fit into the RAM of this computer: the run needs about %1, while %2 is free "
                    "(%3 total). The file can be saved — it is better to run it on a machine with more memory, for "
                    "example on a server.")
                     .arg(formatBytes(need), formatBytes(s.available), formatBytes(s.total));
        v.color = QStringLiteral("#ff6b6b");
    } else if (need > 0.8 * s.available) {
        v.text = quz::tr("Впритык: расчёту нужно около %1 из %2 свободных. Закройте лишние программы перед прогоном.",
                    "Tight: the run needs about %1 of %2 free. Close unneeded programs before the run.")
                     .arg(formatBytes(need), formatBytes(s.available));
        v.color = QStringLiteral("#e3b341");
    } else {
        v.text = quz::tr("Поместится: расчёту нужно около %1, свободно %2.", "Fits: the run needs about %1, %2 is free.")
                     .arg(formatBytes(need), formatBytes(s.available));
    }
    // 2147483648 is 2^31 bytes. At or above it, the 64-bit note is appended in any of the four
    // cases.
    if (need >= 2147483648.0)
        v.text += quz::tr(" Больше 2 ГБ — только 64-разрядным ядром.", " More than 2 GB — only with a 64-bit kernel.");
    return v;
}

// Unlike memoryVerdict, this compares the need with the total memory, so it speaks only when the
// run would not fit even on an idle computer. The need is the grid plus pattern bytes, and the
// estimate receives the free memory as its second argument.
QString machineMemoryWarning(const quz::Project& project)
{
    const sysmem::Info s = sysmem::query();
    if (!s.known)
        return QString();
    const quz::RamEstimate e = quz::ramEstimate(project, s.available);
    const double need = e.gridBytes + e.patternBytes;
    // Written as a negated comparison, so a NaN need also produces no warning.
    if (!(need > s.total))
        return QString();
    // The second argument is the excess: a need of 20 GB on a 16 GB computer reports 4 GB more.
    return quz::tr("расчёту нужно около %1 оперативной памяти — на %2 больше, чем всего есть на этом компьютере (%3): "
                   "здесь задание не посчитать. Укрупните шаг сетки, уменьшите область или считайте на машине с такой "
                   "памятью",
                   "the run needs about %1 of RAM — %2 more than this computer has in total (%3): the task cannot "
                   "be computed here. Coarsen the grid step, shrink the domain or run it on a machine with that much "
                   "memory")
        .arg(quz::formatBytes(need), quz::formatBytes(need - s.total), quz::formatBytes(s.total));
}

// The memory warning is prepended so that it comes before validate's own warnings. *fitsHere is
// also true when the memory could not be read, because no warning is made then.
quz::Diagnostics checkOnThisMachine(const quz::Project& project, bool* fitsHere)
{
    quz::Diagnostics d = quz::validate(project);
    const QString memory = machineMemoryWarning(project);
    if (!memory.isEmpty())
        d.warnings.prepend(memory);
    if (fitsHere)
        *fitsHere = memory.isEmpty();
    return d;
}

MemoryDonut::MemoryDonut(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("memoryDonut"));
    // With a fixed vertical policy the widget keeps its sizeHint height of 176 px and stretches
    // only in width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Stores a copy and schedules a repaint; all drawing happens in paintEvent.
void MemoryDonut::setData(const Data& data)
{
    d = data;
    update();
}

// The tone count is shown only for more than one tone. For example, 3 tones in contour mode give
// "Pattern: 3 freq., border only".
QString MemoryDonut::patternLabel() const
{
    QStringList parts;
    if (d.tones > 1)
        parts << quz::tr("%1 част.", "%1 freq.").arg(d.tones);
    parts << (d.contourMode ? quz::tr("по краю", "border only") : quz::tr("вся область", "whole domain"));
    return quz::tr("ДН", "Pattern") + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

// The full circle stands for total memory when it is known. Starting at twelve o'clock and running
// clockwise, it shows the system's share as a solid arc, then the grid and pattern needs hatched,
// and a red outer arc for any shortage. A legend to the right lists each share with its byte size.
void MemoryDonut::paintEvent(QPaintEvent*)
{
    using quz::formatBytes;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double W = width(), H = height();
    // The ring diameter is the height less 12 px, capped at 164 px, and its thickness is 17% of
    // that. At the hinted height of 176, D = 164 and t is about 27.9 px.
    const double D = std::min(H - 12, 164.0);
    const double t = 0.17 * D;
    const QRectF R(8, (H - D) / 2, D, D);
    const double need = d.grid + d.pattern;
    // u is bytes per degree. Known memory maps the total onto 360°. Unknown memory maps the need
    // itself onto a full circle, with a need below 1 byte taken as 1 so that u is never zero. With
    // 16 GiB total, u is about 47.7 MB per degree.
    const double u = d.known ? d.total / 360 : (need < 1 ? 1.0 / 360 : need / 360);

    QColor ringBack = kRam;
    ringBack.setAlpha(45);
    // The outer circle runs clockwise and the inner one counter-clockwise as a second subpath, so
    // the fill covers only the band between them.
    QPainterPath full;
    full.arcMoveTo(R, 90);
    full.arcTo(R, 90, -360);
    const QRectF inner = R.adjusted(t, t, -t, -t);
    full.arcMoveTo(inner, -270);
    full.arcTo(inner, -270, 360);
    full.closeSubpath();
    p.fillPath(full, ringBack);

    double a = 0;
    if (d.known) {
        // Any positive system share is drawn at least 1.5° wide so it stays visible, and at most a
        // full turn. A zero or negative share leaves a at 0 and draws nothing.
        a = d.usedBySystem <= 0 ? 0 : std::clamp(d.usedBySystem / u, 1.5, 360.0);
        if (a > 0)
            p.fillPath(ringSector(R, t, 90, -a), kRam);
    }
    // g is where the run's share starts: right after the system's arc, counting clockwise from
    // twelve o'clock.
    const double g = 90 - a;
    const double room = d.known ? 360 - a : 360;
    // The grid arc is at least 1.5° wide but never wider than the room left, so it cannot overlap
    // the system's arc.
    const double l = (d.grid <= 0 || room <= 0) ? 0 : std::min(std::max(d.grid / u, 1.5), room);
    // over is never true when memory is unknown. When it is true, both run arcs turn red and the
    // shortage arc is drawn.
    const bool over = d.known && need + d.usedBySystem > d.total;
    if (l > 0)
        hatched(p, ringSector(R, t, g, -l), over ? kMissing : kGrid);
    // The pattern arc follows the grid arc. It is drawn only if room remains after the grid, and
    // it is likewise at least 1.5° and at most what is left.
    if (d.patternOn && d.pattern > 0 && room - l > 0) {
        const double pa = std::min(std::max(d.pattern / u, 1.5), room - l);
        hatched(p, ringSector(R, t, g - l, -pa), over ? kMissing : kPattern);
    }
    if (over) {
        // The shortage is converted to degrees, capped at a full turn, and drawn 5 px outside the
        // ring; drawArc takes sixteenths of a degree. For example, 16 GiB total, 4 GiB used by the
        // system and a 14 GiB need leave 2 GiB short, drawn as 45°.
        const double x = std::min((need + d.usedBySystem - d.total) / u, 360.0);
        QPen pen(kMissing, 3, Qt::SolidLine, Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawArc(R.adjusted(-5, -5, 5, 5), 90 * 16, int(-x * 16));
    }

    // The total (or "?" when unknown) is drawn in a bold font 1.35 times the widget's, with a
    // smaller caption lower down. Both are centred in boxes inside the ring's hole.
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 1.35);
    big.setWeight(QFont::Bold);
    p.setFont(big);
    p.setPen(kText);
    const double inside = D - 2 * t;
    p.drawText(QRectF(8 + t, R.top() + t, inside, 0.82 * inside), Qt::AlignCenter,
               d.known ? formatBytes(d.total) : QStringLiteral("?"));
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    p.setFont(small);
    p.setPen(kMute);
    p.drawText(QRectF(8 + t, R.top() + t + 0.3 * inside, inside, 0.7 * inside), Qt::AlignCenter,
               quz::tr("ОЗУ этого ПК", "RAM of this PC"));

    p.setFont(font());
    const QFontMetricsF fm(font());
    // The legend starts 22 px to the right of the ring. y is a text baseline that moves down 1.55
    // line heights per row.
    double y = (H - D) / 2 + 10;
    const double x0 = 8 + D + 22;
    // Draws a 14 px swatch, the value right-aligned to the widget's edge, and the label elided to
    // end 12 px before the value, though the label gets at least 20 px.
    auto row = [&](const QString& label, double value, const std::function<void(const QRectF&)>& swatch) {
        const QRectF sq(x0, y - fm.ascent() + 1, 14, 14);
        swatch(sq);
        const QString valueText = formatBytes(value);
        const double valueX = W - 8 - fm.horizontalAdvance(valueText);
        const double labelX = x0 + 24;
        p.setPen(kText);
        p.drawText(QPointF(labelX, y), fm.elidedText(label, Qt::ElideRight, std::max(20.0, valueX - 12 - labelX)));
        p.drawText(QPointF(valueX, y), valueText);
        y += 1.55 * fm.height();
    };
    // fill is copied into the returned drawer because flat's own parameter is gone once flat
    // returns.
    auto flat = [&](const QColor& fill) {
        return [&p, fill](const QRectF& sq) {
            p.fillRect(sq, fill);
            p.setPen(QPen(kRam, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(sq.adjusted(0.5, 0.5, -0.5, -0.5));
        };
    };
    auto rounded = [&](const QColor& color) {
        return [&p, color](const QRectF& sq) {
            QPainterPath path;
            path.addRoundedRect(sq, 2, 2);
            hatched(p, path, color);
        };
    };
    if (d.known)
        row(quz::tr("Занято системой", "Used by system"), d.usedBySystem, flat(kRam));
    row(quz::tr("Расчёт: сетка ядра", "Run: kernel grid"), d.grid, rounded(over ? kMissing : kGrid));
    if (d.patternOn)
        row(patternLabel(), d.pattern, rounded(over ? kMissing : kPattern));
    if (d.known) {
        // rest is what stays free after the system and the run. A negative rest becomes a "Not
        // enough" row that shows the shortage as a positive number: 16 − 4 − 14 shows 2 GiB.
        const double rest = d.total - d.usedBySystem - need;
        if (rest >= 0)
            row(quz::tr("Останется свободно", "Will remain free"), rest, flat(ringBack));
        else
            row(quz::tr("Не хватит", "Not enough"), -rest, flat(kMissing));
    }
}
