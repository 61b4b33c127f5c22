// Task text forms: single file, main file with a macro include, split frequency grid, and
// the two forms of a rotation sweep.
#include "emit.h"

#include "numberformat.h"
#include "geometry.h"
#include "sigfile.h"

#include <cmath>

namespace quz {
namespace writer {
namespace {

// Upper bound on macro name length; macroNames cuts every name it builds to this many characters.
const int kMacroNameMax = 32;

// Builds a comment rule of 76 characters plus a line feed: "! " followed by 74 '=' characters.
QString ruleLine() { return QStringLiteral("! ") + QString(74, QLatin1Char('=')) + QLatin1Char('\n'); }

// Builds the comment block at the top of an include file. secondLine must hold a %1, which
// receives includeName, and the block is framed by two rule lines.
QString includeHead(const QString& includeName, const QString& secondLine)
{
    QString t = ruleLine();
    t += secondLine.arg(includeName);
    t += tr("! Подключается строкой  #include %1  и должен лежать РЯДОМ с .quz\n",
            "! Included with the line  #include %1  and must lie NEXT TO the .quz\n")
             .arg(includeName);
    t += QStringLiteral("!\n");
    t += tr("! ДВА бэкслеша в конце строки = \"текст макроса продолжается ниже\".\n",
            "! TWO backslashes at the end of a line = \"the macro text continues below\".\n");
    t += tr("! У ПОСЛЕДНЕЙ строки макроса переноса НЕТ — это признак конца.\n",
            "! The LAST line of the macro has NO continuation -- that marks the end.\n");
    t += ruleLine();
    return t;
}

// Builds the file-name suffix in the order variant, port, frequency. For example, variant suffix
// "a", port ordinal 2 and several frequencies give "_a_p2_" plus the frequency tag. The frequency
// part is added only when the grid has more than one frequency and no sweep is active, so a freq
// of zero or below (as -1 is passed for macro bodies) adds nothing.
QString fileSuffixes(const Project& p, const Variant* v, int port, double freq)
{
    QString s;
    if (v && !v->suffix.isEmpty())
        s += QLatin1Char('_') + v->suffix;
    if (port >= 0)
        s += QStringLiteral("_p%1").arg(p.portOrdinal(port));
    if (freq > 0 && p.freqs.size() > 1 && !sweepActive(p))
        s += QLatin1Char('_') + freqFileTag(freq);
    return s;
}

// All notes share one header line, separated by "; ".
QString explicitNote(const QStringList& notes)
{
    return tr("! ===== Шаг записан явно: %1 =====\n", "! ===== Step written explicitly: %1 =====\n")
        .arg(notes.join(QStringLiteral("; ")));
}

// Each step ends with a blank line, so consecutive steps and titles stay apart.
QString stepText(const Project& p, const StepArgs& a)
{
    return stepLines(p, a).join(QLatin1Char('\n')) + QStringLiteral("\n\n");
}

// A sweep runs at the first grid frequency only; an empty grid gives formatFreq(0.0).
QString sweepFreq(const Project& p)
{
    return formatFreq(p.freqs.isEmpty() ? 0.0 : p.freqs.first());
}

// Only a single excited port is passed to sweep steps; none or several give -1.
int sweepExcited(const Project& p)
{
    return p.excitation.size() == 1 ? p.excitation.first() : -1;
}

// Takes eps by reference: the reference step receives every pending eps shape and then empties the
// set, so later angle steps do not compute those profiles again.
QString referenceStep(const Project& p, QSet<int>& eps)
{
    StepArgs a = sweepReferenceArgs(p);
    a.newEpsShapes = eps;
    eps.clear();
    return tr("! ===== Опорный шаг: та же сцена без объекта =====\n",
              "! ===== Reference step: the same scene without the object =====\n")
           + stepText(p, a);
}

QString defineLine(const QString& name, const QStringList& params)
{
    // For example, name "t_rot" with params Ang__ and Tfile__ gives "#define t_rot Ang__; Tfile__;
    // @".
    return QStringLiteral("#define %1 %2; @").arg(name, params.join(QStringLiteral("; ")));
}

// A macro body takes its file names from the macro's parameters.
StepArgs macroBody(const Project& p, StepArgs a)
{
    // These placeholders are the same literals macroParams lists, so the macro call substitutes
    // them. Fields are exported only in mode 2 here; mode 1 is served by an explicit step outside
    // the macro.
    a.signalFile = QStringLiteral("Tfile__");
    a.sMatrixFile = QStringLiteral("Sfile__");
    a.patternFile = QStringLiteral("Dfile__");
    a.topology = p.topology;
    a.fields = p.fields == 2;
    return a;
}

// Actual parameters of one macro call, in the order of macroParams.
QStringList callArgs(const Project& p, const QString& first, const QString& signal, const QString& sMatrix,
                     const QString& pattern)
{
    // Both the order and the optional S-matrix and pattern entries follow the same p.sMatrix and
    // p.pattern tests as macroParams, so arguments line up with parameters one to one.
    QStringList args{first, signal};
    if (p.sMatrix)
        args << sMatrix;
    if (p.pattern)
        args << pattern;
    return args;
}

QStringList macroParams(const Project& p, const QString& first)
{
    QStringList params{first, QStringLiteral("Tfile__")};
    if (p.sMatrix)
        params << QStringLiteral("Sfile__");
    if (p.pattern)
        params << QStringLiteral("Dfile__");
    return params;
}

// One part of a split frequency grid, a task of its own.
Project partProject(const Project& p, int i, int n)
{
    // Part i is 1-based and takes up to k frequencies starting at (i-1)*k. For example, 10
    // frequencies with k=4 and n=3 give part 3 the last 2; the suffix is zero-padded to the digit
    // count of n, so with n=12 part 3 becomes "_03".
    const int k = p.freqsPerTask;
    const int digits = QString::number(n).size();
    Project part = p;
    part.split = false;
    part.freqs = p.freqs.mid((i - 1) * k, k);
    const QString suffix = QStringLiteral("_%1").arg(i, digits, 10, QLatin1Char('0'));
    for (Port& port : part.ports) {
        // Every part reads the one signal file named after the whole task.
        if (port.signal.source == 1 && port.sigFile.isEmpty())
            port.sigFile = signalFileName(p, port);
    }
    // The task name always gets the suffix; output names get it only when they are set, so an
    // empty name stays empty.
    part.name = p.name + suffix;
    if (!part.outFile.isEmpty())
        part.outFile += suffix;
    if (!part.sFile.isEmpty())
        part.sFile += suffix;
    if (!part.patternFile.isEmpty())
        part.patternFile += suffix;
    const QString text =
        tr("Часть %1 из %2: частоты %3...%4 ГГц (%5 шт.) из общей сетки %6...%7 ГГц (%8 шт.)",
           "Part %1 of %2: frequencies %3...%4 GHz (%5 pcs.) out of the common grid %6...%7 GHz (%8 pcs.)")
            .arg(QString::number(i), QString::number(n), formatCompact(part.freqs.first()),
                 formatCompact(part.freqs.last()), QString::number(part.freqs.size()),
                 formatCompact(p.freqs.first()), formatCompact(p.freqs.last()), QString::number(p.freqs.size()));
    // The part summary is appended on its own line after any existing description, or stands alone
    // when there is none.
    part.description = p.description.isEmpty() ? text : p.description + QLatin1Char('\n') + text;
    return part;
}

TaskChunk chunkOf(const Project& p)
{
    // The S-matrix names come from the project, which for a split grid is the part project.
    TaskChunk c;
    c.name = p.name;
    c.freqs = p.freqs;
    c.sFiles = sMatrixNames(p);
    // Multi-frequency or sweep tasks produce a main text plus an include file; otherwise only the
    // text is filled and the include fields keep their defaults.
    if (needsMacro(p)) {
        const MacroFiles m = emitMacro(p);
        c.text = m.main;
        c.include = m.include;
        c.includeName = m.includeName;
    } else {
        c.text = emitMono(p);
    }
    return c;
}

}  // namespace

QString signalFileFor(const Project& p, const Variant* v, int port, double freq)
{
    // The base output name plus the variant, port and frequency suffixes built by fileSuffixes.
    return p.outFile + fileSuffixes(p, v, port, freq);
}

QString patternFileFor(const Project& p, const Variant* v, int port, double freq)
{
    return p.patternFile + fileSuffixes(p, v, port, freq);
}

QString macroText(const QStringList& lines)
{
    QString out;
    const int n = lines.size();
    for (int i = 0; i < n; ++i) {
        const QString& line = lines[i];
        const bool more = i + 1 < n;
        const int bang = line.indexOf(QLatin1Char('!'));
        if (more && !line.isEmpty() && bang >= 0) {
            QString before = line.left(bang);
            while (before.endsWith(QLatin1Char(' ')))
                before.chop(1);
            out += before + QStringLiteral("\\\\   ") + line.mid(bang) + QLatin1Char('\n');
        } else {
            out += line + (more ? QStringLiteral("\\\\") : QString()) + QLatin1Char('\n');
        }
    }
    return out;
}

// Lowercases the task name and turns every character outside a-z, 0-9 and '_' into '_', non-ASCII
// letters included. For example, "Task-1 A" gives "task_1_a".
QString macroPrefix(const QString& taskName)
{
    QString out;
    for (const QChar ch : taskName.toLower()) {
        const ushort u = ch.unicode();
        const bool word = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
        out += word ? ch : QLatin1Char('_');
    }
    return out;
}

// Gives one name per macro: base alone for a single macro, otherwise base1, base2, and so on, each
// cut to kMacroNameMax. These plain names are kept only if none repeats and none is already a word
// in taken.
QStringList macroNames(const QString& base, int count, const QSet<QString>& taken)
{
    auto cut = [](const QString& s) { return s.left(kMacroNameMax); };
    QStringList names;
    for (int c = 0; c < count; ++c)
        names << cut(count == 1 ? base : base + QString::number(c + 1));
    bool clash = false;
    QSet<QString> seen;
    for (const QString& n : names) {
        if (seen.contains(n) || taken.contains(n))
            clash = true;
        seen.insert(n);
    }
    if (!clash)
        return names;
    // The cut made names equal, or a name is a word of the task itself (a file name): number
    // every macro with digits of one width behind a marker, so the names differ in their tail.
    const int width = QString::number(count).size();
    // Round 0 uses the marker "_" and later rounds use "_1_", "_2_", and so on, until no name hits
    // taken. For example, count 12 gives width 2, so the names are base cut to 29 characters plus
    // "_01" through "_12". Within one round the tails differ, so names clash only with taken.
    for (int variant = 0;; ++variant) {
        const QString marker = variant == 0 ? QStringLiteral("_") : QStringLiteral("_%1_").arg(variant);
        names.clear();
        seen.clear();
        bool ok = true;
        for (int c = 0; c < count; ++c) {
            const QString tail = marker + QStringLiteral("%1").arg(c + 1, width, 10, QLatin1Char('0'));
            const QString n = base.left(kMacroNameMax - tail.size()) + tail;
            ok = ok && !taken.contains(n) && !seen.contains(n);
            seen.insert(n);
            names << n;
        }
        if (ok)
            return names;
    }
}

// Collects every run of ASCII letters, digits and '_' from the part of each line before '!',
// including runs made only of digits. The result serves as the set of words a macro name must
// avoid.
QSet<QString> preprocessorWords(const QString& text)
{
    QSet<QString> words;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const int bang = line.indexOf(QLatin1Char('!'));
        const QString code = bang >= 0 ? line.left(bang) : line;
        QString word;
        for (const QChar ch : code) {
            const ushort u = ch.unicode();
            if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_') {
                word += ch;
            } else if (!word.isEmpty()) {
                words.insert(word);
                word.clear();
            }
        }
        if (!word.isEmpty())
            words.insert(word);
    }
    return words;
}

