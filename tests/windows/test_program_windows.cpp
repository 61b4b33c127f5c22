// Every windowed program started as a user starts it, with the window probe: its main window and
// the dialogs its commands open lie inside a laptop's screen with a window manager, and its menu
// and tool bar texts are those of the command tables in both languages.
#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>
#include <QRect>
#include <QSet>

#include <algorithm>
#include <vector>

#include "desktop.h"
#include "dictionary.h"
#include "halvix_files.h"
#include "probe_run.h"
#include "test_folders.h"

namespace {

// Commands that would leave the program's own windows: printers, other programs, the end.
const QStringList kSkip = {"Print...", "Print…", "Print Setup...", "Page Setup…", "New task (QUZ Designer)...", "Exit"};

struct Program {
  const char* name;
  QStringList open;  // dialog commands whose texts do not end with "...", and push buttons
  QList<ProbeFile> files;  // a document to open, so that its commands are enabled
};

QByteArray dataFile(const char* name) {
  QFile f(QStringLiteral(QOR_TEST_DATA_DIR "/") + QLatin1String(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QList<Program>& programs() {
  // "Directional Pattern" and the View commands start other programs; they are not named.
  // "Calc. time..." is a button of the statistics window.
  static const QStringList kernel = {"Statistics", "Output signal", "BackGround", "OutputDataFile",
                                     "Melody",     "Setup",         "Calc. time..."};
  // "New" first: the viewers' commands need a document.
  static const QStringList viewer = {"New",  "Characteristics", "Add characteristics", "Editor", "Viewport",
                                     "Background", "Grid", "Axies", "Point", "Graphics", "Font"};
  static const std::vector<double> wave = {0.0, 0.5, 1.0, -0.5, 0.25, 0.75, -1.0, 0.1, 0.3, 0.2, -0.2, 0.6};
  static const QList<Program> list = {
      // The designer's dialogs open from buttons of its pages (named in both languages: its own
      // texts are not in the suite's dictionary); "Create" brings up the page of the next one.
      {"QuzDesigner",
       {"Make a file", "Сделать файл", "Create", "Создать", "Medium calculator", "Калькулятор среды"},
       {}},
      {"halvix", {}, {{"wave.ex", QByteArray::fromStdString(Frame(wave, 4, 3))}}},
      {"lamvex_x", kernel, {{"task.quz", dataFile("task.quz")}}},
      {"lamvex_h", kernel, {{"task.quz", dataFile("task.quz")}}},
      {"qor_wq", viewer, {}},
      {"qorzeb", viewer + QStringList{"To S-matrix"}, {}},
      {"qormarvo", viewer, {}},
  };
  return list;
}

QRect rectAt(const QStringList& row, int column) {
  const QStringList n = row.value(column).split(QLatin1Char(' '));
  return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
}

// Every report line of a window or a dialog: its whole frame lies inside the screen, and the
// window manager gave it a frame (so that the frame, not only the client area, was measured).
void expectFramesInside(const ProbeReport& report, const QSize& screen, int* windows, int* dialogs) {
  for (const QStringList& row : report.rows) {
    const bool window = row.value(0) == QLatin1String("window"), dialog = row.value(0) == QLatin1String("dialog");
    if (!window && !dialog) continue;
    (window ? *windows : *dialogs)++;
    const int at = window ? 3 : 4;  // a dialog line names its command first
    const QRect frame = rectAt(row, at), area = rectAt(row, at + 1);
    const QString line = row.join(QLatin1String(" | "));
    EXPECT_EQ(area, QRect(QPoint(0, 0), screen)) << line.toStdString();
    EXPECT_TRUE(area.contains(frame)) << line.toStdString();
    EXPECT_GT(row.value(at + 3).split(QLatin1Char(' ')).value(1).toInt(), 0) << "no title bar: " << line.toStdString();
  }
}

class UnderAWindowManager : public ::testing::TestWithParam<int> {};

}  // namespace

// Each windowed program on a laptop's screen with a window manager (so with frames), in both
// languages: started with a fresh profile, every main window and every dialog its commands open
// lies inside the screen, frame included, and shows its buttons whole; started again, so does the main window at the
// placement it restores: the one it saved on this screen, and on the smaller screen the one it
// saved on the larger.
TEST_P(UnderAWindowManager, EveryMainWindowAndDialogFrameLiesInsideTheScreen) {
  const Program& program = programs()[GetParam()];
  qortest::TempDir kept[2];  // per language: the settings left by the runs on the larger screen
  for (const QSize screen : {QSize(1366, 768), QSize(1280, 720)}) {
    const Desktop desktop(screen.width(), screen.height());
    ASSERT_TRUE(desktop.ok()) << desktop.error().toStdString();
    for (int language = 0; language < 2; ++language) {
      const bool larger = screen.width() == 1366;
      qortest::TempDir fresh;
      ProbeSetup setup;
      setup.language = QLatin1String(language ? "ru" : "en");
      setup.display = desktop.display();
      setup.files = program.files;
      setup.skip = kSkip;
      // Any non-empty list switches the dialogs on; "..." commands are opened anyway.
      setup.open = program.open + QStringList{QStringLiteral("...")};
      setup.home = larger ? kept[language].path() : fresh.path();
      for (const bool restored : {false, true}) {
        SCOPED_TRACE(QStringLiteral("%1 on %2 x %3, %4, %5")
                         .arg(QLatin1String(program.name))
                         .arg(screen.width())
                         .arg(screen.height())
                         .arg(setup.language, QLatin1String(restored ? "restored placement" : "fresh profile"))
                         .toStdString());
        if (restored) {
          setup.open.clear();
          setup.home = kept[language].path();
        }
        const ProbeReport report = runProbe(QLatin1String(program.name), setup);
        ASSERT_TRUE(report.finished) << report.output.toStdString();
        EXPECT_EQ(report.exitCode, 0) << report.output.toStdString();
        int windows = 0, dialogs = 0;
        expectFramesInside(report, screen, &windows, &dialogs);
        // No button hidden in part under a scroll bar or beyond its window's edge.
        for (const QStringList& row : report.rows)
          if (row.value(0) == QLatin1String("cut"))
            ADD_FAILURE() << "cut: " << row.join(QLatin1String(" | ")).toStdString();
        EXPECT_GE(windows, 1);
        // At least the about box and a file dialog, and most of the dialogs named (a few need a
        // state the probe does not make, such as a selection).
        if (!restored) {
          EXPECT_GE(dialogs, std::max(2, int(program.open.size()) - 2));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ProgramWindows, UnderAWindowManager, ::testing::Range(0, int(programs().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(programs()[info.param].name);
                         });

namespace {

// The dictionary file's own pairs, English to Russian, exactly as written (no fallbacks).
QHash<QString, QString> dictionaryPairs() {
  QFile file(QStringLiteral(QOR_SOURCE_DIR "/qori18n/ui_strings.tsv"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  qori18n::Dictionary dictionary;
  dictionary.load(file.readAll());
  return dictionary.toRu;
}

// English -> Russian as the tables give them; an empty Russian: the dictionary's translation.
struct Table {
  QHash<QString, QString> pairs;
  QSet<QString> english;
  // Whether the tables name this pair.
  bool holds(const QString& en, const QString& ru, const QHash<QString, QString>& dictionary) const {
    return (pairs.contains(en) && pairs.value(en) == ru) || (english.contains(en) && dictionary.value(en) == ru);
  }
  QString russian(const QString& en, const QHash<QString, QString>& dictionary) const {
    return pairs.contains(en) ? pairs.value(en) : dictionary.value(en);
  }
};

struct CommandTables {
  Table texts, tips;
};

CommandTables commandTables() {
  CommandTables t;
  QFile file(QStringLiteral(QOR_TEST_DATA_DIR "/command_texts.tsv"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    const QStringList f = line.split(QLatin1Char('\t'));
    if (line.startsWith(QLatin1Char('#')) || f.size() < 3) continue;
    if (f[0] == QLatin1String("pair"))
      t.texts.pairs.insert(f[1], f[2]);
    else if (f[0] == QLatin1String("tip"))
      t.tips.pairs.insert(f[1], f[2]);
    else if (f[0] == QLatin1String("tooltip"))
      t.tips.english.insert(f[1]), t.texts.english.insert(f[1]);
    else
      t.texts.english.insert(f[1]);
  }
  return t;
}

struct Command {
  QString where, text, tip;
};

QList<Command> commands(const ProbeReport& report) {
  QList<Command> list;
  for (const QStringList& row : report.rows)
    if (row.value(0) == QLatin1String("command")) list << Command{row.value(1), row.value(2), row.value(3)};
  return list;
}

// A tool tip without the shortcut its command adds in parentheses after two blanks.
QString withoutShortcut(const QString& tip) {
  const int at = tip.lastIndexOf(QLatin1String("  ("));
  return at > 0 && tip.endsWith(QLatin1Char(')')) ? tip.left(at) : tip;
}

}  // namespace

// Every menu, command and tool bar text of every program with menus, in both languages, is the
// one its tables give: the same command shows the table's English in the English interface and
// the table's (or the dictionary's) Russian in the Russian one; so do the tips of tool bar buttons
// that have tips of their own. labgen has no window.
TEST(ProgramWindows, CommandTextsInBothLanguagesAreTheTables) {
  const CommandTables tables = commandTables();
  const QHash<QString, QString> dictionary = dictionaryPairs();
  for (const Program& program : programs()) {
    SCOPED_TRACE(program.name);
    const ProbeReport en = runProbe(QLatin1String(program.name), QStringLiteral("en"), 1366, 768);
    const ProbeReport ru = runProbe(QLatin1String(program.name), QStringLiteral("ru"), 1366, 768);
    const QList<Command> enCommands = commands(en), ruCommands = commands(ru);
    ASSERT_FALSE(enCommands.isEmpty()) << en.output.toStdString();
    ASSERT_EQ(enCommands.size(), ruCommands.size());
    const auto check = [&](const Table& table, const QString& e, const QString& r, const char* kind) {
      if (table.holds(e, r, dictionary)) return;
      ADD_FAILURE() << kind << " shown: \"" << e.toStdString() << "\" / \"" << r.toStdString() << "\"; the tables: \""
                    << table.russian(e, dictionary).toStdString() << "\" for \"" << e.toStdString() << "\""
                    << (table.english.contains(e) || table.pairs.contains(e) ? "" : " (not in the tables)");
    };
    for (int i = 0; i < enCommands.size(); ++i) {
      const Command& e = enCommands[i];
      const Command& r = ruCommands[i];
      if (!e.text.isEmpty() || !r.text.isEmpty()) check(tables.texts, e.text, r.text, "text");
      // Tips of tool bar buttons, where they are not the text itself.
      const QString enTip = withoutShortcut(e.tip), ruTip = withoutShortcut(r.tip);
      const QString derived = qori18n::stripAmp(e.text).replace(QStringLiteral("&&"), QStringLiteral("&"));
      if (e.where.startsWith(QLatin1String("toolbar")) && !enTip.isEmpty() && enTip != derived)
        check(tables.tips, enTip, ruTip, "tip");
    }
  }
}

namespace {

bool hasCyrillic(const QString& s) {
  for (const QChar c : s)
    if (c.unicode() >= 0x400 && c.unicode() <= 0x4ff) return true;
  return false;
}

bool hasLatinWord(const QString& s) { return s.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))); }

// What a Russian text keeps in Latin letters on purpose: names of the suite, its programs and
// their authors, of systems, libraries, standards and keys; symbols, units and keywords of the
// task language and the kernels' type names; the theme's colour tokens the colour picker names.
const QSet<QString> kKeptInRussian = {
    // the suite, its programs and documents
    "QOR", "Suite", "QOR_WQ", "QORZEB", "QORMARVO", "QORKVOS", "QORMAR", "Halvix", "Lamvex", "Lamvex_X", "Lamvex_H",
    "lamvex_x", "lamvex_h", "QUZ", "Designer", "Borix",
    // systems, libraries, standards, formats, keys
    "Qt", "Linux", "OpenGL", "OpenCL", "CUDA", "CPU", "GPU", "HEX", "RGB", "TXT", "PNG", "JPEG", "BMP", "GIF", "EIA", "IEC",
    "RS", "WR", "Viridis",
    "STL", "OBJ", "STEP", "Ctrl", "Alt", "Shift", "Esc", "Del", "Enter", "PgUp", "PgDn", "Home", "End",
    // symbols, units and keywords of the task language; the kernels' type names
    "mm", "GHz", "MHz", "kHz", "Hz", "ns", "SMATRIX", "eps", "sqrt", "Delta", "TIME", "tau", "Tmax", "Tmin", "Xmax", "Xmin", "Ymax", "Ymin", "max", "min", "nT", "Kv",
    "f_L", "f_R", "f_p", "N_UNIT", "B_UNIT", "DELTA", "FILE", "FREQ", "Time", "dT", "Sij", "XY", "YZ", "XZ", "abs", "exp",
    "log", "log10", "sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh", "mode", "polarisation", "int",
    "double", "NumNode",
    // the theme's colour tokens
    "accent", "danger", "ok", "text", "dim", "warn"};

// The Latin words of a text shown in the Russian interface that are none of the kept ones;
// markup, addresses, paths, file names and patterns, colour codes, the authors' name and the
// original English name a Russian label gives in parentheses at its end go first.
QStringList untranslatedWords(QString text) {
  static const QRegularExpression markup(QStringLiteral("<[^>]*>|&[a-z]+;")), address(QStringLiteral("https?://\\S+")),
      name(QStringLiteral("\\S*[/\\\\.*#~$]\\S*")), word(QStringLiteral("[A-Za-z][A-Za-z0-9_]*")),
      original(QStringLiteral("([^\\x00-\\x7F][^()]*) \\([A-Za-z][A-Za-z+ ]*\\)$"));
  text.remove(markup).remove(address).remove(QStringLiteral("QOR Suite team")).replace(original, QStringLiteral("\\1"));
  text.remove(name);
  QStringList words;
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const QString w = it.next().captured();
    if (hasLatinWord(w) && !kKeptInRussian.contains(w)) words << w;
  }
  return words;
}

// The texts of the windows a probe saw, window by window in the order seen: the opening command
// first, then the window's texts.
QList<QStringList> windowTexts(const ProbeReport& report) {
  QList<QStringList> windows;
  for (const QStringList& row : report.rows) {
    if (row.value(0) != QLatin1String("text")) continue;
    if (windows.isEmpty() || windows.last().first() != row.value(1)) windows << QStringList{row.value(1)};
    windows.last() << QString(row.value(3)).replace(QLatin1String("\\n"), QLatin1String("\n"));
  }
  return windows;
}

}  // namespace

// Every text of every main window and of every dialog its commands open, in both languages: the
// English interface shows no Russian, the Russian one no English text its program's dictionary
// lines translate and no English word that has no Russian line at all (but the names, symbols
// and units kept on purpose), and where a text differs between the two, the program's lines (and
// only they) give that same pair: no line of another program's serves it with another text.
TEST(ProgramWindows, DialogTextsComeFromTheirProgramsOwnLines) {
  QFile file(QStringLiteral(QOR_SOURCE_DIR "/qori18n/ui_strings.tsv"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray dictionaryText = file.readAll();
  for (const Program& program : programs()) {
    SCOPED_TRACE(program.name);
    qori18n::Dictionary own;
    own.load(dictionaryText, QLatin1String(program.name));
    const QStringList open = program.open + QStringList{QStringLiteral("...")};
    const ProbeReport en = runProbe(QLatin1String(program.name), QStringLiteral("en"), 1366, 768, open, kSkip,
                                    program.files);
    const ProbeReport ru = runProbe(QLatin1String(program.name), QStringLiteral("ru"), 1366, 768, open, kSkip,
                                    program.files);
    ASSERT_TRUE(en.finished && ru.finished);
    const QList<QStringList> enWindows = windowTexts(en), ruWindows = windowTexts(ru);
    ASSERT_FALSE(enWindows.isEmpty()) << en.output.toStdString();
    const auto openers = [](const QList<QStringList>& windows) {
      QStringList names;
      for (const QStringList& w : windows) names << w.first();
      return names.join(QLatin1String(" | ")).toStdString();
    };
    EXPECT_EQ(enWindows.size(), ruWindows.size()) << openers(enWindows) << "\n" << openers(ruWindows);
    QStringList faults;
    for (const QStringList& e : enWindows)
      for (const QString& t : e.mid(1))
        if (hasCyrillic(t)) faults << QStringLiteral("%1: Russian in English: %2").arg(e.first(), t);
    for (const QStringList& r : ruWindows)
      for (const QString& t : r.mid(1))
        if (hasLatinWord(t) && qori18n::translateWith(own, t, true) != t)
          faults << QStringLiteral("%1: English in Russian: %2").arg(r.first(), t);
        else if (!untranslatedWords(t).isEmpty())
          faults << QStringLiteral("%1: English in Russian without a Russian line (%2): %3")
                        .arg(r.first(), untranslatedWords(t).join(QLatin1Char(' ')), t);
    for (int w = 0; w < std::min(enWindows.size(), ruWindows.size()); ++w) {
      const QStringList &e = enWindows[w], &r = ruWindows[w];
      if (r.size() != e.size()) continue;  // texts that come and go with the state: no pairs to compare
      for (int i = 1; i < e.size(); ++i) {
        if (e[i] == r[i]) continue;
        // Pairs only: a text with values differs between the runs and is translated in pieces.
        const QString toRu = own.lookup(e[i], true), toEn = own.lookup(r[i], false);
        if ((!toRu.isEmpty() && toRu != r[i]) || (!toEn.isEmpty() && toEn != e[i]))
          faults << QStringLiteral("%1: shown \"%2\" / \"%3\", its lines: \"%4\" / \"%5\"")
                        .arg(e.first(), e[i], r[i], toRu, toEn);
      }
    }
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
  }
}
