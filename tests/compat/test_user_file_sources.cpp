// Every read and write of a user's file goes through the user-file module: a raw open anywhere
// else in the programs' sources fails here unless the line is listed below with its reason.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Lines that open files by another road on purpose, each as it stands in its file (trimmed), so
// that an allowed open cannot be swapped for another one unseen.
struct Allowed {
  // Path relative to the scanned root, in the form the scan builds with path.mid(root.size() + 1),
  // for example "compat/profile.cpp" for a file at root/compat/profile.cpp.
  const char* file;
  // Compared character for character with the trimmed source line, trailing comment included, so
  // any change of spacing, flags or arguments leaves the entry unmatched and reported as gone.
  const char* line;
  // Read only by a person; ExpectOnlyTheAllowed never looks at it.
  const char* reason;
};
// Each entry consumes one occurrence of its (file, line) pair, so a line that stands twice in a
// file needs two entries; the same text in two files needs one entry per file.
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
    {"compat/file_attributes.cpp",
     "const int fd = openat(at.Dir(), at.Marker().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);",
     "the archive marker beside a frame, beneath its folder"},
    {"compat/file_attributes.cpp",
     "fd = openat(at.Dir(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);",
     "the archive marker beside a frame, beneath its folder"},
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

using Found = std::map<std::pair<std::string, std::string>, int>;

// Each allowed line stands once; a listed line that is gone is reported too, so that the list
// stays the list of what is there. Every other line found fails with `what`.
void ExpectOnlyTheAllowed(Found& found, const Allowed* first, const Allowed* last, const char* what) {
  // Entries are matched against the counts first, and only what is left over is reported
  // afterwards. For example, a line found twice in one file with one entry ends with count 1 and
  // fails in the second loop.
  for (const Allowed* a = first; a != last; ++a) {
    auto at = found.find({a->file, a->line});
    // A missing key and a count already used up by an earlier identical entry are the same
    // failure: more entries than occurrences.
    if (at == found.end() || at->second == 0) {
      ADD_FAILURE() << a->file << ": the allowed line is gone (update the list): " << a->line;
      continue;
    }
    --at->second;
  }
  // Zero counts pass. Every positive count fails once, naming the file and the trimmed line,
  // whatever the count.
  for (const auto& [where, n] : found) EXPECT_EQ(n, 0) << where.first << ": " << what << ": " << where.second;
}

