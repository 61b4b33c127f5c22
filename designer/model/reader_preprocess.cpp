/*
 * Preprocesses a task text in a fixed order: splits it into newline-terminated records with '!'
 * comments cut, joins lines continued by a double backslash, splices in the files of '#include'
 * lines found in the task folder, then expands '#define' macros. Records are the unit throughout,
 * so a directive may share a record with text before it and a splice or a cut touches one list
 * entry. Problems go to the result's warnings; a stage that meets its include, definition or size
 * bound notes it in limits and stops, leaving the text as far as it got.
 */
#include "reader_preprocess.h"

#include "cp1251.h"
#include "project.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace quz {
namespace reader {

namespace {

const QLatin1String kInclude("#include");
const QLatin1String kDefine("#define");
// The include budget counts every directive met, nested ones too, so a file including itself stops
// after 64 splices; the definition budget counts definitions whether they parse or not.
const int kIncludeBudget = 64;
const int kDefinitionBudget = 1024;

bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII letters, digits and underscore; any other character, Cyrillic letters included,
    // ends a word.
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// A directive counts only when a blank or a tab follows its keyword.
qsizetype findDirective(const QString& record, QLatin1String key, qsizetype from)
{
    // A keyword at the very end of the record or followed by another character, as in '#includes',
    // is passed over and the search goes on one position later.
    for (qsizetype pos = record.indexOf(key, from); pos >= 0; pos = record.indexOf(key, pos + 1)) {
        const qsizetype after = pos + key.size();
        if (after < record.size() && isBlankOrTab(record.at(after)))
            return pos;
    }
    return -1;
}

qsizetype findLastDirective(const QString& record, QLatin1String key)
{
    // The search stops at position 0 because lastIndexOf treats -1 as the end of the string and
    // would start over.
    for (qsizetype pos = record.lastIndexOf(key); pos >= 0; pos = pos > 0 ? record.lastIndexOf(key, pos - 1) : -1) {
        const qsizetype after = pos + key.size();
        if (after < record.size() && isBlankOrTab(record.at(after)))
            return pos;
    }
    return -1;
}

// Stops once the result is longer than `room`: a body that uses a long argument many times grows fast.
QString substituteParams(const QString& body, const QStringList& params, const QStringList& args, qsizetype room)
{
    QString out;
    // Whole words are matched, so a parameter inside a longer word stays; e.g. body 'A+B*A' with
    // params A, B and arguments x, 2 gives 'x+2*x'. The bound is checked before each piece, so the
    // result may pass room by one argument.
    out.reserve(std::min(body.size() + 16, room + 1));
    qsizetype i = 0;
    while (i < body.size() && out.size() <= room) {
        if (!isWordChar(body.at(i))) {
            out += body.at(i++);
            continue;
        }
        qsizetype j = i;
        while (j < body.size() && isWordChar(body.at(j)))
            ++j;
        const QString word = body.mid(i, j - i);
        const qsizetype index = params.indexOf(word);
        out += index >= 0 ? args.at(index) : word;
        i = j;
    }
    return out;
}

// Reads n arguments starting at `pos`; each ends with ";" at bracket depth 0 on the same line.
bool readArguments(const QString& record, qsizetype* pos, int n, QStringList* args)
{
    // A ';' inside parentheses does not end an argument, while a newline or the record's end
    // before the ';' fails the whole call.
    qsizetype k = *pos;
    for (int a = 0; a < n; ++a) {
        const qsizetype start = k;
        int depth = 0;
        while (k < record.size()) {
            const QChar ch = record.at(k);
            if (ch == QLatin1Char('\n'))
                break;
            if (ch == QLatin1Char('('))
                ++depth;
            else if (ch == QLatin1Char(')'))
                --depth;
            else if (ch == QLatin1Char(';') && depth == 0)
                break;
            ++k;
        }
        if (k >= record.size() || record.at(k) != QLatin1Char(';'))
            return false;
        QString arg = record.mid(start, k - start).trimmed();
        // An argument wrapped in parentheses loses them but gains a blank on each side: '(a+b)'
        // becomes ' a+b '.
        if (arg.size() >= 2 && arg.startsWith(QLatin1Char('(')) && arg.endsWith(QLatin1Char(')')))
            arg = QLatin1Char(' ') + arg.mid(1, arg.size() - 2) + QLatin1Char(' ');
        args->append(arg);
        ++k;
    }
    *pos = k;
    return true;
}

// Stops as soon as the expanded record grows past `room` characters (*overflow set): one line of
// many calls of a long macro must not take the memory before the bound is looked at.
QString expandRecord(const QString& record, const Macro& macro, qsizetype room, bool* overflow,
                     PreprocessResult* result)
{
    QString out;
    out.reserve(std::min(record.size(), room));
    const int n = int(macro.params.size());
    qsizetype i = 0;
    while (i < record.size()) {
        // Checked before each piece, so one call can still push the text past room; the caller
        // also checks the running total.
        if (out.size() > room) {
            *overflow = true;
            return QString();
        }
        if (!isWordChar(record.at(i))) {
            out += record.at(i++);
            continue;
        }
        qsizetype j = i;
        while (j < record.size() && isWordChar(record.at(j)))
            ++j;
        const QString word = record.mid(i, j - i);
        if (word != macro.name) {
            out += word;
            i = j;
            continue;
        }
        if (n == 0) {
            out += macro.body;
            i = j;
            continue;
        }
        QStringList args;
        // The character after the name is skipped unread; a name ending the record leaves no
        // arguments and fails.
        qsizetype k = j + 1;  // the one character after the name, normally a blank
        if (k > record.size() || !readArguments(record, &k, n, &args)) {
            result->warnings.append(tr("вызов макроса «%1» не разобран: не хватает фактических параметров (ожидалось %2)",
                                       "macro call '%1' not parsed: not enough actual parameters (%2 expected)")
                                        .arg(macro.name, QString::number(n)));
            // A failed call keeps its name and scanning resumes after it, so later calls in the
            // record are still expanded.
            out += word;
            i = j;
            continue;
        }
        // Only the room left after the text built so far is offered to the substitution.
        out += substituteParams(macro.body, macro.params, args, room - out.size());
        ++result->callsExpanded;
        i = k;
    }
    return out;
}

QString outsideFolder(const QString& name)
{
    return tr("включаемый файл «%1» лежит вне папки задания (ядро берёт включаемые файлы только из папки задания и её "
              "подпапок) — макросы из него не раскрыты, задание прочитано неполно",
              "include file '%1' lies outside the task folder (the kernel takes include files only from the task "
              "folder and its subfolders) - its macros are not expanded, the task is read incompletely")
        .arg(name);
}

void expandIncludes(QStringList* records, const QString& folder, PreprocessResult* result)
{
    int budget = kIncludeBudget;
    int i = 0;
    while (i < records->size()) {
        const QString record = records->at(i);
        // Only the first directive of a record is taken; i is not advanced after a splice, so the
        // first inserted record is scanned next and nested includes expand in place.
        const qsizetype pos = findDirective(record, kInclude, 0);
        if (pos < 0) {
            ++i;
            continue;
        }
        if (--budget < 0) {
            result->limits.append(tr("слишком много #include — похоже на кольцевую вставку",
                                     "too many #include - looks like a circular inclusion"));
            return;
        }
        const QString prefix = record.left(pos);
        // The name starts after the one blank or tab the keyword requires and runs to the end of
        // its line.
        const qsizetype nameStart = pos + kInclude.size() + 1;
        qsizetype nameEnd = record.indexOf(QLatin1Char('\n'), nameStart);
        if (nameEnd < 0)
            nameEnd = record.size();
        const QString name = record.mid(nameStart, nameEnd - nameStart).trimmed();
        // The directive's record is removed before any check, so a skipped include leaves no trace
        // in the text.
        records->removeAt(i);
        if (name.isEmpty()) {
            result->warnings.append(tr("строка #include без имени файла — пропущена",
                                       "#include line without a file name - skipped"));
            continue;
        }
        if (!staysInTaskFolder(name)) {
            result->warnings.append(outsideFolder(name));
            continue;
        }
        // With no folder every include is reported as not found.
        const QString path = folder.isEmpty() ? QString() : findFileIgnoringCase(folder, name);
        if (path.isEmpty()) {
            result->warnings.append(tr("включаемый файл «%1» не найден рядом с заданием — макросы из него не раскрыты, "
                                       "задание прочитано неполно",
                                       "include file '%1' was not found next to the task - its macros are not expanded, "
                                       "the task is read incompletely")
                                        .arg(name));
            continue;
        }
        // A link inside the folder may still point out of it; the kernels refuse what lies outside.
        if (!resolvesInsideFolder(path, folder)) {
            result->warnings.append(outsideFolder(name));
            continue;
        }
        QString included, reason;
        if (!readQuzFileText(path, &included, &reason)) {
            result->warnings.append(tr("включаемый файл «%1» не прочитан: %2 — макросы из него не раскрыты, задание "
                                       "прочитано неполно",
                                       "include file '%1' was not read: %2 - its macros are not expanded, the task is "
                                       "read incompletely")
                                        .arg(name, reason));
            continue;
        }
        result->included.append(name);
        QStringList inserted = loadRecords(included);
        // Text before the directive stays as its own line above the inserted file.
        if (!prefix.trimmed().isEmpty())
            inserted.prepend(prefix + QLatin1Char('\n'));
        // Spliced in one go, not record by record into the middle of the list.
        QStringList spliced = records->mid(0, i);
        spliced.reserve(records->size() + inserted.size());
        spliced += inserted;
        spliced += records->mid(i);
        *records = std::move(spliced);
        // Joining again picks up lines continued inside the included file.
        joinBackslash(records);
    }
}

void expandDefinitions(QStringList* records, qsizetype maxChars, PreprocessResult* result)
{
    // total is the summed length of all records, kept up to date so the bound is checked without
    // joining the text.
    qsizetype total = 0;
    for (const QString& r : *records)
        total += r.size();
    int counter = kDefinitionBudget;
    for (;;) {
        // The last definition is handled first and removed from its record; an earlier macro is
        // expanded afterwards over text a later macro produced, so a macro body may call a macro
        // defined above it.
        int r = int(records->size()) - 1;
        qsizetype pos = -1;
        for (; r >= 0; --r) {
            pos = findLastDirective(records->at(r), kDefine);
            if (pos >= 0)
                break;
        }
        if (r < 0)
            return;
        QString record = records->at(r);
        QString definition = record.mid(pos);
        // The definition's newline is moved to the cut record so that record still ends its line.
        const bool endsWithFeed = definition.endsWith(QLatin1Char('\n'));
        if (endsWithFeed)
            definition.chop(1);
        QString cut = record.left(pos);
        if (endsWithFeed && !cut.endsWith(QLatin1Char('\n')))
            cut += QLatin1Char('\n');
        total += cut.size() - record.size();
        (*records)[r] = cut;

        Macro macro;
        QString reason;
        // A definition that does not parse is still removed, with a warning quoting its first
        // line.
        if (!parseMacro(definition, &macro, &reason)) {
            result->warnings.append(
                tr("макроопределение не разобрано (%1): %2", "macro definition not parsed (%1): %2")
                    .arg(reason, firstLineOf(definition)));
        } else {
            // Expansion covers the remainder of the definition's own record and every record below
            // it; text above the definition is left alone.
            for (int k = r; k < records->size(); ++k) {
                const QString& current = records->at(k);
                // A cheap substring test; whole-word matching happens in expandRecord.
                if (!current.contains(macro.name))
                    continue;
                // Nested macros can grow the text exponentially; stop before memory runs out.
                bool overflow = false;
                const QString expanded =
                    expandRecord(current, macro, maxChars - (total - current.size()), &overflow, result);
                // On overflow the record stays as it was and the stage stops.
                if (!overflow) {
                    total += expanded.size() - current.size();
                    (*records)[k] = expanded;
                }
                if (overflow || total > maxChars) {
                    result->limits.append(tr("раскрытый текст задания длиннее %1 символов — раскрытие макросов "
                                             "остановлено",
                                             "the expanded task text is longer than %1 characters - macro expansion "
                                             "stopped")
                                              .arg(maxChars));
                    return;
                }
            }
        }
        if (--counter == 0) {
            result->limits.append(tr("слишком много макроопределений — разбор остановлен",
                                     "too many macro definitions - parsing stopped"));
            return;
        }
    }
}

}  // namespace

QString deleteComment(QString line)
{
    // Everything from the first '!' goes, and every returned record ends with a newline.
    const qsizetype bang = line.indexOf(QLatin1Char('!'));
    if (bang >= 0)
        return line.left(bang) + QLatin1String(" \n");
    if (!line.endsWith(QLatin1Char('\n')))
        line += QLatin1Char('\n');
    return line;
}

QStringList loadRecords(const QString& text)
{
    QStringList records;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype feed = text.indexOf(QLatin1Char('\n'), start);
        // Records keep their newlines; an empty text gives no records.
        const qsizetype end = feed < 0 ? text.size() : feed + 1;
        records.append(deleteComment(text.mid(start, end - start)));
        start = end;
    }
    return records;
}