// Rectangles whose eps profile is saved to a file and that do not rotate in the sweep. Their
// profile is the same at every angle, so it is computed in one step only.
QSet<int> sweepEpsShapes(const Project& p)
{
    QSet<int> ids;
    for (const Shape& s : p.shapes)
        if (s.kind == Rect && s.epsProfile.savesFile() && !p.sweepShapes.contains(s.id))
            ids.insert(s.id);
    return ids;
}

StepArgs sweepAngleArgs(const Project& p, double angle)
{
    StepArgs a;
    // The angle tag separates the signal and pattern files of each angle; the S-matrix name comes
    // from sweepSFile.
    const QString tag = QLatin1Char('_') + sweepFileTag(angle);
    a.freq = sweepFreq(p);
    a.angle = formatCompact(angle);
    a.signalFile = p.outFile + tag;
    a.sMatrixFile = sweepSFile(p, angle);
    a.patternFile = p.patternFile + tag;
    a.topology = p.topology;
    a.excitedPort = sweepExcited(p);
    return a;
}

StepArgs sweepReferenceArgs(const Project& p)
{
    StepArgs a;
    a.freq = sweepFreq(p);
    a.topology = p.topology;
    a.excitedPort = sweepExcited(p);
    // Every reference file gets the "_ref" suffix, which keeps it apart from the angle-tagged
    // files.
    a.signalFile = p.outFile + QStringLiteral("_ref");
    a.sMatrixFile = p.sFile + QStringLiteral("_ref");
    a.patternFile = p.patternFile + QStringLiteral("_ref");
    a.reference = true;
    return a;
}

