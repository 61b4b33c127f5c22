// Run-time translation of live windows, the stored language and the delivered dictionary.
#include "../gui_common/test_app.h"
#include "dictionary.h"
#include "qori18n.h"
#include "test_folders.h"
#include "user_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QResource>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// The settings file sits in the folder qori18n::settingsFolder() gives. Both the helper below and
// the test that writes raw values open this same file, so they see exactly what setSetting stored.
QString commonIni() { return qori18n::settingsFolder() + QStringLiteral("/Common.ini"); }

// Reads UI/Language straight from the INI file rather than through qori18n::setting(), so a test
// checks the exact text stored (for example "ru") and not the parsed enum. A missing key reads as
// an empty string.
QString storedLanguage() {
  QSettings s(commonIni(), QSettings::IniFormat);
  return s.value(QStringLiteral("UI/Language")).toString();
}

}  // namespace

// Must run first: nothing in this executable installs the translation before it.
TEST(Translation, BeforeInstallTextsPassUnchanged) {
  testApp();
  // Before install, translate hands back its input even for a text the dictionary knows; the same
  // call after install returns the Russian.
  EXPECT_EQ(qori18n::translate(QStringLiteral("Ready")), QStringLiteral("Ready"));
  // The language is stored before install is called, so install finds Russian in the file and
  // russian() is true right after it.
  qori18n::setSetting(qori18n::LangRussian);  // stored for install to find
  EXPECT_EQ(storedLanguage(), QStringLiteral("ru"));
  qori18n::install();
  EXPECT_TRUE(qori18n::russian());
  EXPECT_EQ(qori18n::translate(QStringLiteral("Ready")), QStringLiteral("Готово"));
}

TEST(Translation, SettingIsReadCaseInsensitivelyAndUnknownMeansSystem) {
  testApp();
  // Each stored spelling is paired with the language setting() must parse from it. "EN" and "Ru"
  // show that case is ignored; "klingon" shows that any other name falls back to LangSystem.
  const struct {
    const char* stored;
    qori18n::Lang lang;
  } cases[] = {{"EN", qori18n::LangEnglish}, {"Ru", qori18n::LangRussian}, {"klingon", qori18n::LangSystem}};
  for (const auto& c : cases) {
    {
      QSettings s(commonIni(), QSettings::IniFormat);
      s.setValue(QStringLiteral("UI/Language"), QString::fromLatin1(c.stored));
    }
    EXPECT_EQ(qori18n::setting(), c.lang) << c.stored;
  }
  // Leaves a known language in the file instead of the last raw value "klingon".
  qori18n::setSetting(qori18n::LangRussian);
}

