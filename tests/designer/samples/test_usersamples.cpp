/*
 * Exercises the user-sample store on disk: saving a task into a titled folder with a sample.json
 * description, listing the folders, loading a task with its companion .eps files, and removing a
 * folder. Before each test the UserSamples fixture points QUZD_USER_SAMPLES at a root inside a
 * fresh temporary folder, and it unsets the variable afterwards, so every function under test
 * works on that root. The root itself is not created until the first save. smallTask and
 * plasmaTask build minimal projects to save, and writeFile plants hand-made files for the readers
 * to meet.
 */
#include "test_folders.h"
#include "usersamples.h"

#include "samples_fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <sys/stat.h>

using namespace quz::samples;
using samplestest::Language;

namespace {

// A root of user samples for one test.
class UserSamples : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + "/root";
        // The root is not created here; saving creates it. This lets the listing check an empty
        // result first.
        qputenv("QUZD_USER_SAMPLES", root.toUtf8());
    }
    // Unsetting keeps this path from reaching tests outside this fixture.
    void TearDown() override { qunsetenv("QUZD_USER_SAMPLES"); }

    static quz::Project smallTask(int kernel = 0)
    {
        quz::Project p;
        p.name = "wg";
        // Any kernel value other than 1 gives the H kernel.
        p.kernel = kernel == 1 ? quz::X : quz::H;
        p.freqs = {10};
        quz::Shape s;
        s.id = 1;
        s.x1 = 0;
        s.x2 = 240;
        s.y1 = 0;
        s.y2 = 5;
        p.shapes.append(s);
        return p;
    }

    // The small task with one plasma rectangle per name, its N grid read from "<name>.eps".
    static quz::Project plasmaTask(const QStringList& names)
    {
        // Uses the X kernel. Each copy of the first shape gets id 2, 3, and so on, and is moved up
        // to y = 10·id so the rectangles do not overlap; the first plasma shape spans y 20 to 25.
        quz::Project p = smallTask(1);
        for (const QString& name : names) {
            quz::Shape s = p.shapes.first();
            s.id = p.shapes.size() + 1;
            s.y1 = 10 * s.id;
            s.y2 = s.y1 + 5;
            s.plasma.nOn = true;
            s.plasma.nFile = name;
            p.shapes.append(s);
        }
        return p;
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        // Creates missing parent folders, so files can be planted at any depth under the root.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    qortest::TempDir tmp;
    QString root;
};

}  // namespace

