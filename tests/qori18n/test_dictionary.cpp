// Reading the dictionary text, lookups with and without mnemonics, and templates.
#include "dictionary.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace qori18n;

namespace {

QByteArray fixture() {
  QFile f(QStringLiteral(QOR_TEST_DATA_DIR "/dict_lf.tsv"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

Dictionary loaded(const QByteArray& text) {
  Dictionary d;
  d.load(text);
  return d;
}

}  // namespace

TEST(DictionaryFile, CrLfReadsLikeLf) {
  QByteArray crlf = fixture();
  crlf.replace("\n", "\r\n");
  const Dictionary lf = loaded(fixture()), cr = loaded(crlf);
  EXPECT_EQ(lf.toRu, cr.toRu);
  EXPECT_EQ(lf.toEn, cr.toEn);
  EXPECT_EQ(lf.templateCount(), cr.templateCount());
  EXPECT_EQ(cr.toRu.value("Last pair"), QStringLiteral("Последняя пара"));
}

TEST(DictionaryFile, LineRules) {
  const Dictionary d = loaded(fixture());
  // First pair of a key wins; lines without a tab, with an empty side or identical sides are
  // skipped without disturbing the lines after them.
  EXPECT_EQ(d.toRu.value("Open"), QStringLiteral("Открыть файл"));
  EXPECT_FALSE(d.toRu.contains("Empty ru"));
  EXPECT_FALSE(d.toRu.contains("Same"));
  EXPECT_FALSE(d.toRu.contains("no tab here"));
  EXPECT_TRUE(d.toRu.contains("Last pair"));
  // Escapes: backslash-n is a line feed; a doubled backslash has no escape of its own.
  EXPECT_EQ(d.toRu.value("Two\nlines"), QStringLiteral("Две\nстроки"));
  EXPECT_EQ(d.toRu.value("Back\\\nslash"), QStringLiteral("Обратная\\\nчерта"));
  // "#TEMPLATES" with more text still starts the section; a line without placeholders is a pair.
  EXPECT_EQ(d.toRu.value("Plain"), QStringLiteral("Просто"));
  EXPECT_EQ(d.templateCount(), 5);
}

TEST(DictionaryLookup, MnemonicsWhiteSpaceAndShortcuts) {
  const Dictionary d = loaded(fixture());
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  &Open...  ", "  &Открыть...  "},       // blanks around the text are kept
      {"Open...", "Открыть..."},                 // no marker in, no marker out
      {"O&pen...", "&Открыть..."},               // marker elsewhere: the dictionary's own marker
      {"&Open...\tCtrl+Shift+O", "&Открыть...\tCtrl+Shift+O"},  // shortcut after a tab kept
      {"Unknown text", "Unknown text"},
      {"   ", "   "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(translateWith(d, QString::fromUtf8(c.in), true), QString::fromUtf8(c.out)) << c.in;
  // And back through the reverse tables.
  EXPECT_EQ(translateWith(d, QStringLiteral("Открыть..."), false), QStringLiteral("Open..."));

  // A command whose marker sits elsewhere never takes a dialog's plain label with the same
  // letters, nor a guess between two commands that differ only in their markers.
  Dictionary places;
  places.load("Magnetic\tМагнитная стенка\n"
              "Ma&gnetic Wall\tМа&гнитная стенка\n"
              "Absorber\tПоглотитель\n"
              "&Block\t&Блок\n"
              "B&lock\tБлок &целиком\n");
  const struct {
    const char* in;
    bool ru;
    const char* out;
  } other[] = {
      {"Магнитная ст&енка", false, "Ma&gnetic Wall"},  // the command, not the dialog's "Magnetic"
      {"Магнитная стенка", false, "Magnetic"},         // the plain label itself
      {"П&оглотитель", false, "П&оглотитель"},         // only a plain label has these letters
      {"Bloc&k", true, "Bloc&k"},                      // two commands: ambiguous
      {"&Block", true, "&Блок"},
  };
  for (const auto& c : other)
    EXPECT_EQ(translateWith(places, QString::fromUtf8(c.in), c.ru), QString::fromUtf8(c.out)) << c.in;
}

TEST(DictionaryTemplates, PlaceholdersAndOrder) {
  const Dictionary d = loaded(fixture());
  const struct {
    const char* in;
    bool ru;
    const char* out;
  } cases[] = {
      {"Start step 3", true, "Начало шага 3"},
      {"Начало шага 12", false, "Start step 12"},
      {"from A to B", true, "до B от A"},          // swapped Qt placeholders
      {"до B от A", false, "from A to B"},
      {"Test grid 5×5", true, "Сетка 5×5"},         // the same placeholder twice: same value
      {"Test grid 5×6", true, "Test grid 5×6"},
      {"Run x now", true, "Запуск x сейчас"},
      {"Run a b", true, "Запуск a b"},
      {"Start step", true, "Start step"},           // a placeholder matches at least one character
  };
  for (const auto& c : cases)
    EXPECT_EQ(translateWith(d, QString::fromUtf8(c.in), c.ru), QString::fromUtf8(c.out)) << c.in;

  // The first matching template wins even when a later one is more specific.
  Dictionary order;
  order.load("#TEMPLATES\nError: %s\tОшибка: %s\nError: file %s\tОшибка файла: %s\n");
  EXPECT_EQ(translateWith(order, QStringLiteral("Error: file x"), true), QStringLiteral("Ошибка: file x"));
}

TEST(DictionaryTemplates, PrintfConversionsAreMatchedByPosition) {
  Dictionary d;
  d.load("#TEMPLATES\nBlock %d is too big: %.0f nodes (%I64d, %lg, %5.2f)\tБлок %d велик: %.0f (%I64d, %lg, %5.2f)\n");
  EXPECT_EQ(translateWith(d, QStringLiteral("Block 7 is too big: 1e6 nodes (12, 0.5, 3.25)"), true),
            QStringLiteral("Блок 7 велик: 1e6 (12, 0.5, 3.25)"));
}

TEST(DictionaryPairs, FirstPairWinsAndIdenticalSidesAreNeverEntered) {
  Dictionary d;
  d.addPair("File", "Файл");
  d.addPair("File", "Документ");
  d.addPair("Same", "Same");
  d.addPair("", "Пусто");
  EXPECT_EQ(d.toRu.value("File"), QStringLiteral("Файл"));
  EXPECT_EQ(d.toEn.value("Документ"), QStringLiteral("File"));
  EXPECT_EQ(d.pairCount(), 1);
  EXPECT_EQ(stripAmp(QStringLiteral("&Save && Close")), QStringLiteral("Save && Close"));
}

// A line with a fourth field serves only the programs named there (by name or family); a
// program outside the suite (a test) reads every line. Lines that would give a key a second
// text are recorded.
TEST(DictionaryPrograms, EachProgramReadsItsOwnLines) {
  const QByteArray text =
      "shift\tсдвиг\tfield viewer\thalvix\n"
      "trans\tсдвиг\tgraph viewers\tviewers qorzeb\n"
      "Close\tЗакрыть\tshared\n"
      "Halt\tСтоп\tkernels\tkernels\n"
      "#TEMPLATES\n"
      "Step %1\tШаг %1\tkernels\tlamvex_h\n";
  const struct {
    const char* program;
    const char* shift;  // English of "сдвиг"
    bool halt;
    int templates;
    int conflicts;
  } cases[] = {
      {"halvix", "shift", false, 0, 0},  {"qor_wq", "trans", false, 0, 0}, {"lamvex_h", "", true, 1, 0},
      {"lamvex_x", "", true, 0, 0},      {"QuzDesigner", "", false, 0, 0}, {"test_qori18n", "shift", true, 1, 1},
  };
  for (const auto& c : cases) {
    Dictionary d;
    d.load(text, QString::fromLatin1(c.program));
    SCOPED_TRACE(c.program);
    EXPECT_EQ(d.toEn.value(QStringLiteral("сдвиг")), QString::fromUtf8(c.shift));
    EXPECT_EQ(d.toRu.value("Close"), QStringLiteral("Закрыть"));
    EXPECT_EQ(d.toRu.contains("Halt"), c.halt);
    EXPECT_EQ(d.templateCount(), c.templates);
    EXPECT_EQ(d.conflicts.size(), c.conflicts);
  }
  EXPECT_EQ(programNames(QStringLiteral("qorzeb")), QStringList({"qorzeb", "viewers"}));
  EXPECT_TRUE(programNames(QStringLiteral("test_qori18n")).isEmpty());
}