TEST(Translation, LiveWindowSwitchesBothWays) {
  testApp();
  qori18n::install();
  qori18n::setSetting(qori18n::LangRussian);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* label = new QLabel(QStringLiteral("Ready"));
  auto* button = new QPushButton(QStringLiteral("&Open..."));
  button->setToolTip(QStringLiteral("Print"));
  auto* keep = new QLabel(QStringLiteral("Ready"));
  // A widget carrying the qorNoTranslate property is left alone: this label still reads "Ready"
  // after the window is shown in Russian.
  keep->setProperty("qorNoTranslate", true);
  auto* combo = new QComboBox;
  // Only item 1 is checked, "GHz" becoming "ГГц", to show that combo box items are translated one
  // by one.
  combo->addItems({QStringLiteral("Hz"), QStringLiteral("GHz")});
  // A template with a number: "Start step 3" becomes "Начало шага 3", the 3 carried over
  // unchanged.
  auto* status = new QLabel(QStringLiteral("Start step 3"));
  for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(button), static_cast<QWidget*>(keep),
                     static_cast<QWidget*>(combo), static_cast<QWidget*>(status)})
    layout->addWidget(w);
  window.setWindowTitle(QStringLiteral("Statistics"));
  QMenu menu(QStringLiteral("&File"));
  // The text after the tab is the shortcut. It survives both translations unchanged while
  // "&Open..." before it is translated, mnemonic included.
  QAction* open = menu.addAction(QStringLiteral("&Open...\tCtrl+O"));
  QAction* own = menu.addAction(QString());
  // setOwnText gives the action its own Russian and English texts instead of a dictionary entry.
  // It reads "Своё" in Russian and "Own" once English is set.
  qori18n::setOwnText(own, "Своё", "Own");
  // The language menu is built while Russian is current. Its title and the Russian item's text
  // stay the same after the switch to English below.
  QMenu* languages = qori18n::addLanguageMenu(&menu);
  window.addAction(menu.menuAction());

  // The widgets were created after setSetting(LangRussian), so they only become Russian when the
  // window is shown.
  window.show();  // the show filter translates the window
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Статистика"));
  EXPECT_EQ(label->text(), QStringLiteral("Готово"));
  EXPECT_EQ(button->text(), QStringLiteral("&Открыть..."));
  EXPECT_EQ(button->toolTip(), QStringLiteral("Печать"));
  EXPECT_EQ(keep->text(), QStringLiteral("Ready"));
  EXPECT_EQ(combo->itemText(1), QStringLiteral("ГГц"));
  EXPECT_EQ(status->text(), QStringLiteral("Начало шага 3"));
  EXPECT_EQ(menu.title(), QStringLiteral("&Файл"));
  EXPECT_EQ(open->text(), QStringLiteral("&Открыть...\tCtrl+O"));
  EXPECT_EQ(own->text(), QStringLiteral("Своё"));

  // Switching to English while the window is open turns every text translated at show back into
  // its English and stores "en" in the settings file.
  qori18n::setSetting(qori18n::LangEnglish);
  EXPECT_FALSE(qori18n::russian());
  EXPECT_EQ(storedLanguage(), QStringLiteral("en"));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Statistics"));
  EXPECT_EQ(label->text(), QStringLiteral("Ready"));
  EXPECT_EQ(button->text(), QStringLiteral("&Open..."));
  EXPECT_EQ(button->toolTip(), QStringLiteral("Print"));
  EXPECT_EQ(combo->itemText(1), QStringLiteral("GHz"));
  EXPECT_EQ(status->text(), QStringLiteral("Start step 3"));
  EXPECT_EQ(menu.title(), QStringLiteral("&File"));
  EXPECT_EQ(open->text(), QStringLiteral("&Open...\tCtrl+O"));
  EXPECT_EQ(own->text(), QStringLiteral("Own"));
  // The language menu keeps its bilingual texts; it was built while Russian was chosen.
  EXPECT_EQ(languages->title(), QStringLiteral("Language / Язык"));
  const QList<QAction*> items = languages->actions();
  // The menu has three actions, and the one at index 1 is Russian.
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[1]->text(), QStringLiteral("Русский"));
  EXPECT_TRUE(items[1]->isChecked());

  // Choosing the language already shown changes nothing on screen but is stored.
  label->setText(QStringLiteral("Готово"));
  // The language is already English, so nothing is retranslated: a Russian text set by hand on the
  // label stays as it is.
  qori18n::setSetting(qori18n::LangEnglish);
  EXPECT_EQ(label->text(), QStringLiteral("Готово"));
  // Triggering the Russian menu item acts like setSetting(LangRussian). It stores "ru" and
  // translates the open menu's title again.
  items[1]->trigger();
  EXPECT_TRUE(qori18n::russian());
  EXPECT_EQ(storedLanguage(), QStringLiteral("ru"));
  EXPECT_EQ(menu.title(), QStringLiteral("&Файл"));
  // qori18n::tr picks its first argument in Russian. With a null Russian text it returns an empty
  // QString and does not fall back to the English one.
  EXPECT_EQ(qori18n::tr("да", "yes"), QStringLiteral("да"));
  EXPECT_EQ(qori18n::tr(nullptr, "yes"), QString());
}

TEST(Translation, BuiltInPairsComeAfterTheFile) {
  testApp();
  qori18n::install();
  qori18n::setSetting(qori18n::LangRussian);
  // Three kinds of built-in pair: a menu text with a tab and shortcut, a standard button text, and
  // a message prefix whose tail ("no such file") passes through untranslated.
  EXPECT_EQ(qori18n::translate(QStringLiteral("&Close\tCtrl+F4")), QStringLiteral("&Закрыть\tCtrl+F4"));
  EXPECT_EQ(qori18n::translate(QStringLiteral("Restore Defaults")), QStringLiteral("По умолчанию"));
  EXPECT_EQ(qori18n::translate(QStringLiteral("Cannot start QUZ Designer:\nno such file")),
            QStringLiteral("Не удаётся запустить QUZ Designer:\nno such file"));
}

