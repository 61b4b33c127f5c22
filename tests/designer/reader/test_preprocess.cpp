/*
 * Tests the task-text preprocessor through preprocess() and its PreprocessResult: comment
 * stripping, joining of lines that end in two backslashes, insertion of include files from the
 * task folder, and #define macro expansion. Each test gets a Preprocess fixture with its own
 * temporary folder; write() puts include files there, and folder() is passed as the task folder.
 * Problems the reading can carry on past are checked in warnings. Budgets that stop the work
 * (include count, definition count, expanded length) are checked in limits. Some tests also bound
 * the work done, so that very large inputs stay linear.
 */
#include "reader_fixtures.h"
#include "reader_preprocess.h"
#include "test_folders.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace quz;
using namespace quz::reader;

namespace {

// Builds on the English-message fixture; setEnglish(false), as in RussianTexts, switches the
// messages to Russian.
class Preprocess : public readertest::English {
protected:
    // A failed ASSERT_TRUE here returns from write() only, not from the test. QFile does not
    // create folders, so a name such as "sub/in.inc" needs the folder made first.
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Passed to preprocess() as the task folder, the only place include files are looked up.
    QString folder() const { return m_dir.path(); }

    // gtest builds a new fixture for every TEST_F, so each test sees an empty folder of its own.
    qortest::TempDir m_dir;
};

// One text-only case: the input text and the exact preprocessed text expected from it.
struct TextCase {
    const char* input;
    const char* expected;
};

TEST_F(Preprocess, CommentsRecordsAndContinuedLines)
{
    // A '!' comment runs to the end of its line and becomes a single blank, so "a = 1 ! note"
    // gives "a = 1" plus two blanks. Joined lines keep their newline characters, so "a\\\nb\\\nc"
    // still has three lines, each backslash pair now one blank. A last line without a newline gets
    // one, but empty input stays empty. A bare "#include" or "#define" with nothing after it stays
    // as text and gives no warning.
    const TextCase cases[] = {
        {"", ""},
        {"a = 1", "a = 1\n"},
        {"a = 1 ! note\n", "a = 1  \n"},
        {"eps = 2*x!3\n", "eps = 2*x \n"},
        // Two backslashes join the next line; a comment after them goes.
        {"x\\\\ ! note\ny\n", "x \ny\n"},
        // In a comment the backslashes are no continuation.
        {"x ! note \\\\\ny\n", "x  \ny\n"},
        {"a\\\\\nb\\\\\nc\n", "a \nb \nc\n"},
        {"#include\nrest\n", "#include\nrest\n"},
        {"#define\nx\n", "#define\nx\n"},
    };
    // Besides the text, every case must give no warnings and no limits.
    for (const TextCase& c : cases) {
        const PreprocessResult r = preprocess(QString::fromUtf8(c.input), folder());
        EXPECT_EQ(r.text, QString::fromUtf8(c.expected)) << c.input;
        EXPECT_TRUE(r.warnings.isEmpty()) << c.input;
        EXPECT_TRUE(r.limits.isEmpty());
    }
    // loadRecords only splits the text into records and does not join them, so a line ending in
    // backslashes is still its own record.
    EXPECT_EQ(loadRecords(QStringLiteral("a\\\\\nb\n")).size(), 2);
    // firstLineOf trims the blanks around the first line and drops everything after it.
    EXPECT_EQ(firstLineOf(QStringLiteral("  one \ntwo")), QStringLiteral("one"));
}

// A block definition of an include runs over thousands of continued lines: joining them looks at
// each character about once, never again from the start of the record that grows with each line.
TEST_F(Preprocess, JoiningContinuedLinesLooksAtEachCharacterOnce)
{
    // The count of characters looked at must stay within the count of characters present, at 10
    // and at 4000 lines alike. Rescanning the growing record for each new line would exceed that
    // bound at the larger sizes.
    for (const int lines : {10, 1000, 4000}) {
        SCOPED_TRACE(lines);
        // The header ends in two backslashes, so every BLOCK line after it, and END, join into one
        // record.
        QString text = QStringLiteral("#define BLOCKS @ \\\\\n");
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("  BLOCK %1 ; 1 2 3 4 \\\\ ! note\n").arg(i);
        text += QStringLiteral("END\nafter\n");
        QStringList records = loadRecords(text);
        qsizetype characters = 0;
        for (const QString& r : records)
            characters += r.size();
        // joinBackslash joins the records in place and returns how many characters it looked at.
        const qsizetype work = joinBackslash(&records);
        EXPECT_LE(work, characters);
        ASSERT_EQ(records.size(), 2);
        // The last BLOCK line shows the trailing backslashes and comment both gone: the existing
        // blank plus one more, then the kept newline.
        EXPECT_TRUE(records[0].endsWith(QStringLiteral("  BLOCK %1 ; 1 2 3 4  \nEND\n").arg(lines - 1)));
        // One newline each for the header, every BLOCK line and END: lines + 2.
        EXPECT_EQ(records[0].count(QLatin1Char('\n')), lines + 2);
        // END has no continuation, so "after" starts a record of its own.
        EXPECT_EQ(records[1], QStringLiteral("after\n"));
    }
}

TEST_F(Preprocess, IncludeFilesAreInsertedInPlace)
{
    // The file is written as "Steps.INC" but named "steps.inc" in the directive, so lookup ignores
    // case. The file also contains a comment and a nested include, both of which must be processed
    // like the main text.
    write(QStringLiteral("Steps.INC"), "inc line ! comment\n#include inner.inc\n");
    write(QStringLiteral("inner.inc"), "deep\n");
    // The directive stands in the middle of a line: the text before it stays, followed by a
    // newline and then the file's text.
    const PreprocessResult r = preprocess(QStringLiteral("top\nlead #include steps.inc\ntail\n"), folder());
    EXPECT_EQ(r.text, QStringLiteral("top\nlead \ninc line  \ndeep\ntail\n"));
    // included lists names as written in the directives, in the order they were met: outer file
    // first, then the nested one.
    EXPECT_EQ(r.included, (QStringList{QStringLiteral("steps.inc"), QStringLiteral("inner.inc")}));
    EXPECT_TRUE(r.warnings.isEmpty());
}

TEST_F(Preprocess, IncludeProblemsAreWarnings)
{
    write(QStringLiteral("x.inc"), "x\n");
    // A found include keeps the text in front of it. A missing one does not, so "missing: "
    // vanishes from the text along with the directive.
    PreprocessResult r = preprocess(QStringLiteral("#include   \nmissing: #include nothere.inc\nend\n"), folder());
    EXPECT_EQ(r.text, QStringLiteral("end\n"));
    EXPECT_EQ(r.warnings,
              (QStringList{QStringLiteral("#include line without a file name - skipped"),
                           QStringLiteral("include file 'nothere.inc' was not found next to the task - its macros are "
                                          "not expanded, the task is read incompletely")}));
    // Without a folder nothing is found.
    r = preprocess(QStringLiteral("#include x.inc\n"), QString());
    // x.inc exists in the fixture folder, but with an empty folder argument the lookup finds
    // nothing and reports one warning.
    EXPECT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.included.isEmpty());
}

