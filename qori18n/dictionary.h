// The two-way English/Russian dictionary of the interface translation: pairs looked up
// by hash, with and without mnemonic markers, and templates for texts that carry values.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>

namespace qori18n {

struct Template {
  QRegularExpression re;      // matches a whole source text
  QString target;             // the other language, with its own placeholders
  QHash<QString, int> groups; // placeholder key -> capture group (from 1)
};

class Dictionary {
 public:
  // Reads the dictionary text (UTF-8, LF or CR LF, "#TEMPLATES" section marker).
  void load(const QByteArray& utf8);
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

}  // namespace qori18n