qsizetype joinBackslash(QStringList* records)
{
    // Each record is scanned once and copied once: a record that grows with every joined line
    // is never searched again from its start, which made long continued definitions quadratic.
    const QLatin1String pair("\\\\");
    // Example: the record 'A ' + pair + ' x' followed by 'B' joins into one record 'A  ' + newline
    // + 'B' + newline, with ' x' dropped; work counts the characters scanned.
    qsizetype work = 0;
    QStringList out;
    out.reserve(records->size());
    for (qsizetype i = 0; i < records->size(); ++i) {
        const QString& record = records->at(i);
        qsizetype pos = record.indexOf(pair);
        if (pos < 0) {
            work += record.size();
            out.append(record);
            continue;
        }
        QString joined;
        for (;;) {
            const QString& piece = records->at(i);
            work += pos < 0 ? piece.size() : pos + pair.size();
            if (pos < 0) {
                joined += piece;
                break;
            }
            // What follows the backslashes on their line goes; the next record continues it.
            joined += QStringView(piece).left(pos);
            joined += QLatin1String(" \n");
            // A pair on the last record ends the joined record with a blank and a newline and
            // nothing follows.
            if (i + 1 >= records->size())
                break;
            pos = records->at(++i).indexOf(pair);
        }
        out.append(joined);
    }
    *records = std::move(out);
    return work;
}