TEST_F(Preprocess, IncludesOutsideTheTaskFolderAreRefused)
{
    QDir(folder()).mkdir(QStringLiteral("sub"));
    write(QStringLiteral("sub/in.inc"), "sub line\n");
    write(QStringLiteral("secret.txt"), "secret\n");
    // The name of the task folder itself. The path "../<name>/secret.txt" climbs out and back in,
    // yet is still refused.
    const QString parent = QFileInfo(folder()).fileName();
    // Three directives: a backslash-separated subfolder path, which is accepted; a path through
    // "..", refused; and an absolute path, refused.
    const QString text = QStringLiteral("#include sub\\in.inc\n#include ../%1/secret.txt\n#include %2\n")
                             .arg(parent, m_dir.filePath(QStringLiteral("secret.txt")));
    const PreprocessResult r = preprocess(text, folder());
    EXPECT_EQ(r.text, QStringLiteral("sub line\n"));
    // The included name keeps the backslash as written, while the file is found in sub/in.inc.
    EXPECT_EQ(r.included, QStringList{QStringLiteral("sub\\in.inc")});
    ASSERT_EQ(r.warnings.size(), 2);
    for (const QString& w : r.warnings)
        EXPECT_TRUE(w.contains(QStringLiteral("lies outside the task folder"))) << w.toStdString();
    // staysInTaskFolder refuses a drive path and a component of blanks and dots. It accepts dots
    // inside a name ("b..c") and a leading "./".
    EXPECT_FALSE(staysInTaskFolder(QStringLiteral("C:\\x.inc")));
    EXPECT_FALSE(staysInTaskFolder(QStringLiteral("a/ .../x.inc")));
    EXPECT_TRUE(staysInTaskFolder(QStringLiteral("a/b..c/x.inc")));
    EXPECT_TRUE(staysInTaskFolder(QStringLiteral("./x.inc")));
}

