// Every read and write of a user's file goes through the user-file module: a raw open anywhere
// else in the programs' sources fails here unless the line is listed below with its reason.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Lines that open files by another road on purpose, each as it stands in its file (trimmed), so
// that an allowed open cannot be swapped for another one unseen.
struct Allowed {
  const char* file;
  const char* line;
  const char* reason;
};
const Allowed kAllowed[] = {
    {"compat/user_file.cpp", "return QIODevice::open(QIODevice::ReadOnly);", "the module"},
    {"compat/user_file.cpp", "m_stream = ::fdopen(m_fd, \"wb+\");", "the module"},
    {"compat/user_file.cpp", "FILE* f = ::fdopen(fd, append ? \"a\" : \"w\");", "the module"},
    {"compat/user_file.cpp", ": ::openat(fds.back(), c.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);", "the module"},
    {"compat/user_file.cpp", "a->fd = ::open(text.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);", "the module"},
    {"compat/user_file.cpp", "a.fd = ::open(a.text.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);", "the module"},
    {"compat/user_file.cpp", "const int fd = ::openat(dir, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);", "the module"},
    {"compat/user_file.cpp", "const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);", "the module"},
    {"compat/user_file.cpp", "const int fd = ::openat(fds.back(), \".\", flags | O_CLOEXEC, mode);", "the module"},
    {"compat/user_file.cpp", "const int listFd = ::openat(dir, \".\", O_RDONLY | O_DIRECTORY | O_CLOEXEC);", "the module"},
    {"compat/user_file.cpp", "const int top = ::openat(a.fd, \".\", O_PATH | O_DIRECTORY | O_CLOEXEC);", "the module"},
    {"compat/user_file.cpp", "int fd = last ? ::openat(fds.back(), c.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)", "the module"},
    {"compat/user_file.cpp", "return ::openat(dir, \".\", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);", "the module"},
    {"compat/user_file.cpp", "const int fd = ::openat(dir, recordName(entry).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);", "the module"},
    {"compat/user_file.cpp", "const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);", "the module"},
    {"compat/user_file.cpp", "m_fd = ::openat(m_dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);", "the module"},
    {"compat/user_file.cpp", "m_fd = ::openat(m_dir, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);", "the module"},
    {"compat/user_file.cpp", "return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);", "the module"},
    {"compat/user_file.cpp", "return ::open(path, flags | O_CLOEXEC, mode);", "the module"},
    {"compat/profile.cpp", "std::ifstream in(path, std::ios::binary);", "settings"},
    {"compat/profile.cpp", "QSaveFile file(qpath);", "settings"},
    {"compat/profile.cpp", "if (file.open(QIODevice::WriteOnly)) {", "settings"},
    {"compat/screen_fit.cpp", "if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {",
     "settings: window placement"},
    {"compat/file_attributes.cpp", "FILE* f = std::fopen(QorArchiveMarkerPath(path).c_str(), \"rb\");",
     "the archive marker beside a frame"},
    {"qori18n/dictionary.cpp", "if (f.open(QIODevice::ReadOnly)) d.load(f.readAll(), program);",
     "the dictionary, a resource"},
    {"gui_common/theme.cpp", "if (cmd.open(QIODevice::ReadOnly)) {", "/proc of a running program"},
    {"gui_common/compute/compute_dialog.cpp", "buffer.open(QIODevice::WriteOnly);", "an in-memory buffer"},
    {"halvix_rhi/app/field_rhi_view.cpp", "if (!f.open(QIODevice::ReadOnly)) {", "shaders, resources"},
    {"designer/samples/lessons.cpp", "if (!f.open(QIODevice::ReadOnly)) {", "built-in lessons, resources"},
    {"designer/ui/memory_chart.cpp", "if (!f.open(QIODevice::ReadOnly))", "/proc/meminfo"},
    {"designer/mesh/stepio_occt.cpp", "const int adjust = ::open(\"/proc/self/oom_score_adj\", O_WRONLY | O_CLOEXEC);",
     "/proc/self/oom_score_adj"},
    {"win_src/kernels/lamvex_h+x/field_integrator.cpp", "FILE* f = std::fopen(\"/proc/meminfo\", \"r\");",
     "/proc/meminfo"},
    {"win_src/kernels/lamvex_h+x/gpu_stepping.cpp", "if (FILE* f = std::fopen(\"/proc/self/cmdline\", \"rb\")) {",
     "/proc/self/cmdline"},
    {"win_src/kernels/lamvex_h+x/timing_report.cpp", "std::ifstream in(path);", "/proc values for the report"},
    {"lamvex_common/view_commands.cpp", "std::ifstream in(qorprofile::settingsFolder() + \"/win.ini\");",
     "settings: win.ini"},
};

