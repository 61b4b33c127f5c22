// The two-way English/Russian dictionary of the interface translation: pairs looked up
// by hash, with and without mnemonic markers, and templates for texts that carry values.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace qori18n {

struct Template {
  QRegularExpression re;      // matches a whole source text
  QString target;             // the other language, with its own placeholders
  QHash<QString, int> groups; // placeholder key -> capture group (from 1)
};

// The names a program answers to in the programs field of a dictionary line: its own (the
// executable's base name) and its family's ("kernels", "viewers"); empty for a name that is not
// one of the suite's programs.
QStringList programNames(const QString& program);

class Dictionary {
 public:
  // Reads the dictionary text (UTF-8, LF or CR LF, "#TEMPLATES" section marker). A line with a
  // fourth field serves only the programs named there (blank-separated); without one it serves
  // every program. With program empty (or not one of the suite's) every line is read.
  void load(const QByteArray& utf8, const QString& program = QString());
  // Enters a pair unless a side is empty or both are equal; the first entry of a key wins.
  void addPair(const QString& en, const QString& ru);
  // Exact pair lookup in one direction; empty when the text has no pair.
  QString lookup(const QString& text, bool toRussian) const;
  // A whole text in the given direction (white space kept, tab shortcuts, templates);
  // empty when nothing matches.
  QString translateCore(const QString& core, bool toRussian) const;
  int pairCount() const { return int(toRu.size()); }
  int templateCount() const { return int(templatesToRu.size()); }

  QHash<QString, QString> toRu, toEn, toRuNoAmp, toEnNoAmp;
  // Lines of the text whose English or Russian side was already entered with another
  // counterpart: the earlier line wins, these are never used.
  QStringList conflicts;
  QList<Template> templatesToRu, templatesToEn;
  bool loaded = false;
};

// "&File" -> "File"; a doubled "&&" (a literal ampersand) stays doubled.
QString stripAmp(const QString& s);
// Backslash-n becomes a line feed, backslash-t a tab; nothing else is an escape.
QString unescape(QString s);
// printf conversions and Qt's %1..%9.
const QRegularExpression& placeholderRe();
Template makeTemplate(const QString& source, const QString& target);
// Translates s with the dictionary, keeping its surrounding white space; s itself when
// nothing matches.
QString translateWith(const Dictionary& dict, const QString& s, bool toRussian);
// The delivered dictionary (the resource ":/qori18n/ui_strings.tsv") as the program reads it,
// loaded once; for programs that translate their own texts without the windows' translation.
const Dictionary& deliveredDictionary(const QString& program);

}  // namespace qori18n
