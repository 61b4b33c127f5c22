/*
 * Helpers shared by the task checks: numbers reread as the kernel reads them, port end nodes
 * snapped to the grid as the kernels snap them, shape predicates, label texts, and file-name tests
 * that append errors to the diagnostics. asWritten underlies portNodes, so every comparison uses
 * the values the task file actually carries. checkFileNamePart combines the CP1251 encoder's loss
 * flag with unsafeNameChar, so one name can add two errors.
 */
#include "checks_common.h"

#include "cp1251.h"
#include "geometry.h"
#include "numberformat.h"

#include <algorithm>
#include <cmath>

namespace quz::checks {

double asWritten(double value)
{
    // Formats the value and parses the text back, so checks compare the rounded number the task
    // file holds, not the exact double.
    return formatNumber(value).toDouble();
}

NodeSpan portNodes(const Project& project, const Port& port)
{
    const bool alongY = portAlongY(port.side);
    const double lo = asWritten(alongY ? project.box.yMin : project.box.xMin);
    const double hi = asWritten(alongY ? project.box.yMax : project.box.xMax);
    const double d = asWritten(project.delta);
    // The aperture is clamped two steps inside the box before snapping: with lo = 0, d = 0.5 and
    // port.from = 0.3, start becomes 1.0.
    const double start = std::max(lo + 2 * d, asWritten(port.from));
    const double end = std::min(hi - 2 * d, asWritten(port.to));
    // The kernels truncate after adding half a step.
    const auto node = [&](double c) {
        // With lo = 0, d = 0.5 and c = 1.3: v = 3.1, int gives 3, and the node is 1.5.
        const double v = (c - lo) / d + 0.5;
        // Beyond the int range the coordinate comes back unsnapped.
        return std::fabs(v) < 2147483647.0 ? lo + int(v) * d : c;
    };
    return {node(start), node(end)};
}

QString stoppedSteps(const Project& project)
{
    // A project with an S matrix gets the longer suffix that mentions the zeros.
    return project.sMatrix ? tr(" (RESULT 2, в .s нули)", " (RESULT 2, zeros in the .s)") : QStringLiteral(" (RESULT 2)");
}

QString shapeLabel(const Shape& shape)
{
    if (!shape.name.isEmpty())
        return shape.name;
    return tr("фигура %1", "shape %1").arg(shape.id);
}

bool moves(const Shape& shape)
{
    // A NaN component counts as moving: only an exact zero is a fixed block.
    return !(shape.vx == 0) || !(shape.vy == 0);
}

bool plasmaOn(const Shape& shape)
{
    const Plasma& p = shape.plasma;
    // Any one of the four switches is enough, whatever its value.
    return p.nOn || p.bOn || p.yOn || p.sigmaOn;
}

bool plainDielectric(const Shape& shape)
{
    return !plasmaOn(shape) && shape.material == Dielectric;
}

bool hasConcentration(const Shape& shape)
{
    const Plasma& p = shape.plasma;
    // A NaN density counts as non-zero, since only an exact zero fails the test.
    return p.nOn && (!(p.n == 0) || !p.nFile.trimmed().isEmpty() || !shape.nText.trimmed().isEmpty());
}

QChar unsafeNameChar(const QString& name)
{
    // Path separators and what Windows forbids in file names; what cmd and sh
    // expand even inside quotes; what the task language reads as a separator,
    // a comment, a bracket or a blank to drop.
    static const QString kUnsafe = QStringLiteral("/\\:*?\"<>|%$`^&;!()[]{}");
    for (QChar c : name) {
        // Rejects control codes below 0x20, DEL, any whitespace, and every character of the set.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSpace() || kUnsafe.contains(c))
            return c;
    }
    // A null character when every character passes, and also for an empty name.
    return QChar();
}

void checkFileNamePart(const QString& name, const QString& what, Diagnostics* diagnostics)
{
    bool lossy = false;
    // Only the loss flag is used; the encoded bytes are discarded.
    toCp1251(name, &lossy);
    if (lossy)
        diagnostics->errors.append(
            tr("%1 «%2» содержит символы, которых нет в CP1251: в именах файлов и в тексте задания на их месте "
               "окажется «?». Пишите латиницей или кириллицей",
               "%1 '%2' has characters that are not in CP1251: the file names and the task text would get '?' in "
               "their place. Write it in Latin or Cyrillic letters")
                .arg(what, name));
    const QChar bad = unsafeNameChar(name);
    if (bad.isNull())
        return;
    // A non-printable character is shown by its code: 0x7F gives "U+007F", with the hex digits
    // made upper case by toUpper.
    const QString shown = bad.isPrint()
                              ? QString(bad)
                              : QStringLiteral("U+%1").arg(bad.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    diagnostics->errors.append(
        tr("%1 «%2» содержит символ «%3», недопустимый в именах файлов: он сломает файл задания или сценарий "
           "запуска. Пишите буквами, цифрами, «_» и «-»",
           "%1 '%2' contains the character '%3', which is not allowed in file names: it would break the task file "
           "or the run scripts. Use letters, digits, '_' and '-'")
            .arg(what, name, shown));
}

}  // namespace quz::checks