QString sweepAngleTitle(double angle)
{
    return tr("! ===== Поворот объекта: %1 град. =====\n", "! ===== Object rotation: %1 deg. =====\n")
        .arg(formatCompact(angle));
}

QString emitSweepMono(const Project& p)
{
    // Pending eps shapes go to the first step written, which is the reference step when there is
    // one and the first angle otherwise. Fields are exported at every angle in mode 2 and only at
    // the first angle in mode 1.
    QString t = header(p) + QLatin1Char('\n');
    QSet<int> eps = sweepEpsShapes(p);
    if (p.sweepReference)
        t += referenceStep(p, eps);
    bool first = true;
    for (double angle : p.sweepAngles) {
        StepArgs a = sweepAngleArgs(p, angle);
        a.newEpsShapes = eps;
        eps.clear();
        a.fields = p.fields == 2 || (p.fields == 1 && first);
        first = false;
        t += sweepAngleTitle(angle) + stepText(p, a);
    }
    return t + QStringLiteral("#EOF\n");
}

MacroFiles emitSweepMacro(const Project& p)
{
    MacroFiles m;
    // The include name is the task name plus "_step.h".
    m.includeName = p.name + QStringLiteral("_step.h");
    QSet<int> eps = sweepEpsShapes(p);
    // The first angle is written as a plain step when fields are wanted only once (mode 1), or
    // when eps profiles are pending and no reference step took them. For example, fields 0, no
    // reference and one fixed eps rectangle put angle one in an explicit step, and the remaining
    // angles go through the macro.
    const bool explicitFirst = p.fields == 1 || (!p.sweepReference && !eps.isEmpty());

    StepArgs body;
    body.freq = sweepFreq(p);
    body.angle = QStringLiteral("Ang__");
    body.excitedPort = sweepExcited(p);
    // One body serves all angles: macroBody puts file placeholders in it and the angle itself is
    // the Ang__ placeholder.
    const QStringList bodyLines = stepLines(p, macroBody(p, body));
    const QStringList params = macroParams(p, QStringLiteral("Ang__"));

    QString main = header(p) + QLatin1Char('\n');
    if (p.sweepReference)
        main += referenceStep(p, eps);
    // With no angles, neither the explicit step nor any call is written, but the include line
    // still is.
    if (explicitFirst && !p.sweepAngles.isEmpty()) {
        const double a0 = p.sweepAngles.first();
        StepArgs a = sweepAngleArgs(p, a0);
        a.newEpsShapes = eps;
        eps.clear();
        a.fields = p.fields == 1 || p.fields == 2;
        main += explicitNote({p.fields == 1 ? tr("поля выгружаются только здесь", "fields are exported only here")
                                            : tr("здесь считается профиль eps", "the eps profile is computed here")});
        main += sweepAngleTitle(a0) + stepText(p, a);
    }
    // The include comes after the explicit step and before every call, so the macro is defined
    // before it is first used.
    main += QStringLiteral("#include %1\n\n").arg(m.includeName);

    QList<QStringList> calls;
    for (int i = explicitFirst ? 1 : 0; i < p.sweepAngles.size(); ++i) {
        const double a = p.sweepAngles[i];
        const QString tag = QLatin1Char('_') + sweepFileTag(a);
        calls << callArgs(p, formatCompact(a), p.outFile + tag, sweepSFile(p, a), p.patternFile + tag);
    }

    // Every word of the main text, the body and the call arguments is gathered, so the chosen
    // macro name cannot coincide with any of them.
    QString taken = main + bodyLines.join(QLatin1Char('\n'));
    for (const QStringList& args : calls)
        taken += QLatin1Char('\n') + args.join(QStringLiteral("; "));
    const QString name =
        macroNames(macroPrefix(p.name) + QStringLiteral("rot"), 1, preprocessorWords(taken)).first();

    for (const QStringList& args : calls)
        main += QStringLiteral("%1 %2;\n").arg(name, args.join(QStringLiteral("; ")));
    main += QStringLiteral("\n#EOF\n");

    m.main = main;
    // The include file holds the head comment, then the define line and the body joined with
    // continuations.
    m.include = includeHead(m.includeName, tr("! %1 — шаг с повёрнутым объектом. Угол — параметр макроса.\n",
                                              "! %1 -- step with the rotated object. The angle is a macro parameter.\n"))
                + macroText(QStringList{defineLine(name, params)} + bodyLines);
    return m;
}

}  // namespace writer

