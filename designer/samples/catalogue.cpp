/*
 * Supplies the catalogue's section list and its full sample list through perLanguage, which hands
 * back a ready list for the current interface language. The look-ups then scan these lists, or the
 * reference table, one entry at a time and return pointers into them, so callers never own or free
 * what they get.
 */
#include "catalogue.h"

#include "per_language.h"

namespace quz::samples {

namespace {

QList<Section> makeSections()
{
    // Turns a Latin-1 id and the Russian and English texts into one Section; quz::tr keeps the
    // text of the current interface language.
    const auto s = [](const char* id, const char* titleRu, const char* titleEn, const char* subRu,
                      const char* subEn) {
        return Section{QString::fromLatin1(id), quz::tr(titleRu, titleEn), quz::tr(subRu, subEn)};
    };
    return {
        s("waveguide", "Волноводы и узлы", "Waveguides and components",
          "Стандартные сечения, неоднородности, фильтры", "Standard cross-sections, discontinuities, filters"),
        s("antenna", "Антенны", "Antennas", "Излучатели, рупоры, линзы, отражатели, решётки",
          "Radiators, horns, lenses, reflectors, arrays"),
        s("microstrip", "Микрополосковые", "Microstrip", "Планарная модель: линии, шлейфы, фильтры, ответвители",
          "Planar model: lines, stubs, filters, couplers"),
        s("media", "Среды, плазма, ЭПР", "Media, plasma, RCS", "Неоднородная eps, плазма, рассеяние на телах",
          "Inhomogeneous eps, plasma, scattering by bodies"),
        s("lesson", "Учебные задания", "Training tasks", "Авторские задания лабораторных работ",
          "Author's laboratory work tasks"),
    };
}

// Families append in this order, so all() and inSection() list samples family by family, with the
// lessons last.
QList<Sample> makeCatalogue()
{
    QList<Sample> list;
    addWaveguides(&list);
    addAntennas(&list);
    addMicrostrip(&list);
    addMedia(&list);
    addLessons(&list);
    return list;
}

}  // namespace

const QList<Section>& sections()
{
    return perLanguage<Section, &makeSections>();
}

const QList<Sample>& all()
{
    return perLanguage<Sample, &makeCatalogue>();
}

// The first sample with this id wins; an unknown id gives nullptr.
const Sample* find(const QString& id)
{
    for (const Sample& s : all())
        if (s.id == id)
            return &s;
    return nullptr;
}

// Keeps catalogue order; an unknown section gives an empty list.
QList<const Sample*> inSection(const QString& sectionId)
{
    QList<const Sample*> out;
    for (const Sample& s : all())
        if (s.section == sectionId)
            out.append(&s);
    return out;
}

// Samples without a reference result give nullptr, so callers must check before use.
const Baked* baked(const QString& id)
{
    for (const Baked& b : bakedTable())
        if (b.id == id)
            return &b;
    return nullptr;
}

}  // namespace quz::samples
