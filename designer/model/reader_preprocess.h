// Preprocessor of the designer's task reader: comments, continued lines,
// "#include" files and "#define" macros, expanded the way the kernels expand them
// but never stopping on a bad construct.
#pragma once

#include <QString>
#include <QStringList>

namespace quz {

struct PreprocessResult {
    QString text;          // the expanded text
    QStringList warnings;  // skipped or repaired constructs
    QStringList limits;    // limits reached; the reader treats them as errors
    QStringList included;  // names of the expanded "#include" lines, as written
    int callsExpanded = 0; // calls of macros with parameters
};

// `text` has LF line ends; include files are looked up in `folder` (empty: none found).
PreprocessResult preprocess(const QString& text, const QString& folder);

namespace reader {

struct Macro {
    QString name;
    QStringList params;
    QString body;
};

// Expanded texts above this many characters stop the macro expansion with a limit message;
// the kernels' preprocessor holds the same number of characters.
constexpr qsizetype kMaxExpandedChars = 30000000;

// preprocess with a chosen bound on the expanded size.
PreprocessResult preprocessBounded(const QString& text, const QString& folder, qsizetype maxChars);
QStringList loadRecords(const QString& text);
QString deleteComment(QString line);
// Joins each record that ends in two backslashes with the next one; the characters looked at,
// which stay within the records' length.
qsizetype joinBackslash(QStringList* records);
bool parseMacro(const QString& definition, Macro* macro, QString* reason);
QString firstLineOf(const QString& text);
// A file of `folder` by exact path, else the first regular file whose name matches ignoring case.
QString findFileIgnoringCase(const QString& folder, const QString& name);
// The kernels take include and side files only from the task folder and its subfolders.
bool staysInTaskFolder(const QString& name);
// Whether an existing `path`, links resolved, lies inside `folder` (links resolved too).
bool resolvesInsideFolder(const QString& path, const QString& folder);

}  // namespace reader
}  // namespace quz
