/*
 * Merges the steps read from a task file into one Project. Each step's shapes and ports are
 * matched by text keys, and new ones are copied in under block numbers that are unique across both
 * kinds. foldSteps then turns the remaining differences between steps into an excitation queue,
 * variants or sweep settings, output file names and flags. Numbering keeps the taken ids for the
 * whole fold. distinctLists groups steps whose sorted id lists coincide. A warning is appended
 * wherever the model cannot express what the file had.
 */
#include "fold_steps.h"

#include "geometry.h"
#include "reconstruct.h"
#include "sigfile.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quz {
namespace reader {

namespace {

QString num(double v)
{
    // Twelve significant digits, so values that print alike at this precision produce equal keys.
    return QString::number(v, 'g', 12);
}

QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

QString withoutTrailingUnderscores(QString text)
{
    while (text.endsWith(QLatin1Char('_')))
        text.chop(1);
    return text;
}

// Common prefix of names without its trailing "_", else the first name.
QString baseOfNames(const QStringList& names)
{
    // A single name is returned as it is, and an empty list gives an empty string.
    if (names.size() < 2)
        return names.value(0);
    const QString prefix = withoutTrailingUnderscores(commonPrefix(names));
    return prefix.isEmpty() ? names.first() : prefix;
}

// Distinct lists in order of first appearance; `which` receives the list index of each entry.
QList<QList<int>> distinctLists(const QList<QList<int>>& lists, QList<int>* which)
{
    // Each list is a copy, sorted before comparing, so order within a step does not matter. For
    // example, lists [3,1], [1,3] and [2] give distinct [[1,3],[2]] with which = [0,0,1].
    QList<QList<int>> distinct;
    for (QList<int> l : lists) {
        std::sort(l.begin(), l.end());
        qsizetype index = distinct.indexOf(l);
        if (index < 0) {
            index = distinct.size();
            distinct.append(l);
        }
        which->append(int(index));
    }
    return distinct;
}

// One instance serves shapes and ports alike, so a port cannot keep a number a shape already
// holds. The moves maps count, per original number, how many later holders were renumbered.
struct Numbering {
    QSet<int> taken;
    int largest = 0;
    QMap<int, int> shapeMoves;
    QMap<int, int> portMoves;

