/*
 * Writes and reads back the per-port incident-wave signal files. sigPlan derives each port's time
 * window and sample step from the project's delta, the wave's support and the project time.
 * sigFileText turns that plan into a block of "!" comment lines, then a service line that records
 * the waveform parameters after a marker, an optional #FREQ tone line, and finally two-column
 * sample rows. signalCompanions collects those texts for every port that uses a file, converted to
 * CRLF and CP1251 and keyed by file name. On the reading side, parseSigMarker rebuilds a Waveshape
 * from the service line, parseSigTones returns the tone list and parseSigPoints returns the
 * samples, each working on text independently.
 */
#include "sigfile.h"

#include "cp1251.h"
#include "numberformat.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

namespace quz {

namespace {

// parseSigMarker looks for this marker anywhere in a line; serviceLine puts "! " in front of it so
// the kernel skips the line as a comment.
const char kMarker[] = "@QUZD-SIG";
// Row cap; sigPlan widens the sample step so that no file exceeds this many rows.
const int kMaxRows = 400000;
// At most this many tones go on the #FREQ line; any extra tones stay in the signal but are not
// listed.
const int kMaxTones = 99;

QString g17(double v)
{
    // Seventeen significant digits are enough to reproduce any double, so parseSigMarker reads
    // back the exact parameter values.
    return QString::asprintf("%.17g", v);
}

// One sample row, "%16.9f  %18.9e\n", without the locale and without printf's cost:
// a file may hold 400000 of them.
void appendRow(QString* text, double t, double a)
{
    // Fixed notation of a double near 1e308 needs over 300 integer digits plus 9 decimals, hence
    // 340 chars; a row is at most 340+2+40+1 chars, well under 700.
    char buf[700];
    char* const end = buf + sizeof buf;
    char fixed[340];
    const auto tf = std::to_chars(fixed, fixed + sizeof fixed, t, std::chars_format::fixed, 9);
    const int tl = int(tf.ptr - fixed);
    char sci[40];
    const auto af = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, 9);
    const int al = int(af.ptr - sci);
    char* p = buf;
    // Pads on the left to width 16, as %16.9f would; a longer value widens the column and is not
    // cut. Example: t = 1.5 gives "1.500000000" (11 chars) after 5 spaces.
    for (int i = tl; i < 16; ++i)
        *p++ = ' ';
    p = std::copy(fixed, fixed + tl, p);
    *p++ = ' ';
    *p++ = ' ';
    // Pads the amplitude to width 18, as %18.9e would.
    for (int i = al; i < 18; ++i)
        *p++ = ' ';
    p = std::copy(sci, sci + al, p);
    *p++ = '\n';
    Q_ASSERT(p <= end);
    Q_UNUSED(end);
    // Every char produced here is ASCII, so a Latin-1 view appends the row without conversion.
    text->append(QLatin1String(buf, p - buf));
}

// Lines are cut at runs of CR and LF, fields at runs of blanks, tabs, commas and
// semicolons; a signal file may hold 400000 rows, so this avoids regular expressions.
bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

bool isFieldSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char(',') || c == QLatin1Char(';');
}

// Treats any run of separators as a single cut and drops empty pieces at both ends, e.g. "1,; 2 "
// gives "1" and "2". The pieces are views into text, which must outlive them.
template <typename Pred>
QList<QStringView> splitRuns(QStringView text, Pred isSeparator)
{
    QList<QStringView> pieces;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && isSeparator(text[i]))
            ++i;
        const qsizetype from = i;
        while (i < n && !isSeparator(text[i]))
            ++i;
        if (i > from)
            pieces.append(text.mid(from, i - from));
    }
    return pieces;
}

