/*
 * Turns the text of a task file into raw steps. parseSteps walks the lines and opens a step at
 * each #STEP. It passes the #PARM, #TOPOLOGY, #LINK_LIST and #OUTPUT sections to parseParm,
 * parseBlock, parseLink and parseOutput, which scale values by the units read so far and report
 * problems through Ctx::warn with 1-based line numbers. Parameters carry over from one step to the
 * next, and a topology or link section with the same text that read without warnings is reused
 * rather than parsed again. Two separate regex scans pull variant titles and block labels out of
 * comment lines.
 */
#include "step_parser.h"

#include "reader_preprocess.h"

#include <QRegularExpression>

#include <atomic>
#include <cmath>

namespace quz {
namespace reader {

namespace {

// Only ASCII letters, digits and underscore count. A key followed by a space, a semicolon or a
// Cyrillic letter therefore still ends as a whole word in matchKey.
bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

// One primitive keyword: its shape kind code, the suffix copied onto the block, and whether the
// shape moves. parseBlock reads kind 2 differently from all the others.
struct Prim {
    const char* keyword;
    int kind;
    const char* suffix;
    bool moving;
};

// Searched in this order: the suffixed keywords before their bare stems.
const Prim kPrims[] = {
    {"RECT_STAT_N", 0, "_N", false},    {"RECT_STAT_B", 0, "_B", false},    {"RECT_STAT_Y", 0, "_Y", false},
    {"RECT_STAT_S", 0, "_S", false},    {"RECT_STAT", 0, "", false},        {"RECT_MOVE", 0, "", true},
    {"CIRCLE_STAT_N", 1, "_N", false},  {"CIRCLE_STAT_B", 1, "_B", false},  {"CIRCLE_STAT_Y", 1, "_Y", false},
    {"CIRCLE_STAT_S", 1, "_S", false},  {"CIRCLE_STAT", 1, "", false},      {"CIRCLE_MOVE", 1, "", true},
    {"POLYGON_STAT_N", 2, "_N", false}, {"POLYGON_STAT_B", 2, "_B", false}, {"POLYGON_STAT_Y", 2, "_Y", false},
    {"POLYGON_STAT_S", 2, "_S", false}, {"POLYGON_STAT", 2, "", false},     {"POLYGON_MOVE", 2, "", true},
    {"INPUT_X", 3, "", false},          {"INPUT_Y", 4, "", false},          {"FILE_N", 5, "_N", false},
    {"FILE_B", 5, "_B", false},         {"FILE_Y", 5, "_Y", false},         {"FILE", 5, "", false},
};

// A plain prefix test with no word boundary, used only for the '#' section lines; matchKey is the
// bounded form used for keys.
bool startsWith(const QString& line, const char* key)
{
    return line.startsWith(QLatin1String(key));
}

// Picks the translation for the pair and substitutes text for %1.
QString quoted(const char* ru, const char* en, const QString& text)
{
    return tr(ru, en).arg(text);
}

// One unit line: sets the factor and reports a unit name that no kernel knows.
void applyUnit(const Ctx& ctx, int line, const QString& key, const QString& name, RawParams* p)
{
    // Every branch sets a factor even for an unknown name, so parsing goes on in the assumed unit,
    // and the warning names that unit.
    bool known = true;
    QString assumed;
    if (key == QLatin1String("ANGLE_UNIT")) {
        // Any name other than "gradus", including an unknown one, gives radians.
        p->angleUnit = name == QLatin1String("gradus") ? Degree : Radian;
        known = name == QLatin1String("gradus") || name == QLatin1String("radian");
        assumed = QStringLiteral("radian");
    } else if (key == QLatin1String("LONG_UNIT")) {
        if (name == QLatin1String("cm")) {
            // Length factors convert into millimetres: 3 cm becomes 30 and 2 m becomes 2000.
            p->lengthFactor = 10;
            p->lengthUnit = Cm;
        } else if (name == QLatin1String("m")) {
            p->lengthFactor = 1000;
            p->lengthUnit = M;
        } else {
            p->lengthFactor = 1;
            p->lengthUnit = Mm;
            known = name == QLatin1String("mm");
        }
        assumed = QStringLiteral("mm");
    } else if (key == QLatin1String("TIME_UNIT")) {
        // Time factors convert into nanoseconds, e.g. 2 ms becomes 2e6 ns and 500 ps becomes 0.5
        // ns. An unknown name keeps factor 1.
        static const QHash<QString, double> factors{{QStringLiteral("s"), 1e9},   {QStringLiteral("ms"), 1e6},
                                                    {QStringLiteral("mks"), 1000}, {QStringLiteral("ps"), 0.001},
                                                    {QStringLiteral("ns"), 1}};
        known = factors.contains(name);
        p->timeFactor = factors.value(name, 1);
        // Set even for an unknown name, so it records that a TIME_UNIT line was present, not that
        // it was understood.
        p->timeUnitGiven = true;
        assumed = QStringLiteral("ns");
    } else {
        // parseParm only passes the four unit keys, so this branch is FREQ_UNIT. Factors convert
        // into GHz: 500 MHz becomes 0.5.
        static const QHash<QString, double> factors{{QStringLiteral("Hz"), 1e-9},
                                                    {QStringLiteral("kHz"), 1e-6},
                                                    {QStringLiteral("MHz"), 0.001},
                                                    {QStringLiteral("GHz"), 1}};
        known = factors.contains(name);
        p->freqFactor = factors.value(name, 1);
        assumed = QStringLiteral("GHz");
    }
    if (!known)
        ctx.warn(line, tr("%1: неизвестная единица «%2» — принято %3", "%1: unknown unit '%2' - %3 assumed")
                           .arg(key, name, assumed));
}

}  // namespace

void Ctx::warn(int line, const QString& message) const
{
    // With no warnings list, the message is dropped; otherwise it is prefixed with the line
    // number.
    if (warnings)
        warnings->append(tr("строка %1: %2", "line %1: %2").arg(line).arg(message));
}

// Converts the expression in the given angle unit. A blank text, a failed evaluation and a
// non-finite result all return fallback and warn, so a missing parameter is reported too; valid,
// when given, says which way it went.
double evalOr(const Ctx& ctx, int line, const QString& what, const QString& expr, AngleUnit unit, double fallback,
              bool* valid)
{
    std::optional<double> value;
    if (!expr.trimmed().isEmpty())
        value = evalExpression(expr, unit);
    const bool ok = value.has_value() && std::isfinite(*value);
    if (valid)
        *valid = ok;
    if (ok)
        return *value;
    ctx.warn(line, tr("не удалось вычислить %1: «%2» — взято %3", "could not evaluate %1: '%2' - %3 taken")
                       .arg(what, expr.trimmed(), QString::number(fallback, 'g', 6)));
    return fallback;
}

bool matchKey(const QString& line, QLatin1String key, QString* rest)
{
    // The key must be a whole word. "TIME" matches "TIME 0; 10" and a bare "TIME", but not
    // "TIME_UNIT", because '_' is a word character.
    if (!line.startsWith(key))
        return false;
    if (line.size() > key.size() && isWordChar(line.at(key.size())))
        return false;
    // rest is everything after the key, untrimmed, including a leading space.
    if (rest)
        *rest = line.mid(key.size());
    return true;
}

// Splits on ';', trims each part and drops only trailing empty parts. " 1; ; 2; " gives "1", "",
// "2", so positions stay stable for value(n).
QStringList splitParams(const QString& text)
{
    QStringList parts = text.split(QLatin1Char(';'));
    for (QString& p : parts)
        p = p.trimmed();
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

// Two passes. The first marks unit lines and flags any length, time or frequency unit that comes
// after a value of its own quantity. The second applies the lines, either all units first or in
// file order, as ctx.unitsFirst says.
void parseParm(const Ctx& ctx, const QStringList& lines, int firstLine, RawParams* params)
{
    const QLatin1String unitKeys[] = {QLatin1String("ANGLE_UNIT"), QLatin1String("LONG_UNIT"),
                                      QLatin1String("TIME_UNIT"), QLatin1String("FREQ_UNIT")};
    QList<int> unitIdx, valueIdx;
    bool lengthSeen = false, timeSeen = false, freqSeen = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString t = lines.at(i).trimmed();
        bool isUnit = false;
        for (QLatin1String k : unitKeys)
            isUnit = isUnit || matchKey(t, k, nullptr);
        // The seen flags are updated only after this test, so a line is never compared with
        // itself. ANGLE_UNIT is never flagged as below.
        const bool below = (matchKey(t, QLatin1String("LONG_UNIT"), nullptr) && lengthSeen)
                           || (matchKey(t, QLatin1String("TIME_UNIT"), nullptr) && timeSeen)
                           || (matchKey(t, QLatin1String("FREQ_UNIT"), nullptr) && freqSeen);
        // The line is always recorded in unitLines when that list is given, but the warning
        // appears only when units are not moved first.
        if (below) {
            if (ctx.unitLines)
                ctx.unitLines->append(firstLine + i);
            if (!ctx.unitsFirst)
                ctx.warn(firstLine + i,
                         quoted("единица «%1» стоит ниже своей величины. Величина выше прочитана в прежней единице; "
                                "ядра с 29.10.2026 такое задание отвергают. При сохранении единицы встанут первыми",
                                "unit '%1' is written below its value. The value above was read in the previous "
                                "unit; kernels since 29.10.2026 reject such a task. On saving the units will go first",
                                t));
        }
        for (const char* k : {"X_MIN", "X_MAX", "Y_MIN", "Y_MAX", "DELTA", "HEIGHT"})
            lengthSeen = lengthSeen || matchKey(t, QLatin1String(k), nullptr);
        // DELTA_T_MECHANICAL counts as a time value, though its line is ignored in the second
        // pass.
        timeSeen = timeSeen || matchKey(t, QLatin1String("TIME"), nullptr)
                   || matchKey(t, QLatin1String("DELTA_T_MECHANICAL"), nullptr);
        freqSeen = freqSeen || matchKey(t, QLatin1String("FREQ"), nullptr);
        (isUnit ? unitIdx : valueIdx).append(i);
    }
    QList<int> order;
    // With unitsFirst, every unit line runs before any value, so each value is read in the units
    // last set in the section. Otherwise each value uses the unit in force above it.
    if (ctx.unitsFirst) {
        order = unitIdx + valueIdx;
    } else {
        for (int i = 0; i < lines.size(); ++i)
            order.append(i);
    }

    RawParams& p = *params;
    for (int i : order) {
        const QString t = lines.at(i).trimmed();
        if (t.isEmpty())
            continue;
        const int line = firstLine + i;
        QString rest;
        // The first parameter of the current line, or an empty string when there is none; that
        // empty string then makes evalOr warn and use its fallback.
        auto first = [&rest] { return splitParams(rest).value(0); };
        bool unit = false;
        for (QLatin1String k : unitKeys)
            if (matchKey(t, k, &rest)) {
                applyUnit(ctx, line, k, first(), &p);
                unit = true;
                break;
            }
        if (unit)
            continue;
        // The bounded match keeps DELTA_T_MECHANICAL out of this branch. On failure the old delta
        // in mm is turned back into the current unit and then scaled again: 5 mm with cm gives
        // 0.5, times 10, still 5.
        if (matchKey(t, QLatin1String("DELTA"), &rest)) {
            p.delta = evalOr(ctx, line, QStringLiteral("DELTA"), first(), p.angleUnit, p.delta / p.lengthFactor)
                      * p.lengthFactor;
        } else if (matchKey(t, QLatin1String("TIME"), &rest)) {
            // Start and end are parts 0 and 1, each scaled into ns; a missing part becomes 0 with
            // a warning.
            const QStringList parts = splitParams(rest);
            p.timeStart = evalOr(ctx, line, tr("начало TIME", "the start of TIME"), parts.value(0), p.angleUnit, 0)
                          * p.timeFactor;
            p.timeEnd = evalOr(ctx, line, tr("конец TIME", "the end of TIME"), parts.value(1), p.angleUnit, 0)
                        * p.timeFactor;
        } else if (matchKey(t, QLatin1String("X_MIN"), &rest)) {
            p.xMin = evalOr(ctx, line, QStringLiteral("X_MIN"), first(), p.angleUnit, 0) * p.lengthFactor;
        } else if (matchKey(t, QLatin1String("X_MAX"), &rest)) {
            p.xMax = evalOr(ctx, line, QStringLiteral("X_MAX"), first(), p.angleUnit, 0) * p.lengthFactor;
        } else if (matchKey(t, QLatin1String("Y_MIN"), &rest)) {
            p.yMin = evalOr(ctx, line, QStringLiteral("Y_MIN"), first(), p.angleUnit, 0) * p.lengthFactor;
        } else if (matchKey(t, QLatin1String("Y_MAX"), &rest)) {
            p.yMax = evalOr(ctx, line, QStringLiteral("Y_MAX"), first(), p.angleUnit, 0) * p.lengthFactor;
        } else if (matchKey(t, QLatin1String("FREQ"), &rest)) {
            p.freq = evalOr(ctx, line, QStringLiteral("FREQ"), first(), p.angleUnit, 0) * p.freqFactor;
        } else if (matchKey(t, QLatin1String("N_UNIT"), nullptr) || matchKey(t, QLatin1String("B_UNIT"), nullptr)
                   || matchKey(t, QLatin1String("HEIGHT"), nullptr)
                   || matchKey(t, QLatin1String("DELTA_T_MECHANICAL"), nullptr)) {
            // Recognised keys that are only reported, not stored.
            ctx.warn(line, quoted("параметр «%1» на расчёт не влияет и в модель не переносится",
                                  "parameter '%1' does not affect the computation and is not carried into the model",
                                  t));
        } else {
            ctx.warn(line, quoted("непонятная строка в #PARM: «%1»", "unclear line in #PARM: '%1'", t));
        }
    }
}

namespace {
// Process-wide counters. Being atomic, increments from concurrent calls are not lost; one counter
// per shape stage.
std::atomic<qint64> blocksReadSoFar{0};
std::atomic<qint64> shapesSoFar[3] = {0, 0, 0};
}  // namespace

qint64 blocksRead() { return blocksReadSoFar; }

// The stage value indexes the three counters directly.
void countShapes(ShapeStage stage, qsizetype shapes) { shapesSoFar[int(stage)] += shapes; }

qint64 shapesCounted(ShapeStage stage) { return shapesSoFar[int(stage)]; }

RawBlock parseBlock(const Ctx& ctx, int number, int line, const QStringList& body)
{
    ++blocksReadSoFar;
    RawBlock block;
    block.number = number;
    block.line = line;
    const QString joined = body.join(QLatin1Char('\n'));
    block.text = joined.trimmed();
    QString work = joined;
    qsizetype lead = 0;
    while (lead < work.size() && work.at(lead).isSpace())
        ++lead;
    work = work.mid(lead);

    bool found = false;
    for (const Prim& prim : kPrims) {
        QString rest;
        if (matchKey(work, QLatin1String(prim.keyword), &rest)) {
            block.kind = prim.kind;
            block.primitive = QLatin1String(prim.keyword);
            block.suffix = QLatin1String(prim.suffix);
            block.moving = prim.moving;
            work = rest;
            found = true;
            break;
        }
    }
    // An unknown primitive returns the block with only number, line and text set; the caller still
    // appends it.
    if (!found) {
        ctx.warn(line, tr("BLOCK %1: неизвестный примитив — блок пропущен: %2",
                          "BLOCK %1: unknown primitive - block skipped: %2")
                           .arg(number)
                           .arg(firstLineOf(block.text)));
        return block;
    }
    // Every kind but the polygon takes the rest as one semicolon list. Line breaks inside a part
    // stay there, since only the ends are trimmed.
    if (block.kind != 2) {
        block.params = splitParams(work);
        return block;
    }
    // A polygon takes the text before the first ';' as its only param, its material. Each
    // following line is either a vertex or extra params.
    const qsizetype semicolon = work.indexOf(QLatin1Char(';'));
    if (semicolon < 0) {
        ctx.warn(line, tr("BLOCK %1: у полигона нет материала", "BLOCK %1: the polygon has no material").arg(number));
        return block;
    }
    block.params = QStringList{work.left(semicolon).trimmed()};
    const QStringList polyLines = work.mid(semicolon + 1).split(QLatin1Char('\n'));
    for (const QString& raw : polyLines) {
        const QString t = raw.trimmed();
        if (t.isEmpty())
            continue;
        // A vertex line is "L" alone, or L followed by a non-word character, so a line starting
        // with "LEVEL" is an extra, not a vertex.
        const bool vertex = t == QLatin1String("L")
                            || (t.startsWith(QLatin1Char('L')) && t.size() > 1 && !isWordChar(t.at(1)));
        if (!vertex) {
            block.extra += splitParams(t);
            continue;
        }
        const QStringList parts = splitParams(t.mid(1));
        if (parts.size() < 2) {
            ctx.warn(line, tr("BLOCK %1: строка «%2» не похожа на вершину L x; y;",
                              "BLOCK %1: line '%2' does not look like a vertex L x; y;")
                               .arg(number)
                               .arg(t));
            continue;
        }
        // Coordinates are kept as expression text; nothing is evaluated here.
        block.vertices.append(qMakePair(parts.at(0), parts.at(1)));
    }
    return block;
}

// Times are scaled by the time factor in params, which the caller passes as the step's parameters
// at this point in the step.
void parseOutput(const Ctx& ctx, const QStringList& lines, int firstLine, const RawParams& params, RawOutput* output)
{
    RawOutput& o = *output;
    for (int i = 0; i < lines.size(); ++i) {
        const QString t = lines.at(i).trimmed();
        if (t.isEmpty())
            continue;
        const int line = firstLine + i;
        QString rest;
        if (matchKey(t, QLatin1String("FILE"), &rest)) {
            o.file = splitParams(rest).value(0);
        } else if (matchKey(t, QLatin1String("FIELD_DISTRIBUTION_M"), &rest)
                   || matchKey(t, QLatin1String("FIELD_DISTRIBUTION"), &rest)) {
            o.pattern = true;
            o.patternM = t.startsWith(QLatin1String("FIELD_DISTRIBUTION_M"));
            // Part 0 is the file name and parts 2 and 3 give T_min and T_max in ns; part 1 is not
            // read.
            const QStringList parts = splitParams(rest);
            o.patternFile = parts.value(0);
            o.patternTmin = evalOr(ctx, line, tr("T_min диаграммы", "pattern T_min"), parts.value(2), params.angleUnit, 0)
                            * params.timeFactor;
            o.patternTmax = evalOr(ctx, line, tr("T_max диаграммы", "pattern T_max"), parts.value(3), params.angleUnit, 0)
                            * params.timeFactor;
            if (!o.patternM)
                ctx.warn(line, tr("FIELD_DISTRIBUTION без _M дёргает диск на каждом такте; при записи будет "
                                  "использован вариант _M",
                                  "FIELD_DISTRIBUTION without _M hits the disk at every time step; the _M variant "
                                  "will be used when saving"));
        } else if (matchKey(t, QLatin1String("FIELDS"), nullptr)) {
            o.fields = true;
        } else if (matchKey(t, QLatin1String("TOPOLOGY"), nullptr)) {
            o.topology = true;
        } else if (matchKey(t, QLatin1String("SMATRIX"), &rest)) {
            o.smatrix = true;
            const QStringList parts = splitParams(rest);
            o.smatrixFile = parts.value(0);
            // Fewer than four parts means no time window; with four or more, parts 2 and 3 are
            // evaluated as times.
            if (parts.size() < 4) {
                o.smatrixNoWindow = true;
            } else {
                o.smatrixTmin = evalOr(ctx, line, tr("T_min S-матрицы", "S-matrix T_min"), parts.at(2),
                                       params.angleUnit, 0)
                                * params.timeFactor;
                o.smatrixTmax = evalOr(ctx, line, tr("T_max S-матрицы", "S-matrix T_max"), parts.at(3),
                                       params.angleUnit, 0)
                                * params.timeFactor;
            }
        } else {
            ctx.warn(line, quoted("непонятная строка в #OUTPUT: «%1»", "unclear line in #OUTPUT: '%1'", t));
        }
    }
}

namespace {

// The lines after the section line up to the next "#" line, which is consumed when it starts with `end`.
QStringList takeSection(const QStringList& lines, int* i, const char* end)
{
    QStringList section;
    // Starts one past the section line. A '#' line of another section is left at *i so the
    // caller's loop reads it next. A line that begins with end is stepped over.
    for (++*i; *i < lines.size(); ++*i) {
        const QString l = lines.at(*i).trimmed();
        if (l.startsWith(QLatin1Char('#'))) {
            if (startsWith(l, end))
                ++*i;
            break;
        }
        section.append(lines.at(*i));
    }
    return section;
}

// Reads "T n; x; y;" into anchor n at (x, y) in mm. Empty parts are removed first, so "T 1;; 2; 3"
// still gives three. A non-numeric number becomes 0, and a repeated number replaces the earlier
// anchor.
void parseLink(const Ctx& ctx, const QString& l, int line, RawStep* step)
{
    if (l.isEmpty())
        return;
    QString rest;
    // The bounded match keeps a line such as "TOP ..." from passing as a link line.
    if (!matchKey(l, QLatin1String("T"), &rest)) {
        ctx.warn(line, quoted("строка в #LINK_LIST не похожа на T n; x; y;: «%1»",
                              "line in #LINK_LIST does not look like T n; x; y;: '%1'", l));
        return;
    }
    QStringList parts = splitParams(rest);
    parts.removeAll(QString());
    if (parts.size() < 3) {
        ctx.warn(line, quoted("строка #LINK_LIST не разобрана: «%1»", "#LINK_LIST line not parsed: '%1'", l));
        return;
    }
    bool ok = false;
    int number = parts.at(0).toInt(&ok);
    if (!ok)
        number = 0;
    const RawParams& p = step->params;
    const double x = evalOr(ctx, line, tr("X0 анкера", "anchor X0"), parts.at(1), p.angleUnit, 0) * p.lengthFactor;
    const double y = evalOr(ctx, line, tr("Y0 анкера", "anchor Y0"), parts.at(2), p.angleUnit, 0) * p.lengthFactor;
    step->anchors.insert(number, QPointF(x, y));
}

}  // namespace

// Both flags are cleared first and set only when their marker line is met. Reading stops at the
// first #EOF, even inside a step. Lines outside steps other than '#' lines are ignored.
QList<RawStep> parseSteps(const Ctx& ctx, const QString& text, bool* headerSeen, bool* eofSeen)
{
    *headerSeen = false;
    *eofSeen = false;
    QList<RawStep> steps;
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int n = int(lines.size());
    // Steps report 1-based lines, so every warning below adds one to the 0-based index i.
    auto trimmedAt = [&lines](int i) { return lines.at(i).trimmed(); };
    RawParams carried;
    // A #TOPOLOGY section met before, by its text: its blocks, its first line, and whether reading
    // it warned; a quiet one is not read again (its blocks come back with their lines moved).
    struct Topology {
        QList<RawBlock> blocks;
        int line = 0;
        bool quiet = false;
    };
    QHash<QString, Topology> topologies;
    // Besides the anchors, the units they were scaled with are kept, since reuse is only valid
    // when those units still match.
    struct Links {
        QHash<int, QPointF> anchors;
        double lengthFactor = 1;
        AngleUnit angleUnit = Radian;
        bool quiet = false;
    };
    QHash<QString, Links> links;
    // Maps the combined text of a step's topology and link sections to the index of the first step
    // with that text.
    QHash<QString, int> stepsByShapes;
    // With no warnings list this always returns 0, so every section and step then counts as quiet
    // and is eligible for reuse.
    const auto warned = [&ctx] { return ctx.warnings ? ctx.warnings->size() : 0; };
    int i = 0;
    while (i < n) {
        const QString t = trimmedAt(i);
        if (startsWith(t, "#QOR_KV_H")) {
            *headerSeen = true;
        } else if (startsWith(t, "#EOF")) {
            *eofSeen = true;
            break;
        } else if (startsWith(t, "#STEP")) {
            RawStep step;
            // The 1-based line of the #STEP line itself.
            step.line = i + 1;
            // A step starts from the previous step's parameters, so units and values set once hold
            // for later steps until changed.
            step.params = carried;
            const qsizetype warnedBefore = warned();
            QString shapesText;
            ++i;
            while (i < n) {
                const QString s = trimmedAt(i);
                if (startsWith(s, "#END_STEP")) {
                    ++i;
                    break;
                }
                if (startsWith(s, "#EOF"))
                    break;
                if (startsWith(s, "#PARM")) {
                    // The 1-based number of the line after #PARM, where the section's first line
                    // sits.
                    const int first = i + 2;
                    QStringList section;
                    ++i;
                    // The section stops only at #END_PARM or #END_STEP, so any other '#' line
                    // inside it goes to parseParm as an unclear line.
                    while (i < n && !startsWith(trimmedAt(i), "#END_PARM") && !startsWith(trimmedAt(i), "#END_STEP"))
                        section.append(lines.at(i++));
                    if (i < n && startsWith(trimmedAt(i), "#END_PARM"))
                        ++i;
                    parseParm(ctx, section, first, &step.params);
                } else if (startsWith(s, "#TOPOLOGY")) {
                    ++i;
                    // The section runs to its end line or to the next section line.
                    int end = i;
                    // The text used as the cache key runs to the first '#' line, whether that is
                    // #END_TOPOLOGY or another section.
                    while (end < n && !trimmedAt(end).startsWith(QLatin1Char('#')))
                        ++end;
                    const QString sectionText = lines.mid(i, end - i).join(QLatin1Char('\n'));
                    shapesText += QStringLiteral("#TOPOLOGY\n") + sectionText;
                    const auto known = topologies.constFind(sectionText);
                    if (known != topologies.constEnd() && known->quiet) {
                        // Cached blocks keep the lines of their first reading, so each is moved by
                        // the distance between the two sections: read at index 40 and met again at
                        // 90, every line gains 50.
                        const int shift = i - known->line;
                        for (RawBlock block : known->blocks) {
                            block.line += shift;
                            step.blocks.append(std::move(block));
                        }
                        i = end;
                        if (i < n && startsWith(trimmedAt(i), "#END_TOPOLOGY"))
                            ++i;
                        continue;
                    }
                    Topology read;
                    read.line = i;
                    const qsizetype firstBlock = step.blocks.size();
                    const qsizetype warnedBeforeSection = warned();
                    while (i < n) {
                        const QString b = trimmedAt(i);
                        if (startsWith(b, "#END_TOPOLOGY")) {
                            ++i;
                            break;
                        }
                        if (b.startsWith(QLatin1Char('#')))
                            break;
                        QString rest;
                        // Non-empty lines outside BLOCK are reported and skipped one at a time.
                        if (!matchKey(b, QLatin1String("BLOCK"), &rest)) {
                            if (!b.isEmpty())
                                ctx.warn(i + 1, quoted("строка в #TOPOLOGY вне блока: «%1»",
                                                       "line in #TOPOLOGY outside a block: '%1'", b));
                            ++i;
                            continue;
                        }
                        const int blockLine = i + 1;
                        // "BLOCK n; body": the number comes before the first ';', and the text
                        // after it opens the body.
                        const qsizetype semicolon = rest.indexOf(QLatin1Char(';'));
                        bool ok = false;
                        int number = (semicolon < 0 ? rest : rest.left(semicolon)).trimmed().toInt(&ok);
                        if (!ok)
                            number = 0;
                        QStringList body;
                        if (semicolon >= 0)
                            body.append(rest.mid(semicolon + 1));
                        ++i;
                        while (i < n) {
                            const QString e = trimmedAt(i);
                            // Any line starting with "END_B" closes the block. A '#' line also
                            // closes it but is left for the loop above, which then ends the
                            // section.
                            if (startsWith(e, "END_B")) {
                                ++i;
                                break;
                            }
                            if (e.startsWith(QLatin1Char('#')))
                                break;
                            body.append(lines.at(i++));
                        }
                        // Zero, negative and non-numeric numbers (read as 0) skip the block with a
                        // warning.
                        if (number < 1)
                            ctx.warn(blockLine, tr("номер блока должен быть >= 1 — блок пропущен",
                                                   "the block number must be >= 1 - block skipped"));
                        else
                            step.blocks.append(parseBlock(ctx, number, blockLine, body));
                    }
                    // Only a section that produced no warnings is marked quiet. Cached blocks are
                    // copies of the ones this section appended.
                    read.quiet = warned() == warnedBeforeSection;
                    read.blocks = step.blocks.mid(firstBlock);
                    topologies.insert(sectionText, read);
                } else if (startsWith(s, "#LINK_LIST")) {
                    const int first = i + 2;
                    const QStringList section = takeSection(lines, &i, "#END_LINK");
                    const QString sectionText = section.join(QLatin1Char('\n'));
                    shapesText += QStringLiteral("#LINK_LIST\n") + sectionText;
                    // Anchors read before from the same lines in the same units are taken over.
                    const auto known = links.constFind(sectionText);
                    // Both the length factor and the angle unit must match the current ones.
                    // Otherwise the section is parsed again.
                    if (known != links.constEnd() && known->quiet && known->lengthFactor == step.params.lengthFactor
                        && known->angleUnit == step.params.angleUnit) {
                        for (auto it = known->anchors.cbegin(); it != known->anchors.cend(); ++it)
                            step.anchors.insert(it.key(), it.value());
                        continue;
                    }
                    const qsizetype warnedBeforeSection = warned();
                    // A separate step collects this section's anchors alone, so the cache stores
                    // exactly them and not anchors from earlier sections of the step.
                    RawStep alone;
                    alone.params = step.params;
                    for (int k = 0; k < section.size(); ++k)
                        parseLink(ctx, section.at(k).trimmed(), first + k, &alone);
                    for (auto it = alone.anchors.cbegin(); it != alone.anchors.cend(); ++it)
                        step.anchors.insert(it.key(), it.value());
                    links.insert(sectionText, {alone.anchors, step.params.lengthFactor, step.params.angleUnit,
                                               warned() == warnedBeforeSection});
                } else if (startsWith(s, "#OUTPUT")) {
                    const int first = i + 2;
                    parseOutput(ctx, takeSection(lines, &i, "#END_OUTPUT"), first, step.params, &step.output);
                } else {
                    // Unknown '#' lines are reported; other stray lines inside a step are skipped
                    // silently.
                    if (s.startsWith(QLatin1Char('#')))
                        ctx.warn(i + 1, quoted("неизвестная секция «%1» пропущена", "unknown section '%1' skipped", s));
                    ++i;
                }
            }
            // The next step starts from whatever this step's #PARM sections left.
            carried = step.params;
            step.quiet = warned() == warnedBefore;
            // The first step with a given shape text gets -1 and registers its index; later steps
            // with identical text point back to it.
            const int same = stepsByShapes.value(shapesText, -1);
            if (same < 0)
                stepsByShapes.insert(shapesText, int(steps.size()));
            step.sameShapesAs = same;
            steps.append(std::move(step));
            continue;
        } else if (t.startsWith(QLatin1Char('#'))) {
            // A '#' line outside any step, other than the header and #EOF, is only reported.
            ctx.warn(i + 1, quoted("секция вне шага пропущена: «%1»", "section outside a step skipped: '%1'", t));
        }
        ++i;
    }
    return steps;
}

// Collects distinct titles from lines whose first non-space character is '!' and that contain
// "variant: " or its Russian form. The title stops before ", excited", ", FREQ" or a run of '='
// signs. [^\S\n] keeps each match within one line, and titles keep first-seen order.
QStringList collectVariantTitles(const QString& text)
{
    static const QRegularExpression pattern(
        QString::fromUtf8("^[^\\S\\n]*!.*?(?:вариант|variant): (.+?)(?:, возбуждён.*|, excited.*|, FREQ.*|"
                          "[^\\S\\n]*=====.*)?[^\\S\\n]*$"),
        QRegularExpression::MultilineOption);
    QStringList titles;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QString title = it.next().captured(1).trimmed();
        if (!title.isEmpty() && !titles.contains(title))
            titles.append(title);
    }
    return titles;
}

}  // namespace reader