// A name inside the folder may still be a link out of it, or a pipe that would block the reading.
TEST_F(Preprocess, IncludeLinksOutOfTheFolderAndPipesAreRefused)
{
    // A second temporary folder, outside the task folder, for linkOutside to point link.inc into.
    qortest::TempDir elsewhere;
    readertest::linkOutside(elsewhere, QStringLiteral("secret.inc"), "#define S @ secret\n",
                            m_dir.filePath(QStringLiteral("link.inc")));
    write(QStringLiteral("own.inc"), "own\n");
    // A link that stays inside the folder is accepted, and included lists it under the link's
    // name.
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("own.inc")), m_dir.filePath(QStringLiteral("near.inc"))));
    // A named pipe: opening it for reading would wait for a writer, so it must be refused before
    // it is read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("pipe.inc"))).constData(), 0600), 0);
    // The target of this link lies outside the folder, so it is refused as outside, not as a
    // non-ordinary file.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/status"), m_dir.filePath(QStringLiteral("proc.inc"))));
    const PreprocessResult r = preprocess(
        QStringLiteral("#include link.inc\n#include near.inc\n#include pipe.inc\n#include proc.inc\n"), folder());
    EXPECT_EQ(r.text, QStringLiteral("own\n"));
    EXPECT_EQ(r.included, QStringList{QStringLiteral("near.inc")});
    // The warnings follow the directive order. near.inc gives none.
    EXPECT_EQ(r.warnings,
              (QStringList{QStringLiteral("include file 'link.inc' lies outside the task folder (the kernel takes "
                                          "include files only from the task folder and its subfolders) - its macros "
                                          "are not expanded, the task is read incompletely"),
                           QStringLiteral("include file 'pipe.inc' was not read: 'pipe.inc' is not an ordinary file but "
                                          "a device, a pipe or a folder - its macros are not expanded, the task is read "
                                          "incompletely"),
                           QStringLiteral("include file 'proc.inc' lies outside the task folder (the kernel takes "
                                          "include files only from the task folder and its subfolders) - its macros "
                                          "are not expanded, the task is read incompletely")}));
}

TEST_F(Preprocess, IncludeBudget)
{
    // A file that includes itself is inserted 64 times. The 65th directive stays in the text
    // unexpanded, and one limit is reported.
    write(QStringLiteral("self.inc"), "s\n#include self.inc\n");
    PreprocessResult r = preprocess(QStringLiteral("#include self.inc\n"), folder());
    EXPECT_EQ(r.included.size(), 64);
    EXPECT_EQ(r.limits, QStringList{QStringLiteral("too many #include - looks like a circular inclusion")});
    EXPECT_EQ(r.text.count(QStringLiteral("s\n")), 64);
    EXPECT_TRUE(r.text.endsWith(QStringLiteral("#include self.inc\n")));

    QString many;
    // A missing include also counts toward the 64-include budget. With 65 missing files, 64
    // warnings come first, then the limit, and the last directive is left as text.
    for (int i = 0; i < 65; ++i)
        many += QStringLiteral("#include none%1.inc\n").arg(i);
    r = preprocess(many, folder());
    EXPECT_EQ(r.warnings.size(), 64);
    EXPECT_EQ(r.limits.size(), 1);
    EXPECT_EQ(r.text, QStringLiteral("#include none64.inc\n"));
}

