#include "dictionary.h"

#include <QFile>
#include <QMutex>

#include <map>

namespace qori18n {

QString stripAmp(const QString& s) {
  QString t = s;
  t.replace(QStringLiteral("&&"), QString(QChar(0x0001)));
  t.remove(QLatin1Char('&'));
  t.replace(QChar(0x0001), QStringLiteral("&&"));
  return t;
}

QString unescape(QString s) {
  s.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  s.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
  return s;
}

const QRegularExpression& placeholderRe() {
  static const QRegularExpression re(
      QStringLiteral("%(?:[-+ #0]*[0-9]*(?:\\.[0-9]+)?(?:I64|ll|l|h)?[diuxXsfgec]|[1-9])"));
  return re;
}

namespace {

// Qt placeholders are keyed by number, printf ones by their order in the text.
QString placeholderKey(const QString& ph, int& counter) {
  if (ph.size() == 2 && ph[1] >= QLatin1Char('1') && ph[1] <= QLatin1Char('9')) return ph;
  ++counter;
  return QStringLiteral("#") + QString::number(counter);
}

}  // namespace

Template makeTemplate(const QString& source, const QString& target) {
  Template t;
  QString pattern = QStringLiteral("^");
  int counter = 0, groups = 0;
  qsizetype pos = 0;
  auto it = placeholderRe().globalMatch(source);
  while (it.hasNext()) {
    const auto m = it.next();
    pattern += QRegularExpression::escape(source.mid(pos, m.capturedStart() - pos));
    const QString key = placeholderKey(m.captured(), counter);
    const auto found = t.groups.constFind(key);
    if (found != t.groups.constEnd()) {
      pattern += QStringLiteral("\\g{%1}").arg(*found);  // the same value must appear again
    } else {
      pattern += QStringLiteral("(.+?)");
      t.groups.insert(key, ++groups);
    }
    pos = m.capturedEnd();
  }
  pattern += QRegularExpression::escape(source.mid(pos)) + QStringLiteral("$");
  t.re = QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
  t.target = target;
  return t;
}

void Dictionary::addPair(const QString& en, const QString& ru) {
  if (en.isEmpty() || ru.isEmpty() || en == ru) return;
  if (!toRu.contains(en)) toRu.insert(en, ru);
  if (!toEn.contains(ru)) toEn.insert(ru, en);
  // The tables without mnemonics serve command texts whose marker sits elsewhere, so only
  // command texts (with a marker) enter them: a plain label of a dialog that happens to have the
  // same letters belongs to another place. Two commands with the same letters but different
  // translations leave the key ambiguous (an empty value): no guess is better than a wrong one.
  const auto enter = [](QHash<QString, QString>& table, const QString& source, const QString& target) {
    const QString key = stripAmp(source);
    if (key == source) return;
    const auto it = table.constFind(key);
    if (it == table.constEnd())
      table.insert(key, target);
    else if (!it->isEmpty() && stripAmp(*it) != stripAmp(target))
      table.insert(key, QString());
  };
  enter(toRuNoAmp, en, ru);
  enter(toEnNoAmp, ru, en);
}

QStringList programNames(const QString& program) {
  static const struct {
    const char* program;
    const char* family;
  } kPrograms[] = {{"QuzDesigner", "designer"}, {"halvix", "halvix"},  {"lamvex_x", "kernels"}, {"lamvex_h", "kernels"},
                   {"qor_wq", "viewers"},       {"qorzeb", "viewers"}, {"qormarvo", "viewers"}};
  for (const auto& p : kPrograms)
    if (program == QLatin1String(p.program)) return {program, QString::fromLatin1(p.family)};
  return {};
}

void Dictionary::load(const QByteArray& utf8, const QString& program) {
  // The same words mean different things in different programs ("сдвиг" is one label of the
  // field viewer and another of a graph viewer): a program reads only the lines meant for it.
  const QStringList names = programNames(program);
  const auto serves = [&names](const QStringList& fields) {
    if (names.isEmpty() || fields.size() < 4 || fields[3].trimmed().isEmpty()) return true;
    for (const QString& p : fields[3].split(QLatin1Char(' '), Qt::SkipEmptyParts))
      if (names.contains(p)) return true;
    return false;
  };
  const QStringList lines = QString::fromUtf8(utf8).split(QLatin1Char('\n'));
  bool templates = false;
  for (QString line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.startsWith(QStringLiteral("#TEMPLATES"))) {
      templates = true;
      continue;
    }
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList f = line.split(QLatin1Char('\t'));
    if (f.size() < 2 || !serves(f)) continue;
    const QString en = unescape(f[0]), ru = unescape(f[1]);
    if (en.isEmpty() || ru.isEmpty()) continue;
    if (templates && placeholderRe().match(en).hasMatch()) {
      templatesToRu.append(makeTemplate(en, ru));
      templatesToEn.append(makeTemplate(ru, en));
    } else {
      const auto e = toRu.constFind(en), r = toEn.constFind(ru);
      if ((e != toRu.constEnd() && *e != ru) || (r != toEn.constEnd() && *r != en)) conflicts << line;
      addPair(en, ru);
    }
  }
}