// The lines of a source that open a file by a raw road: stdio and POSIX opens, C++ file
// streams, Qt's file classes and open modes, and open() on a variable of a Qt file class. A
// call's arguments may run on to the next line. Lines that are comments are skipped.
std::vector<int> RawOpenLines(const QStringList& lines) {
  static const QRegularExpression comment(QStringLiteral(R"((^|\s)//.*$)"));
  // Matches on its own, with no mode needed. It covers the stdio and POSIX names, the stream types
  // ifstream, wofstream, fstream and basic_ofstream, and QSaveFile and QTemporaryFile. The last
  // branch takes "return ::open(" but not "QIODevice::open(", because the "::" there follows a
  // word character.
  static const QRegularExpression direct(QStringLiteral(
      R"(\b(fopen|fopen64|freopen|freopen64|fdopen|creat|creat64|openat|openat64)\s*\()"
      R"(|\b(std::)?(basic_)?w?[io]?fstream\b|\bQ(Save|Temporary)File\b)"
      // a global call of the system's open, whatever its flags
      R"(|(^|[^\w.>:])::\s*open(64)?\s*\()"));
  // A bare or "::"-qualified open( not glued to a word; "f.open(" and "file->open(" match,
  // "reopen(" and "openUrl(" do not. It counts only together with a Qt mode on this line or the
  // next.
  static const QRegularExpression anyOpen(QStringLiteral(R"(((?<![\w])|::)open(64)?\s*\()"));
  // Unlike anyOpen, this rejects opens after '.', '->' or '::'. With no O_ flag nearby, a
  // declaration such as "bool open(const QString& path, ...)" matches but is not raw.
  static const QRegularExpression posixOpen(QStringLiteral(R"((?<![\w.>:])open(64)?\s*\()"));
  // A qualified Qt mode constant. Alone it proves nothing: "QDataStream out(&bytes,
  // QIODevice::WriteOnly)" matches here but has no open( and is not raw.
  static const QRegularExpression fileMode(QStringLiteral(
      R"(\b(QFile|QIODevice|QIODeviceBase|QFileDevice)\s*::\s*)"
      R"((ReadOnly|WriteOnly|ReadWrite|Append|Truncate|NewOnly|ExistingOnly)\b)"));
  // Only flags written literally count; "open(path, flags)" with every flag in a variable is not
  // caught by this branch.
  static const QRegularExpression posixFlag(QStringLiteral(R"(\bO_(RDONLY|WRONLY|RDWR|CREAT|TRUNC|APPEND|PATH)\b)"));
  // Captures the object before ".open(" or "->open(", e.g. "file" in "file->open(", to be checked
  // against the declared names.
  static const QRegularExpression memberOpen(QStringLiteral(R"((\w+)\s*(\.|->)\s*open\s*\()"));
  // Skipped so that "#include <fstream>" is not taken for a stream by the direct pattern.
  static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\b)"));
  // Variables of Qt's file classes declared in this source: their open() is a raw open whatever
  // its arguments (a descriptor, a mode held in a variable).
  static const QRegularExpression declared(QStringLiteral(
      R"(\b(QFile|QFileDevice|QSaveFile|QTemporaryFile)\b\s*>?\s*[*&]?\s*(\w+)\s*[({=;,)])"
      R"(|\b(\w+)\s*=\s*(new\s+|std::make_(unique|shared)<\s*)(QFile|QSaveFile|QTemporaryFile)\b)"));
  // Trimmed, comment-stripped copies at the same indexes as the input, so the indexes returned
  // point straight back into the caller's lines.
  QStringList code;
  for (const QString& l : lines) {
    QString t = l.trimmed();
    t.remove(comment);
    code << t;
  }
  // Collected over the whole source before the scan, so a name declared anywhere in the file
  // counts at every open of that name in the file. Capture 2 comes from a declaration ("QFile f;"
  // gives "f", "read(QFile& file)" gives "file"), capture 3 from an assignment ("auto* f = new
  // QFile(path)" gives "f").
  QSet<QString> files;
  for (const QString& t : code)
    for (auto it = declared.globalMatch(t); it.hasNext();) {
      const auto m = it.next();
      files.insert(m.captured(2).isEmpty() ? m.captured(3) : m.captured(2));
    }
  std::vector<int> found;
  for (int i = 0; i < code.size(); ++i) {
    const QString& t = code[i];
    // Comment-only lines are empty after stripping and are skipped here.
    if (t.isEmpty() || include.match(t).hasMatch()) continue;
    // Joins only the next line, so "if (!f.open(\n QIODevice::ReadOnly))" is found on its first
    // line; a mode two lines down is not seen.
    const QString call = t + QLatin1Char(' ') + (i + 1 < code.size() ? code[i + 1] : QString());
    // The tests run from cheapest to most specific and stop at the first hit.
    bool raw = direct.match(t).hasMatch();
    raw = raw || (anyOpen.match(t).hasMatch() && fileMode.match(call).hasMatch());
    raw = raw || (posixOpen.match(t).hasMatch() && posixFlag.match(call).hasMatch());
    // An open on a declared Qt file variable is raw whatever its arguments, as in "QFile
    // f;\nf.open(fd, mode);" where no mode constant appears.
    for (auto it = memberOpen.globalMatch(t); !raw && it.hasNext();) raw = files.contains(it.next().captured(1));
    // Records the line holding the call, not the line that supplied its mode or flag.
    if (raw) found.push_back(i);
  }
  return found;
}

// Splits on '\n' alone, as the source scans do, so multi-line cases take the same path as real
// files.
bool OpensRaw(const char* source) {
  return !RawOpenLines(QString::fromUtf8(source).split(QLatin1Char('\n'))).empty();
}

// Each case pairs a snippet with the expected answer. Multi-line snippets exercise the next-line
// join and the declared-variable set, and the false cases pin down names that must not count.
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

