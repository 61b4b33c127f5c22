/*
 * Helpers for the sample library page that need no window: word search, preview sizing, escaped
 * label-value tables and a guarded call to make().
 */
#include "library.h"

#include <algorithm>
#include <exception>

namespace quz::samples::library {

bool matches(const QString& haystack, const QString& query)
{
    // Each blank-separated word must occur in haystack, so "slab  wave" matches only if both words
    // occur. An empty query yields no words, so the loop never runs and the result is true.
    for (const QString& word : query.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!haystack.contains(word, Qt::CaseInsensitive))
            return false;
    return true;
}

int previewHeight(const quz::Project& project, int width)
{
    const double w = project.box.xMax - project.box.xMin;
    // A box of zero or negative width falls back to ratio 0.5. Example: box 100 by 50 at width 400
    // gives 400·0.5·1.08 = 216, plus 16 = 232; width 200 counts as 300 and gives 178.
    const double ratio = w > 0 ? (project.box.yMax - project.box.yMin) / w : 0.5;
    const int h = static_cast<int>(std::max(width, 300) * ratio * 1.08) + 16;
    return std::clamp(h, 110, 300);
}

QString rowsHtml(const QList<Row>& rows)
{
    QString html = QStringLiteral("<table cellspacing='0' cellpadding='3' width='100%'>");
    for (const Row& r : rows)
        html += QStringLiteral("<tr><td style='color:#9fb0c8; padding-right:10px;' valign='top'>%1</td>"
                               "<td valign='top'>%2</td></tr>")
                    .arg(r.label.toHtmlEscaped(), r.value.toHtmlEscaped());
    return html + QStringLiteral("</table>");
}

Build makeSafely(const Sample& sample, const Values& values)
{
    QString why;
    try {
        return make(sample, values);
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    } catch (...) {
        why = quz::tr("неизвестная ошибка", "unknown error");
    }
    Build b;
    b.notes.append(quz::tr("Образец «%1» не удалось построить: %2. Попробуйте другие параметры.",
                           "The sample “%1” could not be built: %2. Try other parameters.")
                       .arg(sample.title, why));
    return b;
}

}  // namespace quz::samples::library
