// Helper of bake.py, which fills the catalogue's reference results from kernel runs:
//   qor_samples_task write <id> <folder> [key=value ...]
//                                          writes the sample's task at its default parameters,
//                                          or at the values given, and lists the task files,
//                                          kernel and ".s" files;
//   qor_samples_task levels <file.s>       prints the first S-matrix column of every frequency
//                                          as levels in dB;
//   qor_samples_task phases <file.s>       the same column as phases in degrees.
#include "catalogue.h"
#include "emit.h"
#include "sfile.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

// Builds one sample in English with the given settings, writes its task into folder and prints
// what bake.py reads. That is the kernel letter, the .quz files, the grid size and step count,
// then one line per S-matrix file with its tag. Returns 2 for an unknown sample or a bad setting,
// 1 when writing fails and 0 otherwise.
int writeSample(const QString& id, const QString& folder, const QStringList& settings)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    quz::setEnglish(true);
    const quz::samples::Sample* s = quz::samples::find(id);
    if (!s) {
        err << "unknown sample " << id << "\n";
        return 2;
    }
    quz::samples::Values values;
    for (const QString& kv : settings) {
        bool ok = false;
        // Takes everything after the first '=', so "f=9.5" gives 9.5, while "f=1=2" reads "1=2"
        // and fails. A later setting with the same key replaces an earlier one.
        const double v = kv.section('=', 1).toDouble(&ok);
        if (!kv.contains('=') || !ok) {
            err << "not a key=value setting: " << kv << "\n";
            return 2;
        }
        values.insert(kv.section('=', 0, 0), v);
    }
    const quz::samples::Build b = quz::samples::make(*s, values);
    const quz::WriteResult r = quz::writeTask(folder, b.project, b.files);
    if (!r.ok) {
        err << r.error << "\n";
        return 1;
    }
    out << "kernel " << (b.project.kernel == quz::X ? "x" : "h") << "\n";
    for (const QString& f : r.files)
        if (f.endsWith(QLatin1String(".quz"), Qt::CaseInsensitive))
            out << "task " << f << "\n";
    // Cells per axis are the extent divided by the step, rounded: 100 mm at 0.5 mm gives 200.
    out << "grid " << qRound((b.project.box.xMax - b.project.box.xMin) / b.project.delta) << "x"
        << qRound((b.project.box.yMax - b.project.box.yMin) / b.project.delta) << " steps "
        << b.project.stepCount() << "\n";
    const QStringList names = quz::writer::sMatrixNames(b.project);
    const bool sweep = quz::writer::sweepActive(b.project);
    // Without a sweep the tag is the file's index. With a sweep it is the angle; with a reference
    // run the first file is "ref" and file i takes angle i-1. An index beyond the angle list gives
    // 0.
    for (int i = 0; i < names.size(); ++i) {
        QString tag = QString::number(i);
        if (sweep)
            tag = (b.project.sweepReference && i == 0)
                      ? QStringLiteral("ref")
                      : QString::number(b.project.sweepAngles.value(i - (b.project.sweepReference ? 1 : 0)));
        out << "s " << names[i] << ".s " << tag << "\n";
    }
    return 0;
}

// Reads an .s file and prints one line per frequency: the frequency divided by 1e9, then column 0
// of that frequency's n×n matrix, one value per row. Returns 1 when reading fails.
int printColumn(const QString& path, bool phases)
{
    S_INDEX* index = nullptr;
    _complex** mat = nullptr;
    FREQUENCY frq{};
    INPUT_DATA* input = nullptr;
    int k = 0;
    if (read_S_matrix(path.toLocal8Bit().constData(), &index, &k, &mat, &frq, &input)) {
        std::fprintf(stderr, "cannot read %s\n", path.toLocal8Bit().constData());
        return 1;
    }
    for (int f = 0; f < frq.nf; ++f) {
        const int n = input[f].nSize;
        std::printf("%.9g", frq.frq_list[f] / 1e9);
        for (int row = 0; row < n; ++row) {
            // Rows are n wide, so row * n is the first element of each row.
            const _complex& c = mat[f][row * n];
            // Not-computed markers print as NaN. Levels floor the magnitude at 1e-12, so the
            // lowest level is -240 dB; phases come from atan2, in degrees.
            const double v = std::fabs(c.x) >= S_NOT_COMPUTED ? NAN
                             : phases                          ? std::atan2(c.y, c.x) * 180 / M_PI
                                                               : 20 * std::log10(std::max(std::hypot(c.x, c.y), 1e-12));
            std::printf(" %.6f", v);
        }
        std::printf("\n");
    }
    // The buffers are freed only after every line has been printed.
    Free_S(input, &index, frq.frq_list, &mat, frq.nf, k);
    return 0;
}

}  // namespace

// write needs at least an id and a folder, and levels and phases take exactly one file. Anything
// else prints the usage and returns 2.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() >= 4 && a[1] == QLatin1String("write"))
        return writeSample(a[2], a[3], a.mid(4));
    if (a.size() == 3 && (a[1] == QLatin1String("levels") || a[1] == QLatin1String("phases")))
        return printColumn(a[2], a[1] == QLatin1String("phases"));
    std::fprintf(stderr, "usage: qor_samples_task write <id> <folder> [key=value ...] | levels <file.s> | phases <file.s>\n");
    return 2;
}
