// The twelve excitation waveforms of a signal file: value in time, support,
// band, suggested frequency, peak, tones, names, hints and summaries.
// Times in ns, frequencies in GHz.
#pragma once

#include "expression.h"
#include "project.h"

#include <QList>
#include <QString>

namespace quz {

struct WaveFields {
    bool usesBand = false;
    bool usesToneCount = false;
    bool usesCarrier = false;
    bool usesRepetition = false;
    bool usesPeriods = false;
    bool usesDuration = false;
    bool usesWidth = false;
    bool usesEdges = false;
    bool usesFormula = false;
    bool usesTable = false;
};

struct WaveSpan {
    double begin = 0;
    double end = 0;
};

struct WaveBand {
    double low = 0;
    double high = 0;
    bool valid = false;
};

// Kernel time step in ns for the grid step DELTA in mm: DELTA / (c·√2).
double kernelTimeStep(double delta);
WaveFields waveFields(Waveform kind);
QString waveformName(Waveform kind);
QString waveformHint(Waveform kind);
WaveSpan waveSupport(const Waveshape& w);
WaveBand waveBand(const Waveshape& w);
double suggestedFreq(const Waveshape& w);
// The formula of a custom-formula signal compiled in radians; invalid for other waveforms.
ExprProgram waveProgram(const Waveshape& w);
QList<double> waveTones(const Waveshape& w);
double waveValue(const Waveshape& w, double t, const ExprProgram* program);
double wavePeak(const Waveshape& w);
QString waveshapeSummary(const Waveshape& w);
// "%1 %2": the count with the noun form that fits it (Russian one/few/many, English one/many).
QString plural(int n, const QString& one, const QString& few, const QString& many);
// Notice for a "#FREQ" list longer than the 99 tones the package takes; null otherwise.
QString toneCutNotice(const QList<double>& tones);

}  // namespace quz
