// labgen [folder]: writes the laboratory and demonstration task files into the folder
// (the current one by default) and reports in Russian on standard output.
#include "generator.h"

#include <QCoreApplication>
#include <QStringList>

#include <clocale>
#include <cstdio>

namespace {
// Lives until static destruction, so the lines printed just before main returns still arrive.
QTextStream out(stdout);
}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = QCoreApplication::arguments();
    const QString folder = args.size() > 1 ? args.at(1) : QStringLiteral(".");
    // labgen has no keys: "--help" or a mistyped key must not become a folder full of tasks.
    if (folder.startsWith(QLatin1Char('-'))) {
        out << labgen::usage();
        return labgen::BadArgument;
    }
    return labgen::run(folder, out);
}