    int assign(int id, QMap<int, int>* moves)
    {
        // A number already in use is replaced by the one freeBlockNumber gives from largest and
        // taken; the first holder keeps it.
        if (taken.contains(id)) {
            ++(*moves)[id];
            id = freeBlockNumber(largest, taken);
        }
        taken.insert(id);
        largest = std::max(largest, id);
        return id;
    }
};

int fieldsMode(const QList<StepModel>& steps, bool referenceSweep, QStringList* warnings)
{
    // Result 0 means nowhere, 1 only the first step, 2 every step. With a reference sweep, step 0
    // is the reference, so fields only at step 1, or at all steps but step 0, map to 1 and 2. For
    // example, n=4 with k=2 elsewhere warns and gives 2.
    const int n = int(steps.size());
    int k = 0;
    for (const StepModel& s : steps)
        k += s.output.fields ? 1 : 0;
    if (k == 0)
        return 0;
    if (k == n)
        return 2;
    if (k == 1 && steps.first().output.fields)
        return 1;
    if (referenceSweep && n >= 2) {
        if (k == 1 && steps.at(1).output.fields)
            return 1;
        if (k == n - 1 && !steps.first().output.fields)
            return 2;
    }
    warnings->append(tr("поля выгружаются на %1 шагах из %2 — модель знает только «нигде», «на первом» и «на всех», "
                        "выбрано «на всех»",
                        "fields are exported at %1 of %2 steps - the model knows only \"nowhere\", \"only at the first "
                        "step\" and \"at every step\"; \"at every step\" is selected")
                         .arg(k)
                         .arg(n));
    return 2;
}

}  // namespace

QString shapeKey(const Shape& s)
{
    // Shapes whose fields all agree here count as the same shape. The file and origin enter only
    // when they are in use, so leftovers in unused fields do not split shapes.
    const EpsProfile& e = s.epsProfile;
    const Plasma& p = s.plasma;
    const QStringList fields{shapeGeometryKey(s),
                             QString::number(int(s.material)),
                             num(s.eps),
                             e.formula,
                             e.fromFile ? e.file : QString(),
                             e.ownOrigin ? num(e.origin.x()) : QString(),
                             e.ownOrigin ? num(e.origin.y()) : QString(),
                             flag(p.nOn),
                             num(p.n),
                             p.nFile,
                             flag(p.bOn),
                             num(p.b),
                             p.bFile,
                             flag(p.yOn),
                             num(p.y),
                             p.yFile,
                             flag(p.sigmaOn),
                             num(p.sigma)};
    return fields.join(QLatin1Char('|'));
}

QString portKey(const Port& p)
{
    // Every port without its own plane gets the same placeholder text in that field, so such ports
    // still match one another.
    const double plane = p.ownPlane ? p.plane : std::numeric_limits<double>::quiet_NaN();
    return QStringList{QString::number(int(p.side)), num(p.from), num(p.to), num(plane), QString::number(int(p.mode))}
        .join(QLatin1Char('|'));
}

void foldSteps(Project* project, const QList<StepModel>& steps, const SweepMarker* marker,
               const QHash<int, QString>& labels, const QStringList& titles, QStringList* warnings)
{
    Project& pr = *project;
    const int n = int(steps.size());
    if (n == 0)
        return;

    // The reference step of a sweep shows the scene without the rotated shapes: fold it last,
    // so that the rotated shapes keep their places in the list.
    QList<int> order;
    // Example: with n=3 and a reference step, the fold order is 1, 2, 0.
    const bool referenceFirst = marker && marker->reference && n >= 2;
    for (int i = referenceFirst ? 1 : 0; i < n; ++i)
        order.append(i);
    if (referenceFirst)
        order.append(0);

    QHash<QString, int> shapeTable;
    QHash<QString, int> portTable;
    Numbering numbers;
    QList<QList<int>> stepShapes(n), stepActive(n);
    QList<int> rotated;
    QList<int> portFirstStep;  // per project port, the step it was first read from
    QSet<int> signalTaken;  // project ports whose signal comes from a step that excites them

    // Steps that share one list of shapes (a step macro read once) are folded once.
    QHash<const Shape*, int> foldedLists;
    for (int si : order) {
        const StepModel& step = steps.at(si);
        // The key is the data pointer that shared QList copies have in common. A step whose list
        // was already folded reuses that step's id list and folds nothing.
        const int folded = step.shapes.isEmpty() ? -1 : foldedLists.value(step.shapes.constData(), -1);
        if (folded >= 0)
            stepShapes[si] = stepShapes.at(folded);
        else if (!step.shapes.isEmpty())
            foldedLists.insert(step.shapes.constData(), si);
        const QList<Shape> toFold = folded >= 0 ? QList<Shape>() : step.shapes;
        countShapes(ShapeStage::Folded, toFold.size());
        // cursor is the project position of the shape last matched or inserted in this step, so
        // new shapes go right after it. For example, steps [a,c] then [a,b,c] give a, b, c.
        int cursor = -1;
        // The kernels add up blocks that repeat within a step (two equal dielectrics double the
        // increment), so each repetition stays a shape of its own.
        QHash<QString, int> occurrences;
        for (const Shape& s : toFold) {
            QString key = shapeKey(s);
            const int occurrence = ++occurrences[key];
            // The second equal shape within one step gets the key suffix "|#2", so it matches only
            // a second occurrence in other steps.
            if (occurrence > 1)
                key += QStringLiteral("|#%1").arg(occurrence);
            if (shapeTable.contains(key)) {
                cursor = shapeTable.value(key);
            } else {
                Shape copy = s;
                copy.id = numbers.assign(s.id, &numbers.shapeMoves);
                copy.name = labels.contains(s.id) ? labels.value(s.id) : tr("фигура %1", "shape %1").arg(copy.id);
                const int at = cursor + 1;
                pr.shapes.insert(at, copy);
                // Insertion shifts later shapes by one, so stored positions at or after the
                // insertion point are moved up to stay valid.
                for (auto it = shapeTable.begin(); it != shapeTable.end(); ++it)
                    if (it.value() >= at)
                        ++it.value();
                shapeTable.insert(key, at);
                cursor = at;
            }
            Shape& target = pr.shapes[cursor];
            // A file name kept in a profile that is not read from a file is carried over only if
            // the project shape has none yet.
            if (!s.epsProfile.fromFile && !s.epsProfile.file.isEmpty() && target.epsProfile.file.isEmpty())
                target.epsProfile.file = s.epsProfile.file;
            stepShapes[si].append(target.id);
            // marker->blocks holds ids as read, while rotated collects project ids.
            if (marker && marker->blocks.contains(s.id) && !rotated.contains(target.id))
                rotated.append(target.id);
        }
        for (const Port& p : step.ports) {
            const QString key = portKey(p);
            int index = portTable.value(key, -1);
            if (index < 0) {
                Port copy = p;
                copy.id = numbers.assign(p.id, &numbers.portMoves);
                pr.ports.append(copy);
                index = int(pr.ports.size()) - 1;
                // Labels are looked up by the port's id as read. The fallback name counts project
                // ports from 1, not block numbers.
                pr.ports[index].name = labels.contains(p.id) ? labels.value(p.id)
                                                             : tr("вход %1", "port %1").arg(index + 1);
                portTable.insert(key, index);
                portFirstStep.append(si);
            }
            if (p.active) {
                stepActive[si].append(pr.ports.at(index).id);
                // A queued port is passive in the steps that excite another one, where its
                // signal is not written: it takes its signal from the first step that excites it.
                if (!signalTaken.contains(index)) {
                    Port& target = pr.ports[index];
                    target.signal = p.signal;
                    target.wave = p.wave;
                    target.sigFile = p.sigFile;
                }
                signalTaken.insert(index);
            }
        }
    }

    // The map counts the renumbered shapes, so adding one gives the number of shapes that used the
    // number.
    for (auto it = numbers.shapeMoves.cbegin(); it != numbers.shapeMoves.cend(); ++it)
        warnings->append(tr("номер блока %1 занят %2 разными фигурами — всем, кроме первой, выданы свободные номера. На "
                            "расчёт это не влияет: номер блока произвольный, важна лишь уникальность",
                            "block number %1 is used by %2 different shapes - all but the first were given free "
                            "numbers. This does not affect the computation: the block number is arbitrary, only "
                            "uniqueness matters")
                             .arg(it.key())
                             .arg(it.value() + 1));
    for (auto it = numbers.portMoves.cbegin(); it != numbers.portMoves.cend(); ++it)
        warnings->append(tr("номер блока %1 занят и фигурой, и входом (%2 раза) — входу выдан свободный номер",
                            "block number %1 is used both by a shape and by a port (%2 times) - the port was given a "
                            "free number")
                             .arg(it.key())
                             .arg(it.value()));

    for (const StepModel& s : steps) {
        // Frequencies within 1e-9 of one already listed are not added again; frequencies already
        // in the project stay.
        const bool listed = std::any_of(pr.freqs.cbegin(), pr.freqs.cend(),
                                        [&s](double f) { return std::fabs(f - s.freq) <= 1e-9; });
        if (!listed)
            pr.freqs.append(s.freq);
    }

    // Excitation queue: one active port per step, in the order the steps excite them.
    QList<int> activeWhich;
    const QList<QList<int>> activeSets = distinctLists(stepActive, &activeWhich);
    // A queue is built only when steps differ and each distinct set is one port, ordered by first
    // appearance. With a single set, the excitation list is not touched.
    if (activeSets.size() > 1) {
        const bool single = std::all_of(activeSets.cbegin(), activeSets.cend(),
                                        [](const QList<int>& l) { return l.size() == 1; });
        if (single) {
            for (const QList<int>& l : activeSets)
                pr.excitation.append(l.first());
        } else {
            warnings->append(tr("шаги отличаются набором активных входов, но не по одному входу на шаг — очередь "
                                "возбуждений не восстановлена, взят первый шаг",
                                "the steps differ in the set of active ports, but not one port per step - the "
                                "excitation queue is not restored, the first step is taken"));
        }
    }
    // Ports get the active set of the first step in the list, which exists because n is at least
    // 1.
    for (Port& p : pr.ports)
        p.active = activeSets.first().contains(p.id);

    // Shape sets name themselves by the signal file of the first step that computes them.
    QList<int> shapeWhich;
    const QList<QList<int>> shapeSets = distinctLists(stepShapes, &shapeWhich);
    QStringList setNames;
    for (int j = 0; j < shapeSets.size(); ++j) {
        // shapeWhich.indexOf(j) finds the first step in file order that computes set j.
        const StepModel& first = steps.at(int(shapeWhich.indexOf(j)));
        QString name = stripFreqSuffix(first.output.file, first.freq);
        if (pr.excitation.size() > 1)
            name = stripExciterSuffix(name);
        setNames.append(name);
    }
    QString base = setNames.first();

    if (marker) {
        QStringList names;
        for (const StepModel& s : steps)
            names.append(stripSweepSuffix(stripFreqSuffix(s.output.file, s.freq)));
        const QString prefix = withoutTrailingUnderscores(commonPrefix(names));
        if (!prefix.isEmpty())
            base = prefix;
        pr.sweep = true;
        pr.sweepShapes = rotated;
        pr.pivot = marker->pivot;
        pr.sweepAngles = marker->angles;
        pr.sweepReference = marker->reference;
        Project probe = pr;
        probe.pivotAuto = true;
        const QPointF automatic = sweepPivot(probe);
        // The pivot counts as automatic when the automatic pivot, computed on a copy with
        // pivotAuto set, lies within 1e-6 of the file's pivot.
        pr.pivotAuto = std::hypot(automatic.x() - marker->pivot.x(), automatic.y() - marker->pivot.y()) <= 1e-6;
    } else if (shapeSets.size() > 1) {
        const QString prefix = withoutTrailingUnderscores(commonPrefix(setNames));
        QStringList suffixes;
        bool usable = !prefix.isEmpty();
        for (const QString& name : setNames) {
            // For example, if the common prefix is "cell_", the prefix becomes "cell" and the
            // names "cell_open" and "cell_shut" give the suffixes "open" and "shut". An empty or
            // repeated suffix falls back to v1, v2 and so on.
            QString suffix = name.mid(prefix.size());
            while (suffix.startsWith(QLatin1Char('_')))
                suffix.remove(0, 1);
            usable = usable && !suffix.isEmpty() && !suffixes.contains(suffix);
            suffixes.append(suffix);
        }
        if (usable) {
            base = prefix;
        } else {
            suffixes.clear();
            for (int j = 0; j < shapeSets.size(); ++j)
                suffixes.append(QStringLiteral("v%1").arg(j + 1));
            warnings->append(tr("шаги считают разные наборы фигур; имена файлов не дают понять, как называются варианты "
                                "— им выданы метки v1, v2, …",
                                "the steps compute different sets of shapes; the file names do not tell what the "
                                "variants are called - they were given the labels v1, v2, ..."));
        }
        for (int j = 0; j < shapeSets.size(); ++j) {
            Variant v;
            v.suffix = suffixes.at(j);
            // Titles are used only when there is exactly one per shape set.
            v.title = titles.size() == shapeSets.size() ? titles.at(j) : v.suffix;
            // A variant disables every project shape outside its set, including shapes that only
            // other steps compute.
            for (const Shape& s : pr.shapes)
                if (!shapeSets.at(j).contains(s.id))
                    v.disabled.append(s.id);
            pr.variants.append(v);
        }
    }
    pr.outFile = base;

    pr.topology = std::any_of(steps.cbegin(), steps.cend(), [](const StepModel& s) { return s.output.topology; });
    pr.fields = fieldsMode(steps, marker && marker->reference, warnings);

    pr.sMatrix = std::any_of(steps.cbegin(), steps.cend(), [](const StepModel& s) { return s.output.smatrix; });
    // first is set in the loop because sMatrix is true only if some step has an S-matrix. File
    // names lose their sweep suffix only for a sweep.
    if (pr.sMatrix) {
        QStringList names;
        const StepModel* first = nullptr;
        for (const StepModel& s : steps) {
            if (!s.output.smatrix)
                continue;
            if (!first)
                first = &s;
            const QString name = marker ? stripSweepSuffix(s.output.smatrixFile) : s.output.smatrixFile;
            if (!names.contains(name))
                names.append(name);
        }
        pr.sFile = baseOfNames(names);
        if (!first->output.smatrixNoWindow) {
            pr.sTMin = first->output.smatrixTmin;
            pr.sTMax = first->output.smatrixTmax;
            pr.sWindowAlways = true;
        } else {
            pr.sWindowAlways = false;
            // Steps that excite a kernel-formula port still carry the window of the task.
            for (const StepModel& s : steps)
                if (s.output.smatrix && !s.output.smatrixNoWindow) {
                    pr.sTMin = s.output.smatrixTmin;
                    pr.sTMax = s.output.smatrixTmax;
                    break;
                }
            if (!hasFileSignal(pr))
                warnings->append(tr("SMATRIX без окна T_min; T_max законен только при входе с файлом сигнала — в "
                                    "одночастотном режиме ядро такой шаг отвергнет. При сохранении будет записано окно "
                                    "со страницы «Вывод данных»",
                                    "SMATRIX without a T_min; T_max window is valid only for a port with a signal file - "
                                    "in single-frequency mode the kernel will reject such a step. When saving, the "
                                    "window from the \"Output\" page will be written"));
        }
    }

    pr.pattern = std::any_of(steps.cbegin(), steps.cend(), [](const StepModel& s) { return s.output.pattern; });
    if (pr.pattern) {
        QStringList names;
        const StepModel* first = nullptr;
        for (const StepModel& s : steps) {
            if (!s.output.pattern)
                continue;
            if (!first)
                first = &s;
            QString name = stripFreqSuffix(s.output.patternFile, s.freq);
            // For a sweep, the sweep suffix is stripped; otherwise the exciter suffix is.
            name = marker ? stripSweepSuffix(name) : stripExciterSuffix(name);
            if (!names.contains(name))
                names.append(name);
        }
        pr.patternFile = baseOfNames(names);
        pr.patternTMin = first->output.patternTmin;
        pr.patternTMax = first->output.patternTmax;
    }

    if (pr.outFile.isEmpty())
        warnings->append(tr("в #OUTPUT не нашлось строки FILE — имя файла сигналов пусто",
                            "#OUTPUT has no FILE line - the signal file name is empty"));
    // The project name is "task" only when the first step's FILE is empty; otherwise it is the
    // base chosen above.
    pr.name = steps.first().output.file.isEmpty() ? QStringLiteral("task") : base;

    for (int i = 0; i < pr.ports.size(); ++i) {
        Port& p = pr.ports[i];
        // The port's W was read in its first step, in the geometry of that step's variant.
        const int set = shapeWhich.value(portFirstStep.value(i));
        const Variant* variant = pr.variants.isEmpty() ? nullptr : &pr.variants.at(set);
        const double medium = portMediumEps(pr, p, variant);
        // NaN means W was empty. The port is then set to vacuum and marked automatic, with a
        // warning only if the surrounding medium differs.
        if (std::isnan(p.eps)) {
            p.eps = 1;
            p.epsAuto = true;
            if (medium != 1)
                warnings->append(tr("вход «%1» стоит в среде eps = %2, а параметр W (добавка eps-1) в файле пуст — вход "
                                    "согласован с вакуумом. При сохранении будет записана добавка %3",
                                    "port '%1' is in a medium with eps = %2, but the W parameter (eps-1 increment) in "
                                    "the file is empty - the port is matched to vacuum. When saving, the increment %3 "
                                    "will be written")
                                     .arg(p.name, QStringLiteral("%1").arg(medium),
                                          QStringLiteral("%1").arg(medium - 1)));
        } else {
            p.epsAuto = std::fabs(p.eps - medium) <= 1e-9;
        }
    }

    // A mismatch means some differences between steps, such as per-step settings the model does
    // not keep, were lost in the fold.
    if (pr.stepCount() != n)
        warnings->append(tr("в файле %1 шагов, а из разобранной модели получится %2 — часть различий между шагами модель "
                            "не выражает",
                            "the file has %1 steps, but the parsed model will give %2 - the model cannot express some "
                            "of the differences between the steps")
                             .arg(n)
                             .arg(pr.stepCount()));
}

}  // namespace reader
}  // namespace quz
