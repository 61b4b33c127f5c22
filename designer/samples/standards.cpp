/*
 * Keeps two reference tables, rectangular waveguides and microstrip substrates, and builds them in
 * the interface language. EIA/IEC rows carry their own bands; GOST rows have only their walls, so
 * their bands are derived from the H10 cut-off. waveguides() and substrates() return per-language
 * cached lists. The choice functions format one text per row in the same order, so an index into a
 * choice list is an index into its table; defaultWaveguide and waveguideForFreq return such
 * indices.
 */
#include "standards.h"

#include "per_language.h"
#include "project.h"

#include <cmath>

namespace quz::samples {

namespace {

// Dividing this by a length in millimetres gives gigahertz.
constexpr double kC = 299.792458;  // mm·GHz

struct EiaRow {
    const char* eia;
    const char* iec;
    double a, b, fmin, fmax;
};

// Columns are the EIA and IEC names, the broad and narrow wall in mm, and the band in GHz. These
// rows come first in the table, so their order fixes the indices.
const EiaRow kEia[] = {
    {"WR-650", "R14", 165.1, 82.55, 1.12, 1.7},   {"WR-510", "R18", 129.54, 64.77, 1.45, 2.2},
    {"WR-430", "R22", 109.22, 54.61, 1.7, 2.6},   {"WR-340", "R26", 86.36, 43.18, 2.2, 3.3},
    {"WR-284", "R32", 72.14, 34.04, 2.6, 3.95},   {"WR-229", "R40", 58.17, 29.08, 3.3, 4.9},
    {"WR-187", "R48", 47.55, 22.15, 3.95, 5.85},  {"WR-159", "R58", 40.39, 20.19, 4.9, 7.05},
    {"WR-137", "R70", 34.85, 15.8, 5.85, 8.2},    {"WR-112", "R84", 28.5, 12.62, 7.05, 10.0},
    {"WR-90", "R100", 22.86, 10.16, 8.2, 12.4},   {"WR-75", "R120", 19.05, 9.525, 10.0, 15.0},
    {"WR-62", "R140", 15.8, 7.9, 12.4, 18.0},     {"WR-51", "R180", 12.95, 6.48, 15.0, 22.0},
    {"WR-42", "R220", 10.67, 4.32, 18.0, 26.5},   {"WR-34", "R260", 8.636, 4.318, 22.0, 33.0},
    {"WR-28", "R320", 7.112, 3.556, 26.5, 40.0},  {"WR-22", "R400", 5.69, 2.845, 33.0, 50.0},
    {"WR-19", "R500", 4.775, 2.388, 40.0, 60.0},  {"WR-15", "R620", 3.759, 1.88, 50.0, 75.0},
    {"WR-12", "R740", 3.099, 1.549, 60.0, 90.0},  {"WR-10", "R900", 2.54, 1.27, 75.0, 110.0},
};

// Each row holds only the broad and narrow wall, in mm.
const double kGost[][2] = {
    {292, 146}, {248, 124}, {220, 110}, {180, 90},  {160, 80},    {130, 65},  {110, 55}, {90, 45},
    {72, 34},   {58, 25},   {48, 24},   {40, 20},   {35, 15},     {28.5, 12.6}, {23, 10}, {19, 9.5},
    {16, 8},    {13, 6.5},  {11, 5.5},  {9, 4.5},   {7.2, 3.4},   {5.2, 2.6}, {3.6, 1.8}, {2.4, 1.2},
};

// Rounds to hundredths: 8.1465 becomes 8.15.
double round2(double x)
{
    return std::round(x * 100) / 100;
}

// Gives up to digits significant digits with trailing zeros dropped: g(28.5, 4) gives "28.5".
QString g(double x, int digits)
{
    return QString::number(x, 'g', digits);
}

QList<WaveguideStd> buildWaveguides(bool en)
{
    QList<WaveguideStd> out;
    for (const EiaRow& r : kEia) {
        WaveguideStd w;
        w.name = QStringLiteral("%1 / %2").arg(QLatin1String(r.eia), QLatin1String(r.iec));
        w.source = QStringLiteral("EIA / IEC");
        w.a = r.a;
        w.b = r.b;
        w.fmin = r.fmin;
        w.fmax = r.fmax;
        w.standard = true;
        out.append(w);
    }
    for (const auto& ab : kGost) {
        WaveguideStd w;
        w.name = (en ? QStringLiteral("GOST %1x%2") : QStringLiteral("ГОСТ %1x%2")).arg(g(ab[0], 4), g(ab[1], 4));
        w.source = en ? QStringLiteral("GOST 20900-75") : QStringLiteral("ГОСТ 20900-75");
        w.a = ab[0];
        w.b = ab[1];
        // Single-mode band with margins above the H10 cut-off and below the H20 one.
        w.fmin = round2(1.25 * w.fc10());
        w.fmax = round2(1.9 * w.fc10());
        w.standard = false;
        out.append(w);
    }
    return out;
}

QList<Substrate> buildSubstrates(bool en)
{
    // Picks e when en is set, otherwise ru.
    const auto t = [en](const char* ru, const char* e) { return QString::fromUtf8(en ? e : ru); };
    const QString rogers = t("данные Rogers Corp.", "Rogers Corp. data");
    const QString flan = t("фольгированный армированный", "foil-clad reinforced");
    return {
        {QStringLiteral("FR-4"), 4.4, 1.5, t("стеклотекстолит, eps 4.3-4.7", "glass-epoxy laminate, eps 4.3-4.7")},
        {QStringLiteral("Rogers RO4003C"), 3.38, 0.508, rogers},
        {QStringLiteral("Rogers RO4350B"), 3.48, 0.762, rogers},
        {QStringLiteral("Rogers RT/duroid 5880"), 2.2, 0.787, rogers},
        {t("ФАФ-4Д", "FAF-4D"), 2.5, 1.0, t("фольгированный фторопласт", "foil-clad PTFE")},
        {t("ФЛАН-2.8", "FLAN-2.8"), 2.8, 1.0, flan},
        {t("ФЛАН-5", "FLAN-5"), 5.0, 1.0, flan},
        {t("ФЛАН-10", "FLAN-10"), 10.0, 1.0, flan},
        {t("Поликор (Al2O3)", "Polikor (Al2O3)"), 9.8, 1.0, t("керамика ВК-100", "VK-100 ceramic")},
    };
}

QList<WaveguideStd> makeWaveguides()
{
    // Builds the table for whichever language quz::english() reports at the time of the call.
    return buildWaveguides(quz::english());
}

QList<Substrate> makeSubstrates()
{
    return buildSubstrates(quz::english());
}

}  // namespace

// The H10 cut-off depends on a only. WR-90, with a = 22.86, gives 299.792458 / 45.72 ≈ 6.557 GHz.
double WaveguideStd::fc10() const
{
    return kC / (2 * a);
}

QString WaveguideStd::label() const
{
    const QString form = quz::tr("%1 — %2x%3 мм, %4-%5 ГГц%6", "%1 - %2x%3 mm, %4-%5 GHz%6");
    // Only computed GOST rows get the suffix.
    const QString calc = standard ? QString() : quz::tr(" (расч.)", " (calc.)");
    return form.arg(name, g(a, 5), g(b, 5), g(fmin, 4), g(fmax, 4), calc);
}

const QList<WaveguideStd>& waveguides()
{
    return perLanguage<WaveguideStd, &makeWaveguides>();
}

QStringList waveguideChoices()
{
    QStringList out;
    for (const WaveguideStd& w : waveguides())
        out.append(w.label());
    return out;
}

int defaultWaveguide()
{
    const QList<WaveguideStd>& table = waveguides();
    // The space after the designation rules out a longer designation with the same start. Without
    // a match, row 0 is used.
    for (int i = 0; i < table.size(); ++i)
        if (table[i].name.startsWith(QLatin1String("WR-90 ")))
            return i;
    return 0;
}

int waveguideForFreq(double f)
{
    const QList<WaveguideStd>& table = waveguides();
    // Nearest band centre on a log scale; strict '<' keeps the earlier row on a tie.
    const auto pick = [&](auto holds) {
        int best = -1;
        double bestD = 0;
        for (int i = 0; i < table.size(); ++i) {
            const WaveguideStd& w = table[i];
            // Only EIA/IEC rows are ever picked; GOST rows are skipped in both passes.
            if (!w.standard || !holds(w))
                continue;
            // E.g. for f = 10 GHz the first pass holds WR-112, WR-90 and WR-75, with centres
            // 8.525, 10.3 and 12.5. Their distances of 0.160, 0.030 and 0.223 pick WR-90.
            const double d = std::fabs(std::log(f / ((w.fmin + w.fmax) / 2)));
            if (best < 0 || d < bestD) {
                best = i;
                bestD = d;
            }
        }
        return best;
    };
    int i = pick([f](const WaveguideStd& w) { return w.fmin <= f && f <= w.fmax; });
    // When no band holds f, a wider window between 1.1 and 1.95 times the cut-off is tried;
    // failing that, the default row is returned.
    if (i < 0)
        i = pick([f](const WaveguideStd& w) { return 1.1 * w.fc10() < f && f < 1.95 * w.fc10(); });
    return i < 0 ? defaultWaveguide() : i;
}

const QList<Substrate>& substrates()
{
    return perLanguage<Substrate, &makeSubstrates>();
}

QStringList substrateChoices()
{
    // Rows follow the order of substrates(), with eps and h shown to six significant digits.
    const QString form = quz::tr("%1 — eps %2, h %3 мм", "%1 - eps %2, h %3 mm");
    QStringList out;
    for (const Substrate& s : substrates())
        out.append(form.arg(s.name, g(s.eps, 6), g(s.h, 6)));
    return out;
}

}  // namespace quz::samples
