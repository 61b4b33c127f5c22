// The plot of what a port radiates (a(t) over the run and its amplitude spectrum) and the gallery
// of the twelve signal-file waveforms with their demonstration icons.
#pragma once

#include "project.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QListWidget;
class QPainter;

namespace quz {

// The sampled excitation of one port over one run: the preview's whole state apart from the copies.
struct PreviewData {
    QList<double> samples;  // N values on an even grid from 0 to the run time
    QList<double> bins;     // 256 amplitude bins from 0 to fmax
    double dt = 0;          // ns
    double timePeak = 1;
    double spectrumPeak = 1;
    double fmax = 1;  // GHz
};

// a(t) of a port that is not fed from a signal file, with f0 the task frequency (GHz).
double portSampleAt(const Port& port, double runTime, double f0, double t);
// Samples and spectrum of a port over the run time with the task frequency f0; empty for a
// passive port.
PreviewData samplePort(const Port& port, double runTime, double f0);

Waveshape demoWaveshape(Waveform waveform);
QPixmap waveformIcon(const Waveshape& waveshape, const QSize& size, bool highlighted);
void paintWaveform(QPainter* painter, const QRectF& rect, const Waveshape& waveshape, bool withAxis);

}  // namespace quz

class SignalPreview : public QWidget {
    Q_OBJECT
public:
    explicit SignalPreview(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    void setPort(const quz::Port& port, const quz::Project& project);
    double sampleAt(double t) const;
    const quz::PreviewData& data() const { return preview; }
    // The task frequency and run time the preview uses (after its substitutes).
    double taskFreq() const { return task.freqs.value(0); }
    double runTime() const { return task.time; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resample();
    void paintTime(QPainter* p, const QRectF& r) const;
    void paintSpectrum(QPainter* p, const QRectF& r) const;

    quz::Port port;
    quz::Project task;
    quz::PreviewData preview;
};

class SignalGallery : public QWidget {
    Q_OBJECT
public:
    explicit SignalGallery(QWidget* parent = nullptr);
    quz::Waveform current() const;
    void setCurrent(quz::Waveform waveform);
    void syncHint();
    QListWidget* list() const { return grid; }
    QString hintText() const;

signals:
    void currentChanged();

private:
    QListWidget* grid = nullptr;
    QLabel* hint = nullptr;
};
