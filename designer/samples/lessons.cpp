// The built-in lessons: author's task files compiled in as resources and read with the
// designer's own reader, so a lesson opens exactly as "Open existing" would open it.
#include "catalogue.h"
#include "lessons.h"

#include "cp1251.h"
#include "read_quz.h"
#include "timing.h"

#include <QFile>

#include <cmath>

namespace quz::samples {

namespace {

// A lesson as plain literals: file names the resource under :/lessons/, and kernel 1 selects the X
// kernel while any other value selects H.
struct Lesson {
    const char* id;
    const char* file;
    int kernel;
    const char* titleRu;
    const char* titleEn;
    const char* summaryRu;
    const char* summaryEn;
    const char* descriptionRu;
    const char* descriptionEn;
};

// Lessons appear in the "lesson" section in the order of this table.
const Lesson kLessons[] = {
    {"les_lr1_wg", "LR1_wg.quz", 0, "ЛР1: волновод с диэлектрической вставкой",
     "Lab 1: waveguide with a dielectric insert", "Свип по частоте, WR-229, вставка eps = 2",
     "Frequency sweep, WR-229, insert eps = 2",
     "Лабораторная работа 1. Прямоугольный волновод R40 / WR-229 с диэлектрической вставкой, свип 3.3-4.9 ГГц. "
     "Порт 1 активный, порт 2 пассивный; поле и топология выгружаются только на первом шаге.",
     "Laboratory work 1. Rectangular waveguide R40 / WR-229 with a dielectric insert, sweep 3.3-4.9 GHz. Port 1 "
     "is active, port 2 is passive; fields and topology are exported only at the first step."},
    {"les_lr1_horn", "LR1_rupor.quz", 0, "ЛР1: рупор", "Lab 1: horn", "Рупор в открытом пространстве, H-мода",
     "Horn in open space, H-mode",
     "Лабораторная работа 1. Питающий волновод плавно раскрывается в апертуру; за раскрывом — открытая область, "
     "ограниченная поглотителем. Диаграмма направленности пишется для QOR_WQ.",
     "Laboratory work 1. The feed waveguide smoothly flares into the aperture; beyond the flare there is an open "
     "region bounded by an absorber. The radiation pattern is written for QOR_WQ."},
    {"les_lr2_plasma", "LR2_plasma.quz", 1, "ЛР2: замагниченная плазма", "Lab 2: magnetized plasma",
     "Квадрат плазмы с подмагничиванием в волноводе", "Square of magnetized plasma in a waveguide",
     "Лабораторная работа 2. Небольшой квадрат плазмы в центре волновода вместе с магнитным полем в той же "
     "области — гиротропная среда. Считается ядром X-моды.",
     "Laboratory work 2. A small square of plasma in the center of the waveguide together with a magnetic field "
     "in the same region, i.e. a gyrotropic medium. Computed by the X-mode kernel."},
    {"les_lr2_horn", "LR2_rupor.quz", 1, "ЛР2: рупор, X-мода", "Lab 2: horn, X-mode",
     "Тот же рупор, посчитанный X-модой", "The same horn computed in X-mode",
     "Лабораторная работа 2. Тот же рупор, что в ЛР1, но для ядра X-моды. Сравните ДН двух ядер: для металла "
     "в вакууме они совпадают, различаются ядра там, где действует плазма.",
     "Laboratory work 2. The same horn as in Lab 1, but for the X-mode kernel. Compare the radiation patterns of "
     "the two kernels: for metal in vacuum they agree; the kernels differ where a plasma acts."},
    {"les_demo_h", "demo_h.quz", 0, "Демо: плоский волновод (H)", "Demo: parallel-plate waveguide (H)",
     "Короткий учебный пример из поставки ядра", "Short training example shipped with the kernel",
     "Самодостаточный учебный пример из поставки QOR Suite: канал из двух металлических полос, вход слева, "
     "поглотитель по краям. Маленькая сетка — считается быстро.",
     "Self-contained training example shipped with QOR Suite: a channel of two metal strips, a port on the left, "
     "an absorber along the edges. Small grid, so it computes quickly."},
    {"les_demo_x", "demo_x.quz", 1, "Демо: плоский волновод (X)", "Demo: parallel-plate waveguide (X)",
     "Тот же пример для ядра X-моды", "The same example for the X-mode kernel",
     "Учебный пример из поставки QOR Suite для ядра X-моды. Формат файла и заголовок #QOR_KV_H у обеих мод "
     "одинаковые — отдельного #QOR_KV_X не существует.",
     "Training example shipped with QOR Suite for the X-mode kernel. The file format and the #QOR_KV_H header "
     "are the same for both modes; a separate #QOR_KV_X does not exist."},
    {"les_horn_demo", "horn_demo.quz", 0, "Планарный рупор с рамкой поглотителя",
     "Planar horn with an absorber frame", "Демо-задание пакета: излучающий рупор в открытой области",
     "Package demo task: a radiating horn in an open region",
     "Задание из демонстрационного набора QOR Suite: питающий канал плавно раскрывается в апертуру и излучает в "
     "пространство, ограниченное рамкой поглотителя. Отрезки стенок записаны с повтором вершины — программа "
     "читает это без замечаний.",
     "Task from the QOR Suite demo set: the feed channel smoothly flares into the aperture and radiates into the "
     "space bounded by an absorber frame. Wall segments are written with a repeated vertex; the program reads "
     "this without issues."},
};

// Up to 15 significant digits with trailing zeros dropped, so window bounds in the note read like
// 30 rather than 30.000000.
QString shortNumber(double x)
{
    return QString::number(x, 'g', 15);
}

// Reads the lesson afresh on every call. If the resource cannot be opened, the Build carries only
// a default project and one note naming the file.
Build readLesson(const Lesson& lesson)
{
    Build b;
    const QString file = QString::fromLatin1(lesson.file);
    QFile f(QStringLiteral(":/lessons/") + file);
    if (!f.open(QIODevice::ReadOnly)) {
        b.notes.append(quz::tr("Не удалось прочитать встроенное задание %1", "Could not read the built-in task %1").arg(file));
        return b;
    }
    const QString text = quz::decodeQuzBytes(f.readAll());
    const quz::ReadResult r = quz::readQuzText(text, QString(), false);
    b.project = r.project;
    // The task name is the file name up to its first dot, for example LR1_wg.
    b.project.name = file.section(QLatin1Char('.'), 0, 0);
    // The kernel in the table overrides whatever the file itself selects.
    b.project.kernel = lesson.kernel == 1 ? quz::X : quz::H;
    // The text is copied because replace() changes it in place. Carriage returns are removed so
    // that only newlines split the header lines.
    b.project.description = lessons::headerDescription(QString(text).replace(QLatin1Char('\r'), QString()));

    // Two fixed result rows: the number of calculation steps, and shapes over ports.
    b.rows.append({quz::tr("Шагов расчёта", "Calculation steps"), QString::number(b.project.stepCount())});
    b.rows.append({quz::tr("Фигур / входов", "Shapes / ports"),
                   QStringLiteral("%1 / %2").arg(b.project.shapes.size()).arg(b.project.ports.size())});

    b.notes.append(quz::tr("Авторское задание прочитано так же, как «Открыть готовое». Сохранив его, вы получите то "
                           "же задание, записанное генератором: макросы-константы автора раскроются в числа.",
                           "The author's task was read the same way as by \"Open existing\". If you save it, you will "
                           "get the same task written by the generator: the author's constant macros will be expanded "
                           "into numbers."));
    // Each reader warning follows the fixed note, prefixed so the user can tell it apart.
    for (const QString& w : r.warnings)
        b.notes.append(quz::tr("При чтении: ", "While reading: ") + w);

    quz::Project& p = b.project;
    // Only when pattern output is on and the author's window would not close. The window is then
    // moved to start at three quarters of the run and end at the safe end. For a 40 ns run the
    // start is 30 ns. If the safe end does not lie after that start, the author's window and the
    // notes stay as they were.
    if (p.pattern && !quz::patternWindowCloses(p, p.patternTMin, p.patternTMax)) {
        const double t = p.time;
        const double s = 0.75 * t;
        const double e = quz::patternWindowSafeEnd(p, s, t);
        if (s < e) {
            b.notes.append(quz::tr("Окно диаграммы направленности автора (%1...%2 нс) ядро не закрыло бы: счёт идёт до "
                                   "%3 нс. Окно перенесено на %4...%5 нс.",
                                   "The kernel would not close the author's radiation pattern window (%1...%2 ns): the "
                                   "run lasts until %3 ns. The window has been moved to %4...%5 ns.")
                               .arg(shortNumber(p.patternTMin), shortNumber(p.patternTMax), shortNumber(t),
                                    shortNumber(s), shortNumber(e)));
            p.patternTMin = s;
            p.patternTMax = e;
        }
    }
    return b;
}

}  // namespace

namespace lessons {

// Collects the author's description from the file head. Lines starting with '!' supply text, and
// any first '#' line other than the #QOR_KV_H header stops the scan. Other lines are passed over.
// Example: "#QOR_KV_H", "! ====", "! Lab 1", "#GRID" yields just "Lab 1".
QString headerDescription(const QString& text)
{
    QStringList lines;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('#'))) {
            if (line.startsWith(QLatin1String("#QOR_KV_H")))
                continue;
            break;
        }
        if (!line.startsWith(QLatin1Char('!')))
            continue;
        const QString rest = line.mid(1).trimmed();
        // Empty comments and ==== or ---- ruler lines carry no text and are skipped.
        if (rest.isEmpty() || rest.startsWith(QLatin1String("====")) || rest.startsWith(QLatin1String("----")))
            continue;
        lines.append(rest);
        // At most 12 lines are kept, which bounds the length of the description.
        if (lines.size() == 12)
            break;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace lessons

void addLessons(QList<Sample>* list)
{
    // The language is read once per call, so every text of every lesson comes from the same
    // language. The literals are UTF-8, hence fromUtf8.
    const bool en = quz::english();
    const auto pick = [en](const char* ru, const char* e) { return QString::fromUtf8(en ? e : ru); };
    for (const Lesson& l : kLessons) {
        Sample s;
        s.id = QString::fromLatin1(l.id);
        s.section = QStringLiteral("lesson");
        s.title = pick(l.titleRu, l.titleEn);
        s.summary = pick(l.summaryRu, l.summaryEn);
        s.description = pick(l.descriptionRu, l.descriptionEn);
        s.source = QStringLiteral("QOR Suite, samples/") + QString::fromLatin1(l.file);
        s.kernel = l.kernel;
        // The build function ignores the parameter values and reads the lesson file each time it
        // is called.
        const Lesson copy = l;
        s.build = [copy](const Values&) { return readLesson(copy); };
        list->append(s);
    }
}

}  // namespace quz::samples