// Builds "! <marker> kind=..; amp=..; ..." with the kind as its integer value; expr is written
// only for CustomFormula, so other kinds read back with a default expr.
QString serviceLine(const Waveshape& w)
{
    QStringList fields;
    fields << QStringLiteral("kind=%1").arg(int(w.kind)) << QStringLiteral("amp=") + g17(w.amp)
           << QStringLiteral("start=") + g17(w.start) << QStringLiteral("dur=") + g17(w.dur)
           << QStringLiteral("f1=") + g17(w.f1) << QStringLiteral("f2=") + g17(w.f2)
           << QStringLiteral("tones=%1").arg(w.toneCount) << QStringLiteral("periods=%1").arg(w.periods)
           << QStringLiteral("width=") + g17(w.width) << QStringLiteral("rise=") + g17(w.rise)
           << QStringLiteral("fall=") + g17(w.fall);
    if (w.kind == CustomFormula)
        fields << QStringLiteral("expr=") + w.expr;
    return QStringLiteral("! %1 %2").arg(QLatin1String(kMarker), fields.join(QStringLiteral("; ")));
}

}  // namespace

// A port is file-driven only when its signal source is 1 and it is either active or listed in the
// project's excitation set.
bool portUsesSignalFile(const Project& project, const Port& port)
{
    return port.signal.source == 1 && (port.active || project.excitation.contains(port.id));
}

bool hasFileSignal(const Project& project)
{
    for (const Port& p : project.ports)
        if (portUsesSignalFile(project, p))
            return true;
    return false;
}

// Unites the valid bands of all file-driven ports into one low..high span; the result stays
// invalid when no such port has a valid band.
WaveBand projectBand(const Project& project)
{
    WaveBand joint;
    for (const Port& p : project.ports) {
        if (!portUsesSignalFile(project, p))
            continue;
        const WaveBand b = waveBand(p.wave);
        if (!b.valid)
            continue;
        if (!joint.valid) {
            joint = b;
        } else {
            joint.low = std::min(joint.low, b.low);
            joint.high = std::max(joint.high, b.high);
        }
    }
    return joint;
}

// An explicit sigFile wins; otherwise the name is "<project>_in<ordinal>", with "task" standing in
// for an empty project name. Example: project "horn", port ordinal 2 gives "horn_in2", and
// signalCompanions adds ".sig".
QString signalFileName(const Project& project, const Port& port)
{
    if (!port.sigFile.isEmpty())
        return port.sigFile;
    const QString base = project.name.isEmpty() ? QStringLiteral("task") : project.name;
    return QStringLiteral("%1_in%2").arg(base, QString::number(project.portOrdinal(port.id)));
}

SigPlan sigPlan(const Project& project, const Port& port)
{
    SigPlan plan;
    // With delta not positive the steps keep SigPlan's defaults; the check below then returns an
    // empty plan unless sampleStep ended up positive.
    if (project.delta > 0) {
        plan.kernelStep = kernelTimeStep(project.delta);
        // Samples are written at twice the kernel's rate, so the kernel's linear interpolation
        // lands between close points.
        plan.sampleStep = plan.kernelStep / 2;
    }
    // A table with fewer than two points has the support {0, 0}.
    const WaveSpan span = waveSupport(port.wave);
    // A wave that starts before zero is cut at t = 0; the end is clipped to the project's run
    // time, and clipped records that.
    plan.t0 = span.begin > 0 ? span.begin : 0;
    plan.t1 = span.end;
    if (span.end > project.time) {
        plan.t1 = project.time;
        plan.clipped = true;
    }
    if (plan.t0 >= plan.t1 || plan.sampleStep <= 0) {
        plan.count = 0;
        return plan;
    }
    // Example: t0 = 0, t1 = 10, step 0.5 gives 20 + 1 = 21 rows ending at t1; with t1 = 10.2,
    // trunc(20.4) still gives 21 rows, the last at 10.
    const double rows = std::trunc((plan.t1 - plan.t0) / plan.sampleStep) + 1;
    // Example: span 0..100 with step 1e-4 would give 1000001 rows, so the step becomes 100/399999
    // and the count is exactly 400000.
    if (rows > kMaxRows) {
        plan.count = kMaxRows;
        // 399999 intervals: the last row falls exactly on t1.
        plan.sampleStep = (plan.t1 - plan.t0) / (kMaxRows - 1);
        plan.coarsened = true;
    } else {
        plan.count = int(rows);
    }
    return plan;
}

namespace {
// Counts calls to sigFileText across threads; signalTextsMade reads it.
std::atomic<qint64> textsMade{0};
}  // namespace

qint64 signalTextsMade() { return textsMade; }

