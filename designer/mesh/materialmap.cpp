/*
 * Maps a free-text body or material name to a proposed material kind and relative permittivity. It
 * tries a fixed table of English and Russian regular expressions in order. The first row whose
 * pattern occurs anywhere in the lower-cased text supplies every field of the guess, including
 * whether the body counts as air, and no match leaves the default guess. Each pattern is compiled
 * once per process and kept in a static cache.
 */
#include "materialmap.h"

#include <QHash>
#include <QRegularExpression>

namespace quz {

namespace {

// One candidate: a regular expression over lower-case text, the two interface labels, the material
// kind, its relative permittivity and whether the body is air. Metal rows carry eps 1.
struct Row {
    const char* pattern;
    const char* ru;
    const char* en;
    Material kind;
    double eps;
    bool air;
};

// Order decides between overlapping names: alumina before aluminium, acrylic glass before
// glass, named substrates before the generic one, perfect conductor before metal.
const Row kTable[] = {
    {"\\b(air|vacuum|void)\\b|воздух|вакуум", "воздух / вакуум", "air / vacuum", Dielectric, 1, true},
    {"absorb|поглот|eccosorb|\\bram\\b|радиопоглощ", "поглотитель", "absorber", Absorber, 1, false},
    {"\\bpmc\\b|magnetic\\s*wall|магнитн\\w*\\s*стен", "магнитная стенка", "magnetic wall", MagneticWall, 1, false},
    {"\\bfr-?4\\b|стеклотекстолит|fib(er|re)\\s*glass|\\bg-?10\\b", "FR-4 (eps 4.4)", "FR-4 (eps 4.4)", Dielectric, 4.4,
     false},
    {"ro-?4003|rogers\\s*4003", "Rogers RO4003C (eps 3.55)", "Rogers RO4003C (eps 3.55)", Dielectric, 3.55, false},
    {"ro-?4350|rogers\\s*4350", "Rogers RO4350B (eps 3.66)", "Rogers RO4350B (eps 3.66)", Dielectric, 3.66, false},
    {"5880|duroid", "RT/duroid 5880 (eps 2.2)", "RT/duroid 5880 (eps 2.2)", Dielectric, 2.2, false},
    {"ptfe|teflon|тефлон|фторопласт|polytetrafluoroethylene", "фторопласт / PTFE (eps 2.1)", "PTFE / Teflon (eps 2.1)",
     Dielectric, 2.1, false},
    {"alumina|al2o3|поликор|корунд|керамик|ceramic", "алюмооксидная керамика (eps 9.8)", "alumina ceramic (eps 9.8)",
     Dielectric, 9.8, false},
    {"quartz|fused\\s*silica|кварц", "кварц (eps 3.8)", "quartz (eps 3.8)", Dielectric, 3.8, false},
    {"pmma|plexi|acryl|оргстекл|perspex|lucite", "оргстекло (eps 2.6)", "acrylic glass (eps 2.6)", Dielectric, 2.6,
     false},
    {"glass|стекл", "стекло (eps 6)", "glass (eps 6)", Dielectric, 6, false},
    {"polyethylene|\\bhdpe\\b|\\bldpe\\b|\\bpe\\b|полиэтилен", "полиэтилен (eps 2.25)", "polyethylene (eps 2.25)",
     Dielectric, 2.25, false},
    {"polystyrene|полистирол|rexolite|рексолит", "полистирол (eps 2.55)", "polystyrene (eps 2.55)", Dielectric, 2.55,
     false},
    {"polypropylene|полипропилен", "полипропилен (eps 2.2)", "polypropylene (eps 2.2)", Dielectric, 2.2, false},
    {"\\babs\\b", "ABS-пластик (eps 2.8)", "ABS plastic (eps 2.8)", Dielectric, 2.8, false},
    {"\\bpla\\b", "PLA-пластик (eps 2.7)", "PLA plastic (eps 2.7)", Dielectric, 2.7, false},
    {"nylon|polyamide|капрон|полиамид", "полиамид (eps 3.5)", "polyamide (eps 3.5)", Dielectric, 3.5, false},
    {"silicon\\b|кремний", "кремний (eps 11.7)", "silicon (eps 11.7)", Dielectric, 11.7, false},
    {"\\bwater\\b|\\bвода\\b", "вода (eps 80)", "water (eps 80)", Dielectric, 80, false},
    {"rubber|резин", "резина (eps 3)", "rubber (eps 3)", Dielectric, 3, false},
    {"dielectric|диэлектрик|substrate|подложк", "диэлектрик (eps уточните)", "dielectric (check eps)", Dielectric, 2,
     false},
    {"\\bpec\\b|perfect\\s*(electric\\w*\\s*)?conductor|идеальн\\w*\\s*проводн", "идеальный проводник",
     "perfect conductor", Metal, 1, false},
    {"copper|\\bcu\\b|медь|медн|\\bм[0-3]\\b", "медь", "copper", Metal, 1, false},
    {"alumin|алюмин|\\bамг|\\bд16|\\b6061\\b|\\b7075\\b", "алюминий", "aluminium", Metal, 1, false},
    {"steel|stainless|\\baisi\\b|\\b12х18н10т\\b|стал|нерж|\\bст\\s?[0-9]", "сталь", "steel", Metal, 1, false},
    {"brass|латун|\\bл6[0-9]\\b", "латунь", "brass", Metal, 1, false},
    {"bronze|бронз", "бронза", "bronze", Metal, 1, false},
    {"silver|серебр|\\bag\\b", "серебро", "silver", Metal, 1, false},
    {"gold|золот|\\bau\\b", "золото", "gold", Metal, 1, false},
    {"titan|титан|\\bвт[0-9]", "титан", "titanium", Metal, 1, false},
    {"tungsten|вольфрам", "вольфрам", "tungsten", Metal, 1, false},
    {"nickel|никел|inconel|инконел", "никель", "nickel", Metal, 1, false},
    {"iron|желез|чугун", "железо", "iron", Metal, 1, false},
    {"zinc|цинк|\\btin\\b|олов|\\blead\\b|свин", "металл", "metal", Metal, 1, false},
    {"metal|металл|conductor|проводник", "металл", "metal", Metal, 1, false},
};

}  // namespace

MaterialGuess guessMaterial(const QString& text)
{
    MaterialGuess guess;
    // The patterns are written in lower case only, so lowering the text is what makes matching
    // case-insensitive. "FR4 Board" becomes "fr4 board" and matches the FR-4 row, giving eps 4.4.
    const QString lower = text.toLower();
    // Empty or whitespace-only text returns the default guess: not matched, Metal, eps 1, no
    // label.
    if (lower.trimmed().isEmpty())
        return guess;
    // Compiled once per process, on first use of each row.
    static QHash<const char*, QRegularExpression> cache;
    for (const Row& row : kTable) {
        // The cache is keyed by the pattern's pointer, which stays the same across calls because
        // the rows live in a static array.
        auto it = cache.find(row.pattern);
        if (it == cache.end())
            it = cache.insert(row.pattern, QRegularExpression(QString::fromUtf8(row.pattern),
                                                              QRegularExpression::UseUnicodePropertiesOption));
        // match() searches anywhere in the text, so "alumina substrate" stops at the alumina row
        // with eps 9.8 before it reaches the generic substrate row.
        if (!it->match(lower).hasMatch())
            continue;
        guess.matched = true;
        guess.air = row.air;
        guess.kind = row.kind;
        guess.eps = row.eps;
        // The label is one of the row's two names; kind, eps and air are copied unchanged.
        guess.label = tr(row.ru, row.en);
        return guess;
    }
    // No row matched, so matched stays false and kind stays Metal.
    return guess;
}

}  // namespace quz
