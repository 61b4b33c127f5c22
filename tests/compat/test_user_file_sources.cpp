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
    {"qori18n/qori18n.cpp", 1},                        // the dictionary, a resource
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

// Raw opens that still wait to be moved onto the module.
const std::map<std::string, int> kNotYetMoved = {
    {"viewers/graphdoc_paths.cpp", 3},
    {"viewers/qormarvodoc.cpp", 1},
    {"halvix_rhi/ui/gif_writer.cpp", 1},
    {"halvix_rhi/app/field_document.cpp", 3},
    {"qor_wq/emitter_array.cpp", 1},
    {"qor_wq/pattern_files.cpp", 9},
    {"qor_wq/deviation.cpp", 3},
    {"smatrix/sfile.cpp", 1},
    {"smatrix/qor_smatrix.cpp", 2},
    {"smatrix/qor_wideband.cpp", 2},
    {"qorzeb/viewer_shell.cpp", 1},
    {"qorzeb/zeb_identity.cpp", 1},
    {"designer/model/cp1251.cpp", 5},
    {"designer/model/task_files.cpp", 4},
    {"designer/ui/file_maker.cpp", 3},
    {"designer/samples/usersamples.cpp", 1},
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
    int expected = 0;
    if (auto a = kAllowed.find(file); a != kAllowed.end()) expected += a->second;
    if (auto p = kNotYetMoved.find(file); p != kNotYetMoved.end()) expected += p->second;
    EXPECT_LE(n, expected) << file << ": " << n << " lines open files by another road than the user-file module";
  }
}

}  // namespace