// The delivered dictionary: compressed with zlib, CR LF lines of three fields (four with the
// programs a line serves), both columns
// filled, and every template carries the same placeholders on both sides.
TEST(DeliveredDictionary, IsCompleteAndConsistent) {
  // The dictionary is read from the Qt resource system. compressionAlgorithm checks how it was
  // stored, and the QFile below reads the uncompressed bytes.
  QResource res(QStringLiteral(":/qori18n/ui_strings.tsv"));
  ASSERT_TRUE(res.isValid());
  EXPECT_EQ(res.compressionAlgorithm(), QResource::ZlibCompression);
  QFile f(res.fileName());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
  // The file must end in CR LF. The split then yields a trailing empty element, which the
  // empty-line skip further down ignores.
  ASSERT_TRUE(bytes.endsWith("\r\n"));
  const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
  QSet<QString> english;
  bool templates = false;
  int pairs = 0, templateLines = 0;
  for (const QString& line : lines) {
    // Lines after the #TEMPLATES marker may carry placeholders and get the placeholder check.
    // Every line before it counts as a plain pair even when the placeholder pattern matches.
    if (line.startsWith(QStringLiteral("#TEMPLATES"))) {
      templates = true;
      continue;
    }
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    SCOPED_TRACE(line.toStdString());
    // A lone LF inside a line means that line did not end in CR LF.
    ASSERT_FALSE(line.contains(QLatin1Char('\n')));
    const QStringList f3 = line.split(QLatin1Char('\t'));
    // The third field is not checked here. A fourth field lists, separated by spaces, the programs
    // the line serves, and each must be one of the four names.
    ASSERT_TRUE(f3.size() == 3 || f3.size() == 4);
    // The programs a line serves are names the programs answer to.
    if (f3.size() == 4)
      for (const QString& program : f3[3].split(QLatin1Char(' ')))
        EXPECT_TRUE(QStringList({"halvix", "kernels", "viewers", "designer"}).contains(program)) << program.toStdString();
    const QString en = f3[0], ru = f3[1];
    // Neither column may carry leading or trailing blanks.
    EXPECT_EQ(en, en.trimmed());
    EXPECT_EQ(ru, ru.trimmed());
    EXPECT_NE(en, ru);
    // Duplicate English keys fail across the whole file, whichever programs the lines serve.
    EXPECT_FALSE(english.contains(en)) << "repeated English text";
    english.insert(en);
    // The English column is English.
    EXPECT_FALSE(en.contains(QRegularExpression(QStringLiteral("[А-яЁё]"))));
    // A template-section line without any placeholder is counted as a plain pair.
    if (!templates || !qori18n::placeholderRe().match(en).hasMatch()) {
      ++pairs;
      continue;
    }
    ++templateLines;
    QStringList qtEn, qtRu, printfEn, printfRu;
    // Each side's placeholders are split into Qt style (two characters ending in a digit, such as
    // %1) and all others, such as printf's %d. Qt numbers may be reordered by a translation, so
    // they are compared as sorted lists. The others must keep their order: "%1 of %2" against "%2
    // из %1" passes, but "%d %s" against "%s %d" fails.
    for (auto [side, qt, pf] : {std::tuple{en, &qtEn, &printfEn}, std::tuple{ru, &qtRu, &printfRu}}) {
      auto it = qori18n::placeholderRe().globalMatch(side);
      while (it.hasNext()) {
        const QString ph = it.next().captured();
        (ph.size() == 2 && ph[1].isDigit() ? qt : pf)->append(ph);
      }
    }
    qtEn.sort();
    qtRu.sort();
    EXPECT_EQ(qtEn, qtRu);
    EXPECT_EQ(printfEn, printfRu);
  }
  // The lower bounds on both counts catch a dictionary that was cut short or read only in part.
  EXPECT_GT(pairs, 800);
  EXPECT_GT(templateLines, 140);
}