// Every call increments textsMade. The header lines come first, in a fixed order, and the sample
// rows are appended after them.
QString sigFileText(const Project& project, const Port& port)
{
    ++textsMade;
    const Waveshape& w = port.wave;
    const SigPlan plan = sigPlan(project, port);
    const ExprProgram program = waveProgram(w);
    QStringList lines;
    lines << tr("! Файл падающей волны для порта «%1» задания %2.quz",
                "! Incident-wave file for port \"%1\" of task %2.quz")
                 .arg(port.name, project.name);
    lines << tr("! Порождён QUZ Designer. Править руками не нужно: форма и её",
                "! Produced by QUZ Designer. No need to edit it by hand: the waveform and its");
    lines << tr("! параметры записаны ниже служебной строкой, и программа читает",
                "! parameters are recorded below in a service line, and the program reads");
    lines << tr("! файл обратно по ней.", "! the file back from it.");
    lines << QStringLiteral("!");
    lines << tr("! Форма: %1 — %2", "! Waveform: %1 -- %2").arg(waveformName(w.kind), waveshapeSummary(w));
    lines << tr("! Амплитуда безразмерна: единиц напряжения в языке задания нет.",
                "! The amplitude is dimensionless: the task language has no voltage units.");
    if (w.kind == ToneComb) {
        lines << tr("! Каждый тон идёт с полной амплитудой %1, поэтому пик суммы",
                    "! Each tone has the full amplitude %1, so the peak of the sum")
                     .arg(formatCompact(w.amp));
        lines << tr("! доходит до %1. Так сделано нарочно: возбуждение каждой частоты",
                    "! reaches %1. This is intentional: the excitation of each frequency")
                     .arg(formatCompact(wavePeak(w)));
        lines << tr("! получается таким же, как у одночастотного расчёта с Amp = %1.",
                    "! is the same as in a single-frequency run with Amp = %1.")
                     .arg(formatCompact(w.amp));
    }
    lines << QStringLiteral("!");
    lines << tr("! Две колонки: время в TIME_UNIT задания (нс) и безразмерное a(t).",
                "! Two columns: time in the task's TIME_UNIT (ns) and dimensionless a(t).");
    lines << tr("! Строки с «!» и «#» ядро считает комментариями.",
                "! The kernel treats lines starting with \"!\" and \"#\" as comments.");
    // Coarsened from half the kernel step, the step may still be shorter than the kernel's.
    if (plan.coarsened && plan.sampleStep >= plan.kernelStep)
        lines << tr("! Шаг записи %1 нс — в %3 раза длиннее шага ядра %2 нс (DELTA/(c*sqrt(2))).",
                    "! Sample step %1 ns -- %3 times the kernel step %2 ns (DELTA/(c*sqrt(2))).")
                     .arg(QString::asprintf("%.6g", plan.sampleStep), QString::asprintf("%.6g", plan.kernelStep),
                          QString::asprintf("%.2f", plan.sampleStep / plan.kernelStep));
    else if (plan.coarsened)
        lines << tr("! Шаг записи %1 нс — короче шага ядра %2 нс (DELTA/(c*sqrt(2))): %3 от него.",
                    "! Sample step %1 ns -- shorter than the kernel step %2 ns (DELTA/(c*sqrt(2))): %3 of it.")
                     .arg(QString::asprintf("%.6g", plan.sampleStep), QString::asprintf("%.6g", plan.kernelStep),
                          QString::asprintf("%.2f", plan.sampleStep / plan.kernelStep));
    else
        lines << tr("! Шаг записи %1 нс — вдвое мельче шага ядра %2 нс (DELTA/(c*sqrt(2))).",
                    "! Sample step %1 ns -- half the kernel step %2 ns (DELTA/(c*sqrt(2))).")
                     .arg(QString::asprintf("%.6g", plan.sampleStep), QString::asprintf("%.6g", plan.kernelStep));
    lines << tr("! Между точками ядро интерполирует линейно.", "! Between points the kernel interpolates linearly.");
    if (plan.coarsened)
        lines << tr("! ВНИМАНИЕ: шаг укрупнён до %1 нс, чтобы файл не распух: точек и так %2.",
                    "! WARNING: the step is coarsened to %1 ns so that the file does not swell: there are "
                    "already %2 points.")
                     .arg(QString::asprintf("%.6g", plan.sampleStep))
                     .arg(plan.count);
    lines << QStringLiteral("!");
    lines << serviceLine(w);
    lines << QStringLiteral("!");

    // A wave with discrete tones gets a #FREQ line listing at most kMaxTones of them; otherwise,
    // when waveBand is valid, only a note about the band is written.
    const QList<double> tones = waveTones(w);
    if (!tones.isEmpty()) {
        lines << tr("! Строка #FREQ называет тоны, которые лежат в сигнале (в FREQ_UNIT).",
                    "! The #FREQ line names the tones contained in the signal (in FREQ_UNIT).");
        lines << tr("! Она обязательна для многотона: искать тоны потом по спектру",
                    "! It is mandatory for a multitone: searching for tones later in the spectrum");
        lines << tr("! НЕточно — соседние линии смещают пики друг друга.",
                    "! is INACCURATE -- neighbouring lines shift each other's peaks.");
        const int count = int(tones.size());
        if (count > kMaxTones) {
            lines << tr("! ВНИМАНИЕ: тонов в сигнале %1, а пакет берёт не больше %2. Записаны первые %2,",
                        "! WARNING: the signal has %1 tones, but the package takes at most %2. The first %2 are "
                        "written,")
                         .arg(count)
                         .arg(kMaxTones);
            lines << tr("! остальные %1 в сигнале остаются, но не обрабатываются.",
                        "! the remaining %1 stay in the signal but are not processed.")
                         .arg(count - kMaxTones);
        }
        QStringList written;
        for (int i = 0; i < std::min(count, kMaxTones); ++i)
            written << formatCompact(tones[i]);
        // Tones are separated by single spaces, which parseSigTones accepts as field separators.
        lines << QStringLiteral("#FREQ ") + written.join(QLatin1Char(' '));
    } else {
        const WaveBand band = waveBand(w);
        if (band.valid) {
            lines << tr("! Спектр гладкий, поэтому строки #FREQ здесь нет: полосу %1...%2 ГГц",
                        "! The spectrum is smooth, so there is no #FREQ line here: post-processing finds the band "
                        "%1...%2 GHz")
                         .arg(QString::asprintf("%.4g", band.low), QString::asprintf("%.4g", band.high));
            lines << tr("! постобработка находит сама.", "! by itself.");
        }
    }
    // Column header; it starts with "!" so that both the kernel and parseSigPoints skip it.
    lines << QStringLiteral("! t[ns]                a");

    // Header lines are joined with bare LF; signalCompanions switches the whole text to CRLF
    // later.
    QString text = lines.join(QLatin1Char('\n'));
    text += QLatin1Char('\n');
    // 37 = 16 + 2 + 18 + 1, the row length whenever both numbers fit their columns.
    text.reserve(text.size() + qsizetype(plan.count) * 37);
    for (int i = 0; i < plan.count; ++i) {
        // t is computed from the index rather than summed step by step, so rounding does not
        // drift; the last row lies at t0 + (count-1)*step.
        const double t = plan.t0 + i * plan.sampleStep;
        appendRow(&text, t, waveValue(w, t, &program));
    }
    return text;
}

