#include "file_reason.h"

#include "dictionary.h"
#include "project.h"

namespace quz {

QString userFileReason(const std::string& reason)
{
    const QString text = QString::fromStdString(reason);
    if (english())
        return text;
    const qori18n::Dictionary& dictionary = qori18n::deliveredDictionary(QStringLiteral("QuzDesigner"));
    // A temporary file beside the target that could not be made: the system's text and the folder.
    const qsizetype folder = text.indexOf(QLatin1String(" ("));
    if (folder > 0 && text.endsWith(QLatin1Char(')'))) {
        const QString system = text.left(folder), russian = qori18n::translateWith(dictionary, system, true);
        if (russian != system)
            return russian + text.mid(folder);
    }
    return qori18n::translateWith(dictionary, text, true);
}

}  // namespace quz