TEST(Translation, QtOwnTextsFollowTheLanguage) {
  testApp();
  // Without Qt's own Russian catalogue there is nothing to check, so the test is skipped rather
  // than failed.
  if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm")))
    GTEST_SKIP() << "Qt's Russian translation is not installed";
  qori18n::install();
  qori18n::setSetting(qori18n::LangRussian);
  // The Russian setting must also make Qt's own texts Russian, and English must bring back Qt's
  // untranslated "Cancel".
  EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
  qori18n::setSetting(qori18n::LangEnglish);
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

namespace {

// Both fields are UTF-8 literals that expectBothWays converts to QString.
struct TextPair {
  const char* en;
  const char* ru;
};

// The delivered dictionary as the program reads it (every line when none is named) turns each
// English text into its Russian and back.
void expectBothWays(const QString& program, std::initializer_list<TextPair> cases) {
  QFile f(QStringLiteral(":/qori18n/ui_strings.tsv"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  qori18n::Dictionary d;
  // The program name selects which lines of the file load, so each program's checks run against
  // that program's own view of the dictionary.
  d.load(f.readAll(), program);
  for (const TextPair& c : cases) {
    const QString en = QString::fromUtf8(c.en), ru = QString::fromUtf8(c.ru);
    // The third argument picks the direction: true for English to Russian, false for back. Every
    // pair must translate both ways, so the mapping can be reversed.
    EXPECT_EQ(qori18n::translateWith(d, en, true), ru) << c.en;
    EXPECT_EQ(qori18n::translateWith(d, ru, false), en) << c.en;
  }
}

}  // namespace

// The kernel's messages about hostile task files and the preprocessor's memory reach a Russian
// interface in Russian, with the prefixes the kernel puts before them; the values stay.
TEST(DeliveredDictionary, KernelTaskErrorsHaveTheirRussian) {
  // An empty program name loads every line of the file.
  expectBothWays(QString(), {
      {"Error : output file {../x} in {FILE ../x;\n} must be in the task folder or in its subfolder ('..', absolute "
       "and drive names are not allowed)",
       "Ошибка : выходной файл {../x} в {FILE ../x;\n} должен лежать в папке задания или в её подпапке ('..', "
       "абсолютные имена и имена дисков не допускаются)"},
      {"Error : eps file {/e.eps} for block 5 must be in the task folder or in its subfolder ('..', absolute and drive "
       "names are not allowed)",
       "Ошибка : файл eps {/e.eps} для блока 5 должен лежать в папке задания или в её подпапке ('..', абсолютные имена "
       "и имена дисков не допускаются)"},
      {"Error : In{FREQ ---1;\n}{---1}expression nested too deeply: more than 400 levels of signs, operators, brackets "
       "or function calls",
       "Ошибка : Вх{FREQ ---1;\n}{---1}выражение вложено слишком глубоко: больше 400 уровней знаков, операций, скобок "
       "или вызовов функций"},
      {"Error in prepr: Small buffer (macro A): macro A expands itself",
       "Ошибка препроцессора: Мало места в буфере (макрос A): макрос A раскрывается сам в себя"},
      {"Error in prepr: Buffer is small: the file t.quz includes itself (directly or through other files)",
       "Ошибка препроцессора: Буфер мал: файл t.quz включает сам себя (прямо или через другие файлы)"},
      {"Error in prepr: preprocessor: not enough memory (list of #define)",
       "Ошибка препроцессора: препроцессор: не хватает памяти (список #define)"},
      {"Can't open file /t/nosub/fd.SIN of FIELD_DISTRIBUTION: no such folder",
       "Не удаётся открыть файл /t/nosub/fd.SIN раздела FIELD_DISTRIBUTION: нет такой папки"},
      {"Wideband: can not write the S-matrix file /t/s.s: cause",
       "Wideband: не удаётся записать файл S-матрицы /t/s.s: cause"},
      {"Error when open output data file for directional pattern /t/d.DAT: cause",
       "Ошибка открытия выходного файла данных диаграммы направленности /t/d.DAT: cause"},
      {"Can't open output file for write data. Can't open file /t/g.ex: cause",
       "Не удаётся открыть выходной файл для записи данных. Не удаётся открыть файл /t/g.ex: cause"},
      {"Can't remove the old file /t/sub/g.ex: cause", "Не удаётся удалить старый файл /t/sub/g.ex: cause"},
  });
}

// The causes the graph viewers give for a data file they refused or a file they would not write
// reach a Russian interface in Russian, ahead of the shorter texts they begin with.
TEST(DeliveredDictionary, GraphViewerFileRefusalsHaveTheirRussian) {
  // These texts are checked as the qor_wq program reads the dictionary.
  expectBothWays(QStringLiteral("qor_wq"), {
      {"port selector 2147483647 is larger than 1666", "номер входа 2147483647 больше 1666"},
      {"Error when open input data file /d/pipe.DAT: not a regular file but a device, a pipe or a folder",
       "Ошибка открытия входного файла данных /d/pipe.DAT: не обычный файл, а устройство, канал или папка"},
      {"Error when read input data file /proc/self/maps: the file is larger than 256 MB",
       "Ошибка чтения входного файла данных /proc/self/maps: файл больше 256 МБ"},
      {"Error when open optimization file /d/p.opt: not a regular file but a device, a pipe or a folder",
       "Ошибка открытия файла оптимизации /d/p.opt: не обычный файл, а устройство, канал или папка"},
      {"Error when open output data file /d/l.dev: a symbolic link to /e/k.txt: a file is never written through a link",
       "Ошибка открытия выходного файла данных /d/l.dev: символическая ссылка на /e/k.txt: через ссылку файл не "
       "записывается"},
      {"when open file for write /d/l.dop: a symbolic link to /e/t.dop: a file is never written through a link",
       "при открытии файла для записи /d/l.dop: символическая ссылка на /e/t.dop: через ссылку файл не записывается"},
      {"when open file for add b.s to /d/l.soc: a symbolic link to /e/t.soc: a file is never written through a link",
       "при добавлении b.s в файл /d/l.soc: символическая ссылка на /e/t.soc: через ссылку файл не записывается"},
      {"Can't write S-matrix file /d/l.s: a symbolic link to /e/t.s: a file is never written through a link",
       "Не удаётся записать файл S-матрицы /d/l.s: символическая ссылка на /e/t.s: через ссылку файл не записывается"},
      {"Error when open output data file /d/r.dev: the file is read-only",
       "Ошибка открытия выходного файла данных /d/r.dev: файл только для чтения"},
      {"when open file for write /d/r.dop: the file is read-only", "при открытии файла для записи /d/r.dop: файл только для чтения"},
      {"when open file for add b.s to /d/r.soc: the file is read-only", "при добавлении b.s в файл /d/r.soc: файл только для чтения"},
      {"Can't write S-matrix file /d/r.s: the file is read-only", "Не удаётся записать файл S-матрицы /d/r.s: файл только для чтения"},
      {"the file is read-only", "файл только для чтения"},
  });
}

// The bounds the graph viewers and the kernels check, the S-matrix elements no step computed and
// the errors shown on their own after the step or in the view read in Russian.
TEST(DeliveredDictionary, BoundsAndElementsNotComputedHaveTheirRussian) {
  // Each call loads the dictionary afresh for one program, so the same check covers four programs
  // in turn.
  expectBothWays(QStringLiteral("qormarvo"), {
      {"element 1 1 2 1 was not computed in this file (no step excited port 2, mode 1)",
       "элемент 1 1 2 1 в этом файле не рассчитан (ни один шаг не возбуждал вход 2, моду 1)"},
      {"- T12 - 1 1 2 1 (not computed in this file at 1 of 2 frequencies)",
       "- T12 - 1 1 2 1 (в этом файле не рассчитан на 1 из 2 частот)"},
      {"number of graphic 21 is more than 20 in data file a.soc", "число графиков 21 больше 20 в файле данных a.soc"},
      {"when open file /d/a.s: the file is larger than 512 MB", "при открытии файла /d/a.s: файл больше 512 МБ"},
      {"Number of Input is 40 ( > 32 ) in file {a.s}", "Число входов 40 ( > 32 ) в файле {a.s}"},
  });
  expectBothWays(QStringLiteral("qorzeb"), {
      {"- sig - 2 falling", "- sig - 2 падающая"},
      {"Wideband: 40 ports in the signal file, more than 32",
       "Широкополосный сигнал: в файле сигнала 40 входов, больше 32"},
  });
  expectBothWays(QStringLiteral("qor_wq"), {
      {"Input data file /d/e.dat: the pattern needs 90000 integration points for 400 emitters up to 1200 mm from the "
       "centre, too much work",
       "Входной файл данных /d/e.dat: диаграмме нужно 90000 точек интегрирования для 400 излучателей на расстоянии до "
       "1200 мм от центра — слишком много работы"},
      {"number of graphic = 0", "число графиков = 0"},
  });
  expectBothWays(QStringLiteral("lamvex_x"), {
      {"Error : SMATRIX: the frequency 1 GHz differs from FREQ 3 GHz of step 1. With one frequency the S-matrix is "
       "calculated at FREQ - set the frequency in SMATRIX equal to FREQ (SMATRIX name; 3; Tmin; Tmax;)",
       "Ошибка : SMATRIX: частота 1 GHz отличается от FREQ 3 GHz шага 1. При одной частоте S-матрица считается на "
       "частоте FREQ — задайте в SMATRIX частоту, равную FREQ (SMATRIX имя; 3; Tmin; Tmax;)"},
  });
}

// Every reason the user-file module gives for a file it refuses or does not write through, and the
// system's texts of the failures a file meets, read in Russian in every program and in the
// designer's model: nothing stays English but the names they carry.
TEST(DeliveredDictionary, TheFileModulesReasonsHaveTheirRussian) {
  qortest::TempDir dir;
  const std::string folder = dir.path().toStdString(), outside = folder + "/elsewhere.s", link = folder + "/link.s";
  // The link points at a file that is never created, and the writer below must refuse it. The
  // target's path is removed from the translated texts before the search for English words.
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  std::vector<std::string> reasons;
  std::string why;
  EXPECT_EQ(QorOpenRegularStream(folder.c_str(), -1, &why), nullptr);
  reasons.push_back(why);
  // 256 << 20 is 268435456 bytes, the 256 MB bound whose text must also have its Russian.
  reasons.push_back(QorFileBoundText(256 << 20));
  QorUserFileWriter writer;
  EXPECT_FALSE(writer.Open(link.c_str(), &why));
  reasons.push_back(why);
  // The C library's own texts for these error codes are added as reasons, since messages carry
  // them after the module's prefix.
  for (const int code : {ENOENT, EACCES, EPERM, ENOTDIR, EISDIR, ENOSPC, EDQUOT, EROFS, ENAMETOOLONG, ELOOP, EIO, EMFILE,
                         ENFILE, EFBIG, EBUSY, ETXTBSY, EXDEV, EBADF, ENXIO, ENODEV})
    reasons.push_back(std::strerror(code));
  QStringList english;
  for (const char* program : {"QuzDesigner", "halvix", "lamvex_x", "lamvex_h", "qor_wq", "qorzeb", "qormarvo"})
    for (const std::string& r : reasons) {
      const QString reason = QString::fromStdString(r);
      const QString ru = qori18n::translateWith(qori18n::deliveredDictionary(QString::fromLatin1(program)), reason, true);
      // The link target's path is removed first, because it carries Latin letters of its own. Any
      // run of two or more Latin letters left counts as untranslated English. A single letter, as
      // in "S-матриц", passes.
      if (QString(ru).remove(QString::fromStdString(outside)).contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))))
        english << QStringLiteral("%1: %2").arg(QLatin1String(program), ru);
    }
  // Untranslated texts from all programs are collected and reported together rather than one
  // failure per text.
  EXPECT_TRUE(english.isEmpty()) << english.join(QLatin1Char('\n')).toStdString();
}