// Returns the encoded text of each file-driven port, keyed by "<name>.sig". *replaced is only ever
// set to true, so the caller must clear it first. Two ports with the same file name leave only the
// later port's text.
QMap<QString, QByteArray> signalCompanions(const Project& project, bool* replaced)
{
    QMap<QString, QByteArray> files;
    for (const Port& p : project.ports) {
        if (!portUsesSignalFile(project, p))
            continue;
        QString text = sigFileText(project, p);
        // Must run before encoding, because sigFileText emits only LF line ends.
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        bool lost = false;
        // lost reports characters that CP1251 could not represent.
        files.insert(signalFileName(project, p) + QStringLiteral(".sig"), toCp1251(text, &lost));
        if (replaced && lost)
            *replaced = true;
    }
    return files;
}

// Parses into a fresh Waveshape, so keys that are missing keep its defaults and keys that appear
// twice keep their last value; unparseable numbers become 0. *ws is written only on success, which
// requires the marker, a kind in 0..11 and counts within the editor limits.
bool parseSigMarker(const QString& line, Waveshape* ws)
{
    if (!ws)
        return false;
    const qsizetype at = line.indexOf(QLatin1String(kMarker));
    if (at < 0)
        return false;
    Waveshape fresh;
    bool usable = false;
    // sizeof counts the terminating NUL, hence the -1 to land just past the marker; pieces without
    // "=" are ignored.
    const QStringList pieces =
        line.mid(at + qsizetype(sizeof kMarker) - 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = piece.left(eq).trimmed();
        const QString value = piece.mid(eq + 1).trimmed();
        const auto toInt = [&value]() {
            bool ok = false;
            const int v = value.toInt(&ok, 10);
            return ok ? v : 0;
        };
        const auto toDouble = [&value]() {
            bool ok = false;
            const double v = value.toDouble(&ok);
            return ok ? v : 0.0;
        };
        if (key == QLatin1String("kind")) {
            const int k = toInt();
            // An out-of-range kind leaves usable false, so the line is rejected unless another
            // kind key in it is valid.
            if (k >= 0 && k <= 11) {
                fresh.kind = Waveform(k);
                usable = true;
            }
        } else if (key == QLatin1String("tones")) {
            fresh.toneCount = toInt();
        } else if (key == QLatin1String("periods")) {
            fresh.periods = toInt();
        } else if (key == QLatin1String("amp")) {
            fresh.amp = toDouble();
        } else if (key == QLatin1String("start")) {
            fresh.start = toDouble();
        } else if (key == QLatin1String("dur")) {
            fresh.dur = toDouble();
        } else if (key == QLatin1String("f1")) {
            fresh.f1 = toDouble();
        } else if (key == QLatin1String("f2")) {
            fresh.f2 = toDouble();
        } else if (key == QLatin1String("width")) {
            fresh.width = toDouble();
        } else if (key == QLatin1String("rise")) {
            fresh.rise = toDouble();
        } else if (key == QLatin1String("fall")) {
            fresh.fall = toDouble();
        } else if (key == QLatin1String("expr")) {
            fresh.expr = value;
        }
    }
    // Counts beyond what the signal editors offer would make every later use of the line
    // (tone lists, peaks, previews) reserve and compute without end: such a line is not ours.
    if (!usable || fresh.toneCount > kMaxCombTones || fresh.periods > kMaxBurstPeriods)
        return false;
    *ws = fresh;
    return true;
}