bool needsMacro(const Project& p)
{
    // Several frequencies or an active sweep call for the macro form; one frequency without a
    // sweep is written as a single file.
    return p.freqs.size() > 1 || writer::sweepActive(p);
}

QString formatFreq(double ghz)
{
    // A value that is a whole number of tenths keeps one decimal, so 2.5 gives "2.5" and 3 gives
    // "3.0". Anything else is rounded to 1e-9 GHz before formatNumber, so 2.45 (24.5 tenths) goes
    // that way.
    const double tenth = 10 * ghz;
    if (std::fabs(tenth - std::round(tenth)) < 1e-9)
        return QString::asprintf("%.1f", ghz);
    return formatNumber(std::round(ghz * 1e9) / 1e9);
}

QList<Combo> combos(const Project& p)
{
    // Builds the product of variants and excited ports. An empty list is replaced by nullptr or
    // -1, so there is always at least one combo, and its title is empty when there is neither a
    // variant nor a port.
    QList<const Variant*> variants;
    for (const Variant& v : p.variants)
        variants << &v;
    if (variants.isEmpty())
        variants << nullptr;
    QList<int> queue = p.excitation;
    if (queue.isEmpty())
        queue << -1;
    QList<Combo> out;
    for (const Variant* v : variants) {
        for (int port : queue) {
            Combo c;
            c.variant = v;
            c.port = port;
            QStringList parts;
            if (v)
                parts << tr("вариант: %1", "variant: %1").arg(writer::oneLine(v->title));
            if (port != -1)
                parts << tr("возбуждён вход %1", "excited port %1").arg(p.portOrdinal(port));
            c.title = parts.join(QStringLiteral(", "));
            out << c;
        }
    }
    return out;
}

