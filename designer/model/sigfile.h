// Incident-wave signal files (".sig") synthesised from a port's waveshape, with the
// "@QUZD-SIG" service line that lets the designer read the waveform back.
#pragma once

#include "project.h"
#include "waveform.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

namespace quz {

struct SigPlan {
    double kernelStep = 0;  // ns
    double sampleStep = 0;  // ns
    double t0 = 0;          // ns
    double t1 = 0;          // ns
    int count = 0;
    bool coarsened = false;
    bool clipped = false;
};

bool portUsesSignalFile(const Project& project, const Port& port);
bool hasFileSignal(const Project& project);
WaveBand projectBand(const Project& project);
QString signalFileName(const Project& project, const Port& port);
SigPlan sigPlan(const Project& project, const Port& port);
// The whole file with LF line ends.
QString sigFileText(const Project& project, const Port& port);
// How many texts sigFileText has made in this process: a large signal takes a second to make, so
// tests count them where nothing should be made.
qint64 signalTextsMade();
// File name with ".sig" -> CP1251 bytes with CR LF; *replaced is OR-ed, never cleared.
QMap<QString, QByteArray> signalCompanions(const Project& project, bool* replaced = nullptr);
// The largest tone and period counts the signal editors offer; a service line beyond them is not usable.
constexpr int kMaxCombTones = 99;
constexpr int kMaxBurstPeriods = 100000;
bool parseSigMarker(const QString& line, Waveshape* ws);
QList<double> parseSigTones(const QString& text);
QList<QPointF> parseSigPoints(const QString& text);

}  // namespace quz