// The lines of a source that open a file by a raw road: stdio and POSIX opens, C++ file
// streams, Qt's file classes and open modes, and open() on a variable of a Qt file class. A
// call's arguments may run on to the next line. Lines that are comments are skipped.
std::vector<int> RawOpenLines(const QStringList& lines) {
  static const QRegularExpression comment(QStringLiteral(R"((^|\s)//.*$)"));
  static const QRegularExpression direct(QStringLiteral(
      R"(\b(fopen|fopen64|freopen|freopen64|fdopen|creat|creat64|openat|openat64)\s*\()"
      R"(|\b(std::)?(basic_)?w?[io]?fstream\b|\bQ(Save|Temporary)File\b)"
      // a global call of the system's open, whatever its flags
      R"(|(^|[^\w.>:])::\s*open(64)?\s*\()"));
  static const QRegularExpression anyOpen(QStringLiteral(R"(((?<![\w])|::)open(64)?\s*\()"));
  static const QRegularExpression posixOpen(QStringLiteral(R"((?<![\w.>:])open(64)?\s*\()"));
  static const QRegularExpression fileMode(QStringLiteral(
      R"(\b(QFile|QIODevice|QIODeviceBase|QFileDevice)\s*::\s*)"
      R"((ReadOnly|WriteOnly|ReadWrite|Append|Truncate|NewOnly|ExistingOnly)\b)"));
  static const QRegularExpression posixFlag(QStringLiteral(R"(\bO_(RDONLY|WRONLY|RDWR|CREAT|TRUNC|APPEND|PATH)\b)"));
  static const QRegularExpression memberOpen(QStringLiteral(R"((\w+)\s*(\.|->)\s*open\s*\()"));
  static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\b)"));
  // Variables of Qt's file classes declared in this source: their open() is a raw open whatever
  // its arguments (a descriptor, a mode held in a variable).
  static const QRegularExpression declared(QStringLiteral(
      R"(\b(QFile|QFileDevice|QSaveFile|QTemporaryFile)\b\s*>?\s*[*&]?\s*(\w+)\s*[({=;,)])"
      R"(|\b(\w+)\s*=\s*(new\s+|std::make_(unique|shared)<\s*)(QFile|QSaveFile|QTemporaryFile)\b)"));
  QStringList code;
  for (const QString& l : lines) {
    QString t = l.trimmed();
    t.remove(comment);
    code << t;
  }
  QSet<QString> files;
  for (const QString& t : code)
    for (auto it = declared.globalMatch(t); it.hasNext();) {
      const auto m = it.next();
      files.insert(m.captured(2).isEmpty() ? m.captured(3) : m.captured(2));
    }
  std::vector<int> found;
  for (int i = 0; i < code.size(); ++i) {
    const QString& t = code[i];
    if (t.isEmpty() || include.match(t).hasMatch()) continue;
    const QString call = t + QLatin1Char(' ') + (i + 1 < code.size() ? code[i + 1] : QString());
    bool raw = direct.match(t).hasMatch();
    raw = raw || (anyOpen.match(t).hasMatch() && fileMode.match(call).hasMatch());
    raw = raw || (posixOpen.match(t).hasMatch() && posixFlag.match(call).hasMatch());
    for (auto it = memberOpen.globalMatch(t); !raw && it.hasNext();) raw = files.contains(it.next().captured(1));
    if (raw) found.push_back(i);
  }
  return found;
}

