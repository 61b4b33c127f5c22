// Task writer: turns a project into task texts (single, macro and split forms, rotation
// sweeps), writes them with their side files and run scripts. The text functions are pure;
// only writeTask touches the disk.
#pragma once

#include "project.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quz {

// One combination of a geometry variant and an excited port, written as its own steps.
struct Combo {
    const Variant* variant = nullptr;  // points into the project; null without variants
    int port = -1;                     // excited port id; -1: every active port
    QString title;
};

// Arguments of one task step, filled by the form writers and handed to the step lines.
struct StepArgs {
    QString freq;  // frequency text or a macro parameter name
    QString signalFile;
    QString sMatrixFile;
    QString patternFile;
    bool comments = true;
    bool topology = false;
    bool fields = false;
    const Variant* variant = nullptr;
    int excitedPort = -1;
    QSet<int> newEpsShapes;  // shapes whose saved eps profile this step names with its file
    QString angle;           // rotation angle text (degrees) of a sweep step
    bool reference = false;  // reference step of a sweep: rotated shapes are left out
};

struct WriteResult {
    bool ok = false;
    QStringList files;  // names relative to the folder, in writing order
    QString error;
    bool replacedChars = false;
};

bool needsMacro(const Project& p);
QList<TaskChunk> emitChunks(const Project& p);
QString emitMono(const Project& p);
MacroFiles emitMacro(const Project& p);
QList<Combo> combos(const Project& p);
StepArgs argsFor(const Project& p, const Combo& c, double freq);
// Step frequency: one decimal when it suffices, else up to nine decimals.
QString formatFreq(double ghz);

// Amplitude term of a port line for the kernel formula signal.
QString ampExpression(const Signal& s);
// Rewrites every exponent literal of a formula as a plain decimal (the kernels read no "E").
QString plainLiterals(const QString& text);

// The folder of the running program; the suite's programs lie side by side, so the kernels are
// there too. Empty without an application object.
QString programFolder();
// kernelFolder: where the Unix run script finds the kernel.
WriteResult writeTask(const QString& folder, const Project& p,
                      const QMap<QString, QByteArray>& companions, const QString& kernelFolder = programFolder());
QStringList taskFileNames(const Project& p, const QMap<QString, QByteArray>& companions);
// The side files a task names and the kernel reads from its folder: eps distributions and plasma
// N, B and Y grids, as file names with ".eps".
QStringList sideFileNames(const Project& p);
QString runFlags(const Project& p);
// The kernel program of the task on this platform ("lamvex_x" or "lamvex_h").
QString kernelProgram(Kernel kernel);
// The command line that runs the kernel on a one-part task from the task's folder: the kernel by
// its path in kernelFolder (so that it need not be on the PATH), with this platform's "-" keys.
QString kernelCommandLine(const Project& p, const QString& kernelFolder);
// The same as a shell line that runs as typed in a terminal from any folder: into the task's
// folder first.
QString kernelRunLine(const Project& p, const QString& taskFolder, const QString& kernelFolder);
// The command that runs the run script of a split task as typed from any folder: its path in
// the task's folder, for cmd (windows) or for sh.
QString batchRunLine(const Project& p, const QString& taskFolder, bool windows);
// The S-matrix files the task appends to, as its header names them ("_a*.s" for a long sweep).
QStringList sMatrixFiles(const Project& p);
QString runBat(const Project& p, const QList<TaskChunk>& chunks);
QString runSh(const Project& p, const QList<TaskChunk>& chunks, const QString& kernelFolder = programFolder());

// Internals of the writer, open to its tests.
namespace writer {

struct EmittedBlock {
    int number = 0;
    QString head;  // appended to the BLOCK line: a comment or empty
    QStringList lines;
    double linkX = 0;
    double linkY = 0;
    QString linkXText;  // replaces linkX in the link list when not empty
    QString linkYText;
    bool rotates = false;
    int shape = 0;  // the shape the block writes; 0 for a port
};

bool sweepActive(const Project& p);
// The points a polygon or polyline block is written with: a wall outline closed on its first
// point, two points padded with their middle.
QList<QPointF> polygonPoints(const Shape& s);
// Sector angles brought into the range the kernels take, a sector across the zero direction
// in two pieces.
QList<QPair<double, double>> sectorPieces(double a1, double a2);
// The name of a rectangle's side (0 bottom, 1 right, 2 top, 3 left) in the current language.
QString edgeName(int side);
// A name as it may stand in a comment line: a line break in it would start a task line.
QString oneLine(const QString& text);

QList<EmittedBlock> buildBlocks(const Project& p, bool comments, const Variant* variant,
                                int excitedPort, const QSet<int>& newEpsShapes,
                                const QString& angle, bool reference);
QSet<int> epsProfileShapes(const Project& p, const Variant* variant);

QString header(const Project& p);
QStringList stepLines(const Project& p, const StepArgs& a);
QStringList sMatrixNames(const Project& p);
QString sMatrixFileFor(const Project& p, const Variant* v);
QString sweepSFile(const Project& p, double angle);

QString signalFileFor(const Project& p, const Variant* v, int port, double freq);
QString patternFileFor(const Project& p, const Variant* v, int port, double freq);
QString macroText(const QStringList& lines);
// Task name made a word of the kernels' preprocessor: lower case, only a-z, 0-9 and "_".
QString macroPrefix(const QString& taskName);
// Names for count macros: the prefix, numbered from 1 when there are several, at most
// 32 characters, all different and none equal to a word in `taken`.
QStringList macroNames(const QString& base, int count, const QSet<QString>& taken);
// Words that the kernels' preprocessor would see in a text (comments left out).
QSet<QString> preprocessorWords(const QString& text);

MacroFiles emitSweepMacro(const Project& p);
QString emitSweepMono(const Project& p);
StepArgs sweepAngleArgs(const Project& p, double angle);
StepArgs sweepReferenceArgs(const Project& p);
QString sweepAngleTitle(double angle);
QSet<int> sweepEpsShapes(const Project& p);

QStringList scriptNames(const Project& p);
// Reason why the project or the side files cannot be written safely, empty when they can.
QString writeProblem(const Project& p, const QMap<QString, QByteArray>& companions);

}  // namespace writer
}  // namespace quz
