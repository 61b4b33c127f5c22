// Reference tables of rectangular waveguides and microstrip substrates, with their choice texts.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quz::samples {

struct WaveguideStd {
    QString name;
    QString source;
    double a = 0;     // broad wall, mm
    double b = 0;     // narrow wall, mm
    double fmin = 0;  // recommended band, GHz
    double fmax = 0;
    bool standard = false;  // EIA/IEC row; otherwise computed from a GOST cross-section

    double fc10() const;
    QString label() const;
};

struct Substrate {
    QString name;
    double eps = 1;
    double h = 0;  // mm
    QString note;
};

// Both tables are built once per interface language and stay until exit.
const QList<WaveguideStd>& waveguides();
QStringList waveguideChoices();
int defaultWaveguide();
int waveguideForFreq(double f);

const QList<Substrate>& substrates();
QStringList substrateChoices();

}  // namespace quz::samples