StepArgs argsFor(const Project& p, const Combo& c, double freq)
{
    // freq only shapes the file names here; callers set a.freq themselves.
    StepArgs a;
    a.variant = c.variant;
    a.excitedPort = c.port;
    a.signalFile = writer::signalFileFor(p, c.variant, c.port, freq);
    a.sMatrixFile = writer::sMatrixFileFor(p, c.variant);
    a.patternFile = writer::patternFileFor(p, c.variant, c.port, freq);
    return a;
}

QString emitMono(const Project& p)
{
    using namespace writer;
    if (sweepActive(p))
        return emitSweepMono(p);
    // Walks combos times frequencies. Each step gets only the eps shapes of its variant that no
    // earlier step has computed. Topology goes with the first frequency of each combo, and in mode
    // 1 fields go with the very first step of the task only.
    QString t = header(p) + QLatin1Char('\n');
    QSet<int> named;
    bool firstStep = true;
    for (const Combo& c : combos(p)) {
        bool firstFreq = true;
        for (double f : p.freqs) {
            StepArgs a = argsFor(p, c, f);
            a.freq = formatFreq(f);
            a.newEpsShapes = epsProfileShapes(p, c.variant) - named;
            named += a.newEpsShapes;
            a.topology = p.topology && firstFreq;
            a.fields = p.fields == 2 || (p.fields == 1 && firstStep);
            firstFreq = false;
            firstStep = false;
            t += c.title.isEmpty()
                     ? tr("! ===== Шаг: FREQ = %1 ГГц =====\n", "! ===== Step: FREQ = %1 GHz =====\n").arg(a.freq)
                     : tr("! ===== %1, FREQ = %2 ГГц =====\n", "! ===== %1, FREQ = %2 GHz =====\n").arg(c.title, a.freq);
            t += stepText(p, a);
        }
    }
    return t + QStringLiteral("#EOF\n");
}