bool parseMacro(const QString& definition, Macro* macro, QString* reason)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    // The head runs from after '#define' and one character to the first '@', and the body is
    // everything after it, trimmed; e.g. '#define F a b; c @ a*b+c' gives name F, params a, b, c
    // and body 'a*b+c'.
    const qsizetype at = definition.indexOf(QLatin1Char('@'));
    if (at < 0) {
        *reason = tr("нет разделителя '@'", "no '@' separator");
        return false;
    }
    const qsizetype headStart = kDefine.size() + 1;
    const QString head = at > headStart ? definition.mid(headStart, at - headStart) : QString();
    const QStringList parts = head.split(QLatin1Char(';'));
    // split always yields at least one part, so first() is defined even for an empty head.
    const QStringList first = parts.first().split(whiteSpace, Qt::SkipEmptyParts);
    if (first.isEmpty()) {
        *reason = tr("нет имени макроса", "no macro name");
        return false;
    }
    // Only the name is checked; parameters may hold any characters, but only one made of word
    // characters can ever match in substituteParams.
    for (QChar c : first.first())
        if (!isWordChar(c)) {
            *reason = tr("в имени недопустимый символ", "invalid character in the name");
            return false;
        }
    macro->name = first.first();
    macro->params = first.mid(1);
    for (int i = 1; i < parts.size(); ++i) {
        const QString p = parts.at(i).trimmed();
        if (!p.isEmpty())
            macro->params.append(p);
    }
    macro->body = definition.mid(at + 1).trimmed();
    return true;
}

