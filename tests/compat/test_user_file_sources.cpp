// Every read and write of a user's file goes through the user-file module: a raw open anywhere
// else in the programs' sources fails here unless the place is listed below with its reason.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <map>
#include <string>

namespace {

// Places that open files by another road on purpose, with the number of such lines.
const std::map<std::string, int> kAllowed = {
    {"compat/user_file.cpp", 5},                       // the module itself
    {"compat/profile.cpp", 4},                         // settings
    {"compat/screen_fit.cpp", 1},                      // settings: window placement
    {"compat/file_attributes.cpp", 1},                 // the archive marker beside a frame
    {"qori18n/dictionary.cpp", 1},                     // the dictionary, a resource
    {"gui_common/theme.cpp", 1},                       // /proc of a running program
    {"gui_common/compute/compute_dialog.cpp", 1},      // an in-memory buffer
    {"halvix_rhi/app/field_rhi_view.cpp", 1},          // shaders, resources
    {"designer/samples/lessons.cpp", 1},               // built-in lessons, resources
    {"designer/ui/memory_chart.cpp", 1},               // /proc/meminfo
    {"designer/mesh/stepio_occt.cpp", 1},              // /proc/self/oom_score_adj
    {"win_src/kernels/lamvex_h+x/field_integrator.cpp", 1},  // /proc/meminfo
    {"win_src/kernels/lamvex_h+x/gpu_stepping.cpp", 1},      // /proc/self/cmdline
    {"win_src/kernels/lamvex_h+x/timing_report.cpp", 1},     // /proc values for the report
    {"lamvex_common/view_commands.cpp", 1},                  // settings: win.ini
};

TEST(UserFileSources, EveryFileIsOpenedThroughTheModule) {
  const QString root = QStringLiteral(QOR_SOURCE_DIR);
  const QRegularExpression raw(QStringLiteral(
      R"(\bfopen\(|std::[io]?fstream|QSaveFile|QFile::(ReadOnly|WriteOnly|ReadWrite)|\.open\(\s*QIODevice::|(^|[^\w.>:])::open\(|\bfdopen\()"));
  std::map<std::string, int> found;
  QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = path.mid(root.size() + 1);
    if (rel.startsWith(QLatin1String("tests/")) || rel.startsWith(QLatin1String("benchmarks/")) ||
        rel.startsWith(QLatin1String("build")) || rel.contains(QLatin1String("/build/")))
      continue;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << rel.toStdString();
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QString text = QString::fromUtf8(line).trimmed();
      if (text.startsWith(QLatin1String("//"))) continue;
      if (raw.match(text).hasMatch()) ++n;
    }
    if (n) found[rel.toStdString()] = n;
  }
  for (const auto& [file, n] : found) {
    const auto a = kAllowed.find(file);
    const int expected = a == kAllowed.end() ? 0 : a->second;
    EXPECT_LE(n, expected) << file << ": " << n << " lines open files by another road than the user-file module";
  }
}

}  // namespace