QString Dictionary::lookup(const QString& text, bool toRussian) const {
  const auto& exact = toRussian ? toRu : toEn;
  const auto& noAmp = toRussian ? toRuNoAmp : toEnNoAmp;
  const auto e = exact.constFind(text);
  if (e != exact.constEnd()) return *e;
  const QString key = stripAmp(text);
  const auto n = noAmp.constFind(key);
  if (n == noAmp.constEnd() || n->isEmpty()) return QString();
  return key == text ? stripAmp(*n) : *n;
}

QString Dictionary::translateCore(const QString& core, bool toRussian) const {
  QString t = lookup(core, toRussian);
  if (t.isEmpty()) {
    // A menu text with its shortcut after a tab.
    const qsizetype p = core.indexOf(QLatin1Char('\t'));
    if (p > 0) {
      const QString head = lookup(core.left(p), toRussian);
      if (!head.isEmpty()) t = head + core.mid(p);
    }
  }
  if (t.isEmpty()) {
    for (const Template& tpl : toRussian ? templatesToRu : templatesToEn) {
      const auto m = tpl.re.match(core);
      if (!m.hasMatch()) continue;
      int counter = 0;
      qsizetype pos = 0;
      auto it = placeholderRe().globalMatch(tpl.target);
      while (it.hasNext()) {
        const auto pm = it.next();
        t += tpl.target.mid(pos, pm.capturedStart() - pos);
        const QString key = placeholderKey(pm.captured(), counter);
        const int g = tpl.groups.value(key, 0);
        t += (g >= 1 && g <= m.lastCapturedIndex()) ? m.captured(g) : pm.captured();
        pos = pm.capturedEnd();
      }
      t += tpl.target.mid(pos);
      break;
    }
  }
  return t;
}

QString translateWith(const Dictionary& dict, const QString& s, bool toRussian) {
  if (s.isEmpty()) return s;
  qsizetype b = 0, e = s.size();
  while (b < e && s[b].isSpace()) ++b;
  while (e > b && s[e - 1].isSpace()) --e;
  if (b == e) return s;
  const QString t = dict.translateCore(s.mid(b, e - b), toRussian);
  if (t.isEmpty()) return s;
  return s.left(b) + t + s.mid(e);
}

const Dictionary& deliveredDictionary(const QString& program) {
  static QMutex mutex;
  static std::map<QString, Dictionary> loaded;  // entries stay where they are as others join
  const QMutexLocker lock(&mutex);
  const auto it = loaded.find(program);
  if (it != loaded.end()) return it->second;
  Dictionary& d = loaded[program];
  QFile f(QStringLiteral(":/qori18n/ui_strings.tsv"));
  if (f.open(QIODevice::ReadOnly)) d.load(f.readAll(), program);
  return d;
}

}  // namespace qori18n