// Maps block numbers to labels taken from "BLOCK n; ! label" lines, with an optional double
// backslash before '!'. "BLOCK 3; ! Wall — outer" gives 3 -> "Wall". A later line with the same
// number overwrites the earlier label.
QHash<int, QString> collectBlockLabels(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[^\\S\\n]*BLOCK[^\\S\\n]+(\\d+)[^\\S\\n]*;[^\\S\\n]*(?:\\\\\\\\)?[^\\S\\n]*![^\\S\\n]*(.+?)"
                       "[^\\S\\n]*$"),
        QRegularExpression::MultilineOption);
    QHash<int, QString> labels;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString label = m.captured(2);
        // Trailing backslashes are dropped before the cut, so "Wall \\" ends as "Wall".
        while (label.endsWith(QLatin1Char('\\')))
            label.chop(1);
        // The label ends at the first spaced long dash or, failing that, at the first spaced
        // double hyphen.
        qsizetype cut = label.indexOf(QString::fromUtf8(" \u2014 "));
        if (cut < 0)
            cut = label.indexOf(QLatin1String(" -- "));
        if (cut >= 0)
            label = label.left(cut);
        label = label.trimmed();
        bool ok = false;
        int number = m.captured(1).toInt(&ok);
        if (!ok)
            number = 0;
        if (!label.isEmpty())
            labels.insert(number, label);
    }
    return labels;
}

}  // namespace quz