TEST_F(Preprocess, Macros)
{
    // calls is the expected callsExpanded. An empty warning string means no warning is expected.
    struct Case {
        const char* input;
        const char* expected;
        int calls;
        const char* warning;
    };
    // Only macros with parameters count in callsExpanded; PI, ONE and TWO give 0. A name is
    // replaced only where it stands as a whole word, and a definition line leaves an empty line
    // behind. An argument ends at ';' unless it is in parentheses, which are kept with a blank
    // inside. A call short of arguments is left as written and warned about.
    const Case cases[] = {
        {"#define PI @ 3.14159\nPI+1 PIX XPI 2PI\n", "\n3.14159+1 PIX XPI 2PI\n", 0, ""},
        {"#define SQ a; @ (a)+(a)\nSQ 3;\n", "\n(3)+(3)\n", 1, ""},
        {"#define SQ a; @ (a)+(a)\nSQ (1;2);\n", "\n( 1;2 )+( 1;2 )\n", 1, ""},
        {"#define SQ a; @ (a)+(a)\nSQ 3\n", "\nSQ 3\n", 0,
         "macro call 'SQ' not parsed: not enough actual parameters (1 expected)"},
        // Head "M a b; c": name M, parameters a, b, c.
        {"#define M a b; c; @ a-b-c\nM 1; 2; 3; end\n", "\n1-2-3 end\n", 1, ""},
        // A call above the definition stays; a second definition takes over below itself.
        {"A\n#define A @ 1\nA\n#define A @ 2\nA\n", "A\n\n1\n\n2\n", 0, ""},
        // A body calls macros defined above it.
        {"#define ONE @ 1\n#define TWO @ ONE+ONE\nTWO\n", "\n\n1+1\n", 0, ""},
        {"#define 2X @ x\n2X\n", "\nx\n", 0, ""},
        {"#define A-B @ 1\nA-B\n", "\nA-B\n", 0, "macro definition not parsed (invalid character in the name): #define A-B @ 1"},
        {"#define NOSEP 1\nNOSEP\n", "\nNOSEP\n", 0, "macro definition not parsed (no '@' separator): #define NOSEP 1"},
        {"#define  ; x @ 1\n", "\n", 0, "macro definition not parsed (no macro name): #define  ; x @ 1"},
        // A continued body expands into several lines.
        {"#define S f; @ FREQ f;\\\\\n DELTA 1;\nS 3;\n", "\nFREQ 3; \n DELTA 1;\n", 1, ""},
    };
    for (const Case& c : cases) {
        const PreprocessResult r = preprocess(QString::fromUtf8(c.input), QString());
        EXPECT_EQ(r.text, QString::fromUtf8(c.expected)) << c.input;
        EXPECT_EQ(r.callsExpanded, c.calls) << c.input;
        // An empty warning string means the case expects an empty warnings list.
        const QStringList expected = *c.warning ? QStringList{QString::fromUtf8(c.warning)} : QStringList();
        EXPECT_EQ(r.warnings, expected) << c.input;
    }
    // parseMacro fills the Macro and returns true. Each ';'-ended word before '@' becomes a
    // parameter, in order.
    Macro m;
    QString reason;
    ASSERT_TRUE(parseMacro(QStringLiteral("#define STEP f; name; @ body"), &m, &reason));
    EXPECT_EQ(m.name, QStringLiteral("STEP"));
    EXPECT_EQ(m.params, (QStringList{QStringLiteral("f"), QStringLiteral("name")}));
}