bool OpensRaw(const char* source) {
  return !RawOpenLines(QString::fromUtf8(source).split(QLatin1Char('\n'))).empty();
}

TEST(UserFileSources, TheMatcherFindsEveryFormOfARawOpen) {
  const struct {
    const char* source;
    bool raw;
  } cases[] = {
      {"FILE* f = fopen(path, \"rb\");", true},
      {"FILE* f = std::fopen64(path, \"rb\");", true},
      {"freopen(path, \"w\", stdout);", true},
      {"FILE* f = ::fdopen(fd, \"r\");", true},
      {"int fd = ::open(path, flags);", true},
      {"int fd = open(path, O_RDONLY);", true},
      {"int fd = open(path,\n    O_WRONLY | O_CREAT, 0644);", true},
      {"int fd = openat(dir, name, flags);", true},
      {"int fd = creat(path, 0644);", true},
      {"std::ifstream in(path);", true},
      {"ifstream in(path);", true},
      {"std::wifstream in(path);", true},
      {"std::basic_ofstream<char> out(path);", true},
      {"std::fstream io(path);", true},
      {"QSaveFile file(path);", true},
      {"QTemporaryFile temp;", true},
      {"if (!file->open(QIODevice::ReadOnly)) return;", true},
      {"f.open(QIODeviceBase::WriteOnly);", true},
      {"f.open(QFileDevice::ReadWrite);", true},
      {"f.open(QFile::Append);", true},
      {"if (!f.open(\n        QIODevice::ReadOnly))", true},
      {"QFile f;\nf.open(fd, mode);", true},
      {"QFile f(path);\nconst auto mode = QIODevice::ReadOnly;\nf.open(mode);", true},
      {"auto* f = new QFile(path);\nf->open(mode);", true},
      {"void read(QFile& file) {\n  file.open(m);", true},
      // Not an open of a file.
      {"#include <fstream>", false},
      {"// std::ifstream in(path);", false},
      {"FILE* f = QorOpenRegularStream(path, bound, &why);", false},
      {"if (!device.Open(path, bound)) return;", false},
      {"series.open(path, &error);", false},
      {"bool open(const QString& path, QString* error);", false},
      {"QDataStream out(&bytes, QIODevice::WriteOnly);", false},
      {"QDesktopServices::openUrl(url);", false},
      {"const int n = reopen(x);", false},
  };
  for (const auto& c : cases) EXPECT_EQ(OpensRaw(c.source), c.raw) << c.source;
}

TEST(UserFileSources, EveryFileIsOpenedThroughTheModule) {
  const QString root = QStringLiteral(QOR_SOURCE_DIR);
  std::map<std::pair<std::string, std::string>, int> unexpected;
  QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = path.mid(root.size() + 1);
    if (rel.startsWith(QLatin1String("tests/")) || rel.startsWith(QLatin1String("benchmarks/")) ||
        rel.startsWith(QLatin1String("build")) || rel.contains(QLatin1String("/build/")))
      continue;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << rel.toStdString();
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (int i : RawOpenLines(lines)) ++unexpected[{rel.toStdString(), lines[i].trimmed().toStdString()}];
  }
  // Each allowed line stands once; a listed line that is gone is reported too, so that the list
  // stays the list of what is there.
  for (const Allowed& a : kAllowed) {
    auto found = unexpected.find({a.file, a.line});
    if (found == unexpected.end() || found->second == 0) {
      ADD_FAILURE() << a.file << ": the allowed line is gone (update the list): " << a.line;
      continue;
    }
    --found->second;
  }
  for (const auto& [where, n] : unexpected)
    EXPECT_EQ(n, 0) << where.first << ": opens a file by another road than the user-file module: " << where.second;
}

}  // namespace