// Every program reads its own lines of the delivered dictionary, and there no English or Russian
// text has two counterparts; a text that two programs both read means the same in both.
TEST(DeliveredDictionary, NoKeyServesTwoProgramsWithDifferentTexts) {
  QFile f(QStringLiteral(":/qori18n/ui_strings.tsv"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // Each table maps a text to its counterpart and to the first program that loaded it, so a later
  // disagreement can name both programs.
  QHash<QString, QPair<QString, QString>> toRu, toEn;  // key -> text, first program that reads it
  for (const char* program : {"QuzDesigner", "halvix", "lamvex_x", "lamvex_h", "qor_wq", "qorzeb", "qormarvo"}) {
    SCOPED_TRACE(program);
    qori18n::Dictionary d;
    d.load(bytes, QString::fromLatin1(program));
    // conflicts lists, for one program, the keys that loaded with more than one counterpart, and
    // it must stay empty.
    EXPECT_TRUE(d.conflicts.isEmpty()) << d.conflicts.join(QLatin1Char('\n')).toStdString();
    // Both directions are checked. The first program to load a key records it, and every later
    // program that also loads that key must map it to the same text.
    for (auto [table, seen] : {std::pair{&d.toRu, &toRu}, std::pair{&d.toEn, &toEn}})
      for (auto it = table->cbegin(); it != table->cend(); ++it) {
        const auto known = seen->constFind(it.key());
        if (known == seen->constEnd())
          seen->insert(it.key(), {it.value(), QString::fromLatin1(program)});
        else
          EXPECT_EQ(known->first, it.value()) << "\"" << it.key().toStdString() << "\" in " << program << " and "
                                              << known->second.toStdString();
      }
  }
  // The field viewer's shift is its own, not a graph viewer's.
  qori18n::Dictionary halvix;
  halvix.load(bytes, QStringLiteral("halvix"));
  // Loaded for halvix alone, "сдвиг" goes back to "shift", whatever other programs map that word
  // to.
  EXPECT_EQ(qori18n::translateWith(halvix, QStringLiteral("сдвиг"), false), QStringLiteral("shift"));
}