TEST_F(Preprocess, DefinitionBudget)
{
    // 1023 definitions fit the budget. 1024 and 1025 each report one limit, and only with 1025
    // does M0's definition remain as text.
    for (int count : {1023, 1024, 1025}) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("#define M%1 @ v%1\nM%1\n").arg(i);
        const PreprocessResult r = preprocess(text, QString());
        EXPECT_EQ(r.limits.size(), count == 1023 ? 0 : 1) << count;
        // Definitions go from the last one up: with 1025 the first stays as text.
        EXPECT_EQ(r.text.contains(QStringLiteral("#define M0 @")), count == 1025) << count;
        // M1 is expanded at every count.
        EXPECT_EQ(r.text.contains(QStringLiteral("v1\n")), true);
    }
}

TEST_F(Preprocess, RunawayExpansionStopsWithALimit)
{
    // Each M_i expands into two copies of M_{i-1}, so M40 would produce 2^40 (about 1.1e12) x's.
    QString text = QStringLiteral("#define M0 @ x\n");
    for (int i = 1; i <= 40; ++i)
        text += QStringLiteral("#define M%1 @ M%2 M%2\n").arg(i).arg(i - 1);
    text += QStringLiteral("M40\n");
    // preprocessBounded takes the length bound as its third argument. The text may overrun it
    // before expansion stops, but by at most the bound again.
    const PreprocessResult r = preprocessBounded(text, QString(), 100000);
    EXPECT_EQ(r.limits, QStringList{QStringLiteral("the expanded task text is longer than 100000 characters - macro "
                                                   "expansion stopped")});
    EXPECT_LE(r.text.size(), 200000);
}

// One short line can ask for gigabytes: the bound must hold while the line is expanded, not after it.
TEST_F(Preprocess, MacroBombOnOneLineStopsAtTheBound)
{
    // 30000 calls of a 30000-character body ask for 9e8 characters. A body using its parameter
    // 15000 times, with a 30000-character argument, asks for 4.5e8. Both are on one line, and both
    // are far above the 30,000,000-character bound that preprocess() reports.
    const QString longBody = QString(30000, QLatin1Char('x'));
    QString manyUses;
    for (int i = 0; i < 15000; ++i)
        manyUses += QStringLiteral("a ");
    struct Case {
        const char* what;
        QString text;
    } cases[] = {
        {"calls of a long macro", QStringLiteral("#define M @ %1\n%2\n").arg(longBody, QStringLiteral("M ").repeated(30000))},
        {"a long argument used many times",
         QStringLiteral("#define P a; @ %1\nP %2;\n").arg(manyUses, QString(30000, QLatin1Char('y')))},
    };
    for (const Case& c : cases) {
        const PreprocessResult r = preprocess(c.text, QString());
        EXPECT_EQ(r.limits, QStringList{QStringLiteral("the expanded task text is longer than 30000000 characters - "
                                                       "macro expansion stopped")})
            << c.what;
        EXPECT_LE(r.text.size(), 30000000) << c.what;
    }
}

TEST_F(Preprocess, FindFileIgnoringCase)
{
    // findFileIgnoringCase returns the full path with the name's real case, and an empty string
    // when no name matches.
    write(QStringLiteral("Probe.SIG"), "x");
    EXPECT_EQ(findFileIgnoringCase(folder(), QStringLiteral("Probe.SIG")), m_dir.filePath(QStringLiteral("Probe.SIG")));
    EXPECT_EQ(findFileIgnoringCase(folder(), QStringLiteral("probe.sig")), m_dir.filePath(QStringLiteral("Probe.SIG")));
    EXPECT_TRUE(findFileIgnoringCase(folder(), QStringLiteral("other.sig")).isEmpty());
}

TEST_F(Preprocess, RussianTexts)
{
    setEnglish(false);
    // An include with no file name, read with the Russian messages.
    const PreprocessResult r = preprocess(QStringLiteral("#include \n"), QString());
    EXPECT_EQ(r.warnings, QStringList{QString::fromUtf8("строка #include без имени файла — пропущена")});
}

}  // namespace