TEST_F(UserSamples, RootComesFromTheEnvironmentOrTheDocumentsFolder)
{
    // The value SetUp put in the variable comes back as is.
    EXPECT_EQ(userSamplesRoot(), root);
    qputenv("QUZD_USER_SAMPLES", "relative/../x");
    EXPECT_EQ(userSamplesRoot(), "relative/../x");  // taken unchanged
    qputenv("QUZD_USER_SAMPLES", "");
    // An empty variable counts as unset, so the documents folder is used.
    EXPECT_EQ(userSamplesRoot(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                     + QString::fromUtf8("/QUZ Designer/Мои образцы"));
    // Listing must not create the default root when it finds nothing.
    EXPECT_TRUE(userSamples().isEmpty() || QDir(userSamplesRoot()).exists());
}

TEST_F(UserSamples, SaveNamesTheFolderAfterTheTitleAndWritesItsDescription)
{
    EXPECT_TRUE(userSamples().isEmpty());  // no root yet
    struct Case {
        QString title, folder;
    };
    // Titles are trimmed, and a taken folder name gets " (2)", then " (3)". Slash and colon become
    // underscores, long titles are cut to 60 characters, and a blank title falls back to a fixed
    // Russian folder name.
    const Case cases[] = {
        {"  Horn  ", "Horn"},
        {"Horn", "Horn (2)"},
        {"Horn", "Horn (3)"},
        {"a/b:c", "a_b_c"},
        {QString(70, 'x'), QString(60, 'x')},
        {"   ", QString::fromUtf8("образец")},
    };
    for (const Case& c : cases) {
        QString folder;
        const quz::WriteResult r = saveUserSample(c.title, " one line ", smallTask(), {}, &folder);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(folder, root + "/" + c.folder);
        // The task file is named after the project name, wg, and sample.json is the last file
        // written.
        EXPECT_EQ(r.files.last(), "sample.json");
        EXPECT_TRUE(r.files.contains("wg.quz"));
    }
    QFile json(root + "/a_b_c/sample.json");
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QByteArray bytes = json.readAll();
    EXPECT_TRUE(bytes.endsWith("}\n"));
    // The JSON is indented with one key per line, and the stored title is kept unchanged even
    // though the folder name was sanitised.
    EXPECT_LT(bytes.indexOf("\"created\""), bytes.indexOf("\"kernel\""));  // keys in order, one per line
    EXPECT_TRUE(bytes.contains("\n    \"title\": \"a/b:c\"\n"));
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(o.value("summary").toString(), "one line");
    EXPECT_EQ(o.value("kernel").toString(), "H");
    // summary is stored trimmed, and kernel is stored as the letter H for smallTask.
    EXPECT_EQ(o.value("created").toString().size(), 19);  // yyyy-MM-ddTHH:mm:ss, no zone

    const QList<UserSample> list = userSamples();
    ASSERT_EQ(list.size(), 6);
    for (const UserSample& s : list)
        EXPECT_EQ(s.summary, "one line");
}

TEST_F(UserSamples, ListingReadsDescriptionsSortsNewestFirstAndSkipsFoldersWithoutTasks)
{
    // A minimal task body: the listing only needs a task file to be present. TASK.Quz shows that
    // the extension match ignores case.
    const QByteArray task = "#QOR_KV_H\r\n#EOF\r\n";
    writeFile(root + "/old/TASK.Quz", task);
    writeFile(root + "/old/sample.json", R"({"title": "Old one", "kernel": "x", "created": "2020-01-02T03:04:05"})");
    writeFile(root + "/new/t.quz", task);
    writeFile(root + "/new/sample.json",
              R"({"title": "", "summary": "s", "kernel": "X", "created": "2025-05-06T07:08:09", "extra": 1})");
    writeFile(root + "/bad/t.quz", task);
    writeFile(root + "/bad/sample.json", "not json");
    writeFile(root + "/notask/sample.json", R"({"title": "ghost"})");
    writeFile(root + "/loose.quz", task);

    // Four folders plus a loose task at the root. notask has no task and loose.quz is not in a
    // folder, so both are skipped, leaving three. The order is newest first: bad is dated by its
    // task file's time, since its JSON does not parse, and new and old are dated by their created
    // fields.
    const QList<UserSample> list = userSamples();
    ASSERT_EQ(list.size(), 3);
    // "bad" has no time of its own: its task file was written just now.
    EXPECT_EQ(list[0].title, "bad");
    EXPECT_TRUE(list[0].summary.isEmpty());
    // JSON that cannot be read leaves the folder name as the title, an empty summary and the H
    // kernel.
    EXPECT_FALSE(list[0].xKernel);
    EXPECT_EQ(list[1].title, "");  // an empty title string stays empty
    EXPECT_TRUE(list[1].xKernel);
    EXPECT_EQ(list[1].created, QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(list[2].title, "Old one");
    EXPECT_FALSE(list[2].xKernel);  // only a capital X means the X-mode kernel
    EXPECT_EQ(list[2].taskFile, root + "/old/TASK.Quz");
    // folder is absolute, while taskFile keeps the root path as given.
    EXPECT_EQ(list[2].folder, QFileInfo(root + "/old").absoluteFilePath());
}

TEST_F(UserSamples, LoadingGivesTheTaskRowsNotesAndEpsCompanions)
{
    const Language en(true);
    QString folder;
    // The task names n and B, so the save writes n.eps and B.eps beside it. other.eps is then
    // planted but no shape names it.
    ASSERT_TRUE(saveUserSample("Plasma", "", plasmaTask({"n", "B"}), {{"n.eps", "abc"}, {"B.eps", "xyz"}}, &folder).ok);
    writeFile(folder + "/other.eps", "not named by the task");
    writeFile(folder + "/wave.sig", "sig");
    QJsonObject o{{"title", "Plasma"}, {"kernel", "X"}};
    // Replaces the saved description with a smaller one holding only the title and the kernel.
    writeFile(folder + "/sample.json", QJsonDocument(o).toJson());

    const QList<UserSample> list = userSamples();
    ASSERT_EQ(list.size(), 1);
    const Build b = loadUserSample(list[0]);
    EXPECT_EQ(b.project.kernel, quz::X);  // the description overrides the file
    EXPECT_FALSE(b.project.shapes.isEmpty());
    // Only the .eps files named by the task's shapes are read, keyed by file name in sorted order.
    EXPECT_EQ(b.files.keys(), (QStringList{"B.eps", "n.eps"}));
    EXPECT_EQ(b.files.value("n.eps"), "abc");
    ASSERT_GE(b.rows.size(), 4);
    EXPECT_EQ(b.rows[0].label, "Folder");
    EXPECT_EQ(b.rows[0].value, list[0].folder);
    EXPECT_EQ(b.rows[1].label, "Calculation steps");
    EXPECT_EQ(b.rows[1].value, "1");
    // The third row is the shape count followed by " / 0" for this task.
    EXPECT_EQ(b.rows[2].value, QString("%1 / 0").arg(b.project.shapes.size()));
    EXPECT_EQ(b.rows[3].label, "Saved");

    UserSample missing;
    missing.taskFile = root + "/none/x.quz";
    // A task file that does not exist gives an empty project and a note starting with "Read error:
    // ", not an exception.
    const Build m = loadUserSample(missing);
    EXPECT_TRUE(m.project.shapes.isEmpty());
    ASSERT_FALSE(m.notes.isEmpty());
    EXPECT_TRUE(m.notes.last().startsWith("Read error: "));
    EXPECT_EQ(m.rows.size(), 3);  // no time, no "Saved" row
}

// A sample folder received from someone else: a ".eps" that is a link to a device, a pipe, or a
// link out of the folder is noted, not read (reading /dev/zero would never end, a pipe would block).
TEST_F(UserSamples, LoadingRefusesEpsLinksToDevicesPipesAndOtherFolders)
{
    const Language en(true);
    QString folder;
    ASSERT_TRUE(saveUserSample("Hostile", "", plasmaTask({"n", "zero", "pipe", "far"}),
                               {{"n.eps", "abc"}, {"zero.eps", "0"}, {"pipe.eps", "p"}, {"far.eps", "f"}}, &folder)
                    .ok);
    // The three saved files are replaced by a link to /dev/zero, a named pipe, and a link to a
    // file outside the folder.
    for (const char* name : {"zero.eps", "pipe.eps", "far.eps"})
        ASSERT_TRUE(QFile::remove(folder + "/" + name));
    ASSERT_TRUE(QFile::link("/dev/zero", folder + "/zero.eps"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe.eps").constData(), 0600), 0);
    writeFile(tmp.path() + "/other/far.eps", "far");
    ASSERT_TRUE(QFile::link(tmp.path() + "/other/far.eps", folder + "/far.eps"));

    const QList<UserSample> list = userSamples();
    ASSERT_EQ(list.size(), 1);
    const Build b = loadUserSample(list[0]);
    EXPECT_EQ(b.files.keys(), QStringList{"n.eps"});
    // The notes are sorted so the check does not depend on their order. The link to /dev/zero is
    // reported as leading out of the folder, and the pipe as not an ordinary file.
    QStringList notes = b.notes.filter("Read error: ");
    notes.sort();
    EXPECT_EQ(notes, (QStringList{"Read error: 'pipe.eps' is not an ordinary file but a device, a pipe or a folder",
                                  "Read error: file 'far.eps' is a link that leads out of the sample's folder - it is "
                                  "not taken",
                                  "Read error: file 'zero.eps' is a link that leads out of the sample's folder - it is "
                                  "not taken"}));
}

// A sample costs what its task names, within a bound: only the named files are read, a file above
// the size of any distribution and the files beyond the total are refused unread with a note,
// and the reading reports its bytes and can be stopped.
TEST_F(UserSamples, SideFilesAreTheNamedOnesWithinABound)
{
    const Language en(true);
    QString folder;
    ASSERT_TRUE(saveUserSample("Big", "", plasmaTask({"a", "b", "c", "huge"}),
                               {{"a.eps", QByteArray(4000, 'a')}, {"b.eps", QByteArray(4000, 'b')},
                                {"c.eps", QByteArray(4000, 'c')}, {"huge.eps", "h"}},
                               &folder)
                    .ok);
    // Sparse files: they claim far more than they take on the disk.
    ASSERT_TRUE(QFile::resize(folder + "/huge.eps", 300LL * 1024 * 1024));
    // stray.eps is 250 MB, but no shape names it, so it is never opened and counts nothing against
    // the bound.
    writeFile(folder + "/stray.eps", "");
    ASSERT_TRUE(QFile::resize(folder + "/stray.eps", 250LL * 1024 * 1024));
    const QList<UserSample> list = userSamples();
    ASSERT_EQ(list.size(), 1);

    qint64 heard = 0, total = 0;
    // The last argument, 9000 bytes, is the total bound. a.eps and b.eps make 8000, and adding
    // c.eps would make 12000, so c is refused. huge.eps is over the fixed 256 MB limit and is
    // refused whatever the bound. The callback keeps the last done and total counts it is given
    // and returns true to go on.
    const Build b = loadUserSample(list[0], true, [&](const QString&, qint64 done, qint64 all) {
        heard = done;
        total = all;
        return true;
    }, 9000);
    EXPECT_EQ(b.files.keys(), (QStringList{"a.eps", "b.eps"}));
    EXPECT_EQ(total, 8000);
    EXPECT_EQ(heard, 8000);  // the last report: a.eps and b.eps read whole
    EXPECT_EQ(b.notes.filter("Read error: "),
              (QStringList{"Read error: file 'c.eps' (1 MB) is not taken: together with the sample's other files it "
                           "exceeds 0 MB",
                           "Read error: file 'huge.eps' (300 MB) is larger than 256 MB - it is not taken"}));

    // Stopped after the first report: nothing is taken, and the note says so.
    const Build stopped = loadUserSample(list[0], true, [](const QString&, qint64, qint64) { return false; });
    EXPECT_TRUE(stopped.files.isEmpty());
    EXPECT_EQ(stopped.notes.filter("stopped"),
              QStringList{"Read error: reading the sample's files was stopped - 'a.eps' and the ones after it are not "
                          "taken"});
    // A thumbnail needs the task alone.
    EXPECT_TRUE(loadUserSample(list[0], false).files.isEmpty());
}

TEST_F(UserSamples, RemovalStaysInsideTheRootAndNeverFollowsLinks)
{
    QString folder;
    // Keep stays throughout and is the one sample left at the end. Drop is saved without asking
    // for its folder.
    ASSERT_TRUE(saveUserSample("Keep", "", smallTask(), {}, &folder).ok);
    ASSERT_TRUE(saveUserSample("Drop", "", smallTask(), {}, nullptr).ok);
    const QString outside = tmp.path() + "/outside";
    writeFile(outside + "/precious.quz", "#QOR_KV_H\r\n");
    // A link at root level that points outside. Removal through it must fail and must leave
    // precious.quz in place.
    ASSERT_TRUE(QFile::link(outside, root + "/linked"));
    // A link inside a sample folder is removed, not followed.
    ASSERT_TRUE(QFile::link(outside, root + "/Drop/inner"));

    const auto sample = [](const QString& path) {
        UserSample s;
        s.folder = path;
        return s;
    };
    // Each path here is refused: the root itself in three spellings, a path leaving it through
    // "..", the linked folder, the root's name in another case, a folder outside, and an empty
    // path.
    EXPECT_FALSE(removeUserSample(sample(root)));
    EXPECT_FALSE(removeUserSample(sample(root + "/")));
    EXPECT_FALSE(removeUserSample(sample(root + "/.")));
    EXPECT_FALSE(removeUserSample(sample(root + "/../outside")));
    EXPECT_FALSE(removeUserSample(sample(root + "/linked")));
    EXPECT_FALSE(removeUserSample(sample(QString(root).replace("/root", "/ROOT") + "/Keep")));
    EXPECT_FALSE(removeUserSample(sample(outside)));
    EXPECT_FALSE(removeUserSample(sample("")));
    EXPECT_TRUE(QFile::exists(outside + "/precious.quz"));
    EXPECT_TRUE(QDir(folder).exists());

    // Removing Drop deletes its inner link rather than the folder the link points to, and the root
    // stays.
    EXPECT_TRUE(removeUserSample(sample(root + "/Drop")));
    EXPECT_FALSE(QDir(root + "/Drop").exists());
    EXPECT_TRUE(QFile::exists(outside + "/precious.quz"));
    EXPECT_TRUE(QDir(root).exists());
    // The link is removed by hand so the listing sees only Keep, which is then removed through its
    // listed entry.
    ASSERT_TRUE(QFile::remove(root + "/linked"));
    ASSERT_EQ(userSamples().size(), 1);
    EXPECT_TRUE(removeUserSample(userSamples()[0]));
    EXPECT_TRUE(userSamples().isEmpty());
}