QString firstLineOf(const QString& text)
{
    const qsizetype feed = text.indexOf(QLatin1Char('\n'));
    return (feed < 0 ? text : text.left(feed)).trimmed();
}

QString findFileIgnoringCase(const QString& folder, const QString& name)
{
    QString local = name;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));  // names written on Windows
    const QDir dir(folder);
    // An exact path is tried first; otherwise the folder's plain file names are compared without
    // case, so a name with a subfolder is found only by its exact spelling.
    const QString exact = dir.filePath(local);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList files = dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files)
        if (file.compare(local, Qt::CaseInsensitive) == 0)
            return dir.filePath(file);
    return QString();
}

bool staysInTaskFolder(const QString& name)
{
    QString local = name;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (local.startsWith(QLatin1Char('/')) || local.contains(QLatin1Char(':')))  // absolute or a drive name
        return false;
    // As in the kernels: a component of two or more dots (blanks aside) climbs out on some systems.
    for (QString part : local.split(QLatin1Char('/'))) {
        part.remove(QLatin1Char(' '));
        part.remove(QLatin1Char('\t'));
        // E.g. '..', '. .' and '...' are refused, while a single '.' passes.
        if (part.size() >= 2 && part.count(QLatin1Char('.')) == part.size())
            return false;
    }
    return true;
}

bool resolvesInsideFolder(const QString& path, const QString& folder)
{
    // canonicalFilePath resolves links and '..' and is empty for a missing path, which counts as
    // outside; the trailing '/' keeps a sibling such as 'task2' from matching folder 'task'.
    const QString real = QFileInfo(path).canonicalFilePath();
    QString root = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || root.isEmpty())
        return false;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return real.startsWith(root);
}

PreprocessResult preprocessBounded(const QString& text, const QString& folder, qsizetype maxChars)
{
    PreprocessResult result;
    QStringList records = loadRecords(text);
    // Order matters: continued lines are joined before directives are searched, and includes are
    // spliced before definitions so macros from included files are found.
    joinBackslash(&records);
    expandIncludes(&records, folder, &result);
    expandDefinitions(&records, maxChars, &result);
    result.text = records.join(QString());
    return result;
}

}  // namespace reader

PreprocessResult preprocess(const QString& text, const QString& folder)
{
    // Uses the library's default character bound.
    return reader::preprocessBounded(text, folder, reader::kMaxExpandedChars);
}

}  // namespace quz