// Gathers every raw open under the source root by (file, trimmed line) and then settles the counts
// against kAllowed in one pass.
TEST(UserFileSources, EveryFileIsOpenedThroughTheModule) {
  const QString root = QStringLiteral(QOR_SOURCE_DIR);
  Found unexpected;
  QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // Drops the root and its separator, e.g. root "/src" and path "/src/compat/profile.cpp" give
    // "compat/profile.cpp".
    const QString rel = path.mid(root.size() + 1);
    // "build" as a prefix also skips any top-level folder whose name starts with it; "/build/"
    // skips such a folder at any depth.
    if (rel.startsWith(QLatin1String("tests/")) || rel.startsWith(QLatin1String("benchmarks/")) ||
        rel.startsWith(QLatin1String("build")) || rel.contains(QLatin1String("/build/")))
      continue;
    QFile f(path);
    // An unreadable file stops the whole test rather than passing unseen.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << rel.toStdString();
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // The key is the trimmed original line, comment included, matching how kAllowed entries are
    // written; a repeated identical line adds to one count.
    for (int i : RawOpenLines(lines)) ++unexpected[{rel.toStdString(), lines[i].trimmed().toStdString()}];
  }
  ExpectOnlyTheAllowed(unexpected, std::begin(kAllowed), std::end(kAllowed),
                       "opens a file by another road than the user-file module");
}


// Calls other than opens that take a name (status, removal, renaming, links, attributes, folders,
// temporary names): in the kernels, their window and the S-matrix merge a name under the task
// folder reaches the system only through the user-file module, beneath the folder's descriptor.
// The lines below take names that are not under a task folder, each with its reason.
const Allowed kByNameAllowed[] = {
    {"lamvex_common/kernel_app.cpp",
     "} else if (::stat(task.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {",
     "the task named on the command line, before its folder is anchored"},
    {"lamvex_common/kernel_app.cpp", "QFileInfo info(path);", "the task chosen to open, before its folder is anchored"},
    {"lamvex_common/designer_launch.cpp", "const QFileInfo info(c);", "the designer's program file"},
    {"lamvex_common/designer_launch.cpp",
     "return path.endsWith(QStringLiteral(\".quz\"), Qt::CaseInsensitive) && QFileInfo(path).isFile();",
     "a task dropped on the window, before its folder is anchored"},
    {"win_src/kernels/lamvex_h+x/kernel_doc.cpp",
     "QFileInfo info(QString::fromLocal8Bit((ownFolder + \"/\" + n).c_str()));", "the programs' own folder"},
    {"win_src/kernels/lamvex_h+x/indan.cpp", "DIR* dir = ::opendir(folder.empty() ? \".\" : folder.c_str());",
     "lists the task folder itself; what it removes goes through the module"},
    {"win_src/kernels/lamvex_h+x/task_preprocessor.cpp",
     "return realpath(name.c_str(), buf) ? std::string(buf) : name;",
     "the task's own place, and an include compared with the files being read: nothing is opened by it"},
    {"win_src/kernels/lamvex_h+x/side_file.cpp",
     "if (!::realpath(taskFolder && *taskFolder ? taskFolder : \".\", root)) return true;",
     "the task folder itself, for the check of the names in the task"},
    {"win_src/kernels/lamvex_h+x/side_file.cpp", "while (!::realpath(at.c_str(), real)) {",
     "the check of a name in the task before the run: every later call goes beneath the folder"},
};