// The last #FREQ line wins, since each one clears the list. Parsing stops at the first non-number,
// so "#FREQ 1 2 x 3" gives {1, 2}. The line must start with #FREQ at its first character, because
// it is not trimmed.
QList<double> parseSigTones(const QString& text)
{
    QList<double> tones;
    for (QStringView line : splitRuns(text, isLineBreak)) {
        if (!line.startsWith(QLatin1String("#FREQ")))
            continue;
        tones.clear();
        // mid(5) skips the five characters of "#FREQ".
        for (QStringView piece : splitRuns(line.mid(5), isFieldSeparator)) {
            bool ok = false;
            const double v = piece.toDouble(&ok);
            if (!ok)
                break;
            tones.append(v);
        }
    }
    return tones;
}

// Lines are trimmed, and blank, "!" and "#" lines are skipped; the first two fields become (t, a),
// extra fields are ignored, and a line where either field fails to parse is dropped. Example: "
// 0.5, 1e-3" gives (0.5, 0.001).
QList<QPointF> parseSigPoints(const QString& text)
{
    QList<QPointF> points;
    for (QStringView raw : splitRuns(text, isLineBreak)) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('!')) || line.startsWith(QLatin1Char('#')))
            continue;
        const QList<QStringView> pieces = splitRuns(line, isFieldSeparator);
        if (pieces.size() < 2)
            continue;
        bool okT = false, okA = false;
        const double t = pieces[0].toDouble(&okT);
        const double a = pieces[1].toDouble(&okA);
        if (okT && okA)
            points.append(QPointF(t, a));
    }
    return points;
}

}  // namespace quz