MacroFiles emitMacro(const Project& p)
{
    using namespace writer;
    if (sweepActive(p))
        return emitSweepMacro(p);
    MacroFiles m;
    m.includeName = p.name + QStringLiteral("_step.h");
    const QList<Combo> cs = combos(p);
    // One macro per combo, all taking the frequency as the Freq__ parameter.
    const QStringList params = macroParams(p, QStringLiteral("Freq__"));

    // For each combo, the eps shapes first seen there, in the same order emitMono uses, so every
    // profile is computed exactly once.
    QList<QSet<int>> fresh;
    QSet<int> named;
    for (const Combo& c : cs) {
        const QSet<int> n = epsProfileShapes(p, c.variant) - named;
        named += n;
        fresh << n;
    }

    QList<QStringList> bodies;
    for (const Combo& c : cs) {
        // -1 adds no frequency tag; macroBody then replaces the file names with placeholders
        // anyway.
        StepArgs a = argsFor(p, c, -1);
        a.freq = QStringLiteral("Freq__");
        bodies << stepLines(p, macroBody(p, a));
    }

    // Explicit steps and call arguments, gathered before the macro names are chosen so that
    // no name can coincide with a word of the task.
    struct Group {
        QString explicitStep;
        QList<QStringList> calls;
    };
    QList<Group> groups;
    const double f0 = p.freqs.isEmpty() ? 0.0 : p.freqs.first();
    for (int c = 0; c < cs.size(); ++c) {
        const Combo& combo = cs[c];
        const bool fieldsHere = c == 0 && p.fields == 1;
        // A combo writes its first frequency as a plain step when it must compute fresh eps shapes
        // or export fields. Its calls then start at index 1; otherwise they cover every frequency.
        const bool isExplicit = !fresh[c].isEmpty() || fieldsHere;
        Group g;
        // With an empty grid there is no explicit step, and the calls loop is empty too.
        if (isExplicit && !p.freqs.isEmpty()) {
            StepArgs a = argsFor(p, combo, f0);
            a.freq = formatFreq(f0);
            a.topology = p.topology;
            a.fields = p.fields == 2 || fieldsHere;
            a.newEpsShapes = fresh[c];
            QStringList notes;
            if (fieldsHere)
                notes << tr("поля выгружаются только здесь", "fields are exported only here");
            if (!fresh[c].isEmpty())
                notes << tr("здесь считается профиль eps, дальше берётся из файла",
                            "the eps profile is computed here, later it is taken from the file");
            g.explicitStep = explicitNote(notes);
            if (!combo.title.isEmpty())
                g.explicitStep += QStringLiteral("! %1\n").arg(combo.title);
            g.explicitStep += stepText(p, a);
        }
        for (int i = isExplicit ? 1 : 0; i < p.freqs.size(); ++i) {
            const double f = p.freqs[i];
            g.calls << callArgs(p, formatFreq(f), signalFileFor(p, combo.variant, combo.port, f),
                                sMatrixFileFor(p, combo.variant), patternFileFor(p, combo.variant, combo.port, f));
        }
        groups << g;
    }

    QString taken = header(p);
    for (const QStringList& b : bodies)
        taken += QLatin1Char('\n') + b.join(QLatin1Char('\n'));
    for (const Group& g : groups) {
        taken += QLatin1Char('\n') + g.explicitStep;
        for (const QStringList& args : g.calls)
            taken += QLatin1Char('\n') + args.join(QStringLiteral("; "));
    }
    // Macro names are built from the task prefix plus "step", one per combo and in combo order, so
    // names[c] belongs to bodies[c] and groups[c].
    const QStringList names =
        macroNames(macroPrefix(p.name) + QStringLiteral("step"), cs.size(), preprocessorWords(taken));

    QString include = includeHead(m.includeName, tr("! %1 — макроопределения шагов расчёта.\n",
                                                    "! %1 -- macro definitions of the computation steps.\n"));
    // The include comes right after the header, so each combo's explicit step and calls follow
    // with its macro already defined.
    QString main = header(p) + QLatin1Char('\n') + QStringLiteral("#include %1\n\n").arg(m.includeName);
    for (int c = 0; c < cs.size(); ++c) {
        const QString& title = cs[c].title;
        // A blank line separates consecutive definitions in the include file.
        if (c > 0)
            include += QLatin1Char('\n');
        if (!title.isEmpty())
            include += QStringLiteral("! %1\n").arg(title);
        include += macroText(QStringList{defineLine(names[c], params)} + bodies[c]);

        main += groups[c].explicitStep;
        if (!title.isEmpty())
            main += QStringLiteral("! %1\n").arg(title);
        for (const QStringList& args : groups[c].calls)
            main += QStringLiteral("%1 %2;\n").arg(names[c], args.join(QStringLiteral("; ")));
        main += QLatin1Char('\n');
    }
    main += QStringLiteral("\n#EOF\n");
    m.main = main;
    m.include = include;
    return m;
}

QList<TaskChunk> emitChunks(const Project& p)
{
    // Below two chunks, the whole project is one chunk. Otherwise parts 1 to n are built by
    // partProject, and each one becomes a task of its own.
    const int n = p.chunkCount();
    if (n < 2)
        return {writer::chunkOf(p)};
    QList<TaskChunk> out;
    for (int i = 1; i <= n; ++i)
        out << writer::chunkOf(writer::partProject(p, i, n));
    return out;
}

}  // namespace quz