// Unlike RawOpenLines, each line stands alone: there is no join with the next line and no set of
// declared variables.
std::vector<int> ByNameLines(const QStringList& lines) {
  static const QRegularExpression comment(QStringLiteral(R"((^|\s)//.*$)"));
  // A name counts only at the start of a line or after a character that is not a word character,
  // '.' or '>'. So "std::remove(" and "::unlink(" match, while "list.remove(", "items->remove(",
  // "remove_if(" and "::fstat(" do not. QFileInfo counts when held in a variable or queried at
  // once with one of the listed methods; any QDir construction counts.
  static const QRegularExpression call(QStringLiteral(
      R"((^|[^\w.>])(std::|::)?(remove|unlink|unlinkat|rename|renameat|renameat2|stat|stat64|lstat|lstat64)"
      R"(|fstatat|statx|access|faccessat|euidaccess|truncate|chmod|fchmodat|chown|lchown|fchownat|mkdir|mkdirat)"
      R"(|rmdir|link|linkat|symlink|symlinkat|readlink|readlinkat|mkfifo|mknod|utime|utimes|utimensat|realpath)"
      R"(|opendir|scandir|nftw|ftw|mkstemp|mkstemps|mkostemp|mkdtemp|tmpnam|tempnam|setxattr|lsetxattr)"
      R"(|getxattr|lgetxattr|removexattr|lremovexattr|listxattr|llistxattr)\s*\()"
      // a QFileInfo held (it asks the system when asked) or asked at once; its text alone asks nothing
      R"(|\bstd::filesystem\b|\bQFileInfo\s+\w+\s*[({]|\bQFileInfo\s*\(.*\)\s*\.\s*(exists|is\w+|size|last\w+|symLinkTarget)\s*\()"
      R"(|\bQ(File|Dir)\s*::\s*(exists|remove|rename|link|copy)\b)"
      R"(|\bQDir\s*\(|\bQDir\s+\w+\s*[({])"));
  static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\b)"));
  std::vector<int> found;
  for (int i = 0; i < lines.size(); ++i) {
    QString t = lines[i].trimmed();
    t.remove(comment);
    if (t.isEmpty() || include.match(t).hasMatch()) continue;
    // Unlike the raw-open scan, a match records the one line only.
    if (call.match(t).hasMatch()) found.push_back(i);
  }
  return found;
}

// The false cases fix the edges: member calls, remove_if, fstat on a descriptor, "struct stat",
// QFileInfo used only for its text, and the module's own wrappers.
TEST(UserFileSources, TheMatcherFindsEveryCallByName) {
  const struct {
    const char* source;
    bool byName;
  } cases[] = {
      {"std::remove(out->csFileEx);", true},
      {"remove(path);", true},
      {"::unlink(name.c_str());", true},
      {"std::rename(tmp.c_str(), marker.c_str());", true},
      {"return ::stat(path, &st) == 0 && st.st_size > 0;", true},
      {"if (lstat(p, &st)) return;", true},
      {"setxattr(path, kName, \"0\", 1, 0);", true},
      {"int fd = mkstemp(tmp.data());", true},
      {"if (access(p, F_OK) == 0)", true},
      {"DIR* d = opendir(folder);", true},
      {"char* r = realpath(p, buf);", true},
      {"std::filesystem::remove_all(dir);", true},
      {"QFileInfo info(path);", true},
      {"return QFileInfo(path).isFile();", true},
      {"const QString a = QFileInfo(path).absoluteFilePath();", false},
      {"if (QFile::exists(p)) return;", true},
      {"QDir(folder).removeRecursively();", true},
      // Not by name, or the module's own.
      {"std::remove_if(v.begin(), v.end(), f);", false},
      {"list.remove(3);", false},
      {"items->remove(x);", false},
      {"if (::fstat(fd, &st) != 0) return;", false},
      {"struct stat st;", false},
      {"QorRemoveUserFile(path);", false},
      {"QorStatUserFile(path, &st);", false},
      {"SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL);", false},
      {"// std::remove(path);", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!ByNameLines(QString::fromUtf8(c.source).split(QLatin1Char('\n'))).empty(), c.byName) << c.source;
}

// Scans only the five listed folders, with no skipping of test or build paths inside them, and
// settles the counts against kByNameAllowed.
TEST(UserFileSources, TheKernelsCallNoNameButThroughTheModule) {
  const QString root = QStringLiteral(QOR_SOURCE_DIR);
  Found unexpected;
  for (const char* folder : {"win_src/kernels", "lamvex_common", "lamvex_x", "lamvex_h", "smatrix"}) {
    QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // Relative to the source root, not to the scanned folder, so keys have the same form as the
      // entries of kByNameAllowed.
      const QString rel = path.mid(root.size() + 1);
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << rel.toStdString();
      const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
      // Keys on the trimmed original line, as in the raw-open scan; a line found in two scanned
      // folders still has distinct keys because the path differs.
      for (int i : ByNameLines(lines)) ++unexpected[{rel.toStdString(), lines[i].trimmed().toStdString()}];
    }
  }
  // Same counting rules as the raw-open check: each entry must match one occurrence, and any
  // surplus fails.
  ExpectOnlyTheAllowed(unexpected, std::begin(kByNameAllowed), std::end(kByNameAllowed),
                       "calls the system by a name, not beneath the task folder's descriptor");
}

}  // namespace
