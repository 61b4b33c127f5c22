// The signal preview's samples and spectrum against the signal formulas and the transform of a
// sine, and the waveform gallery's selection.
#include "signal_preview.h"
#include "ui_fixtures.h"
#include "waveform.h"

#include <QListWidget>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

quz::Port activePort()
{
    quz::Port p;
    p.active = true;
    p.from = 0;
    p.to = 23;
    return p;
}

int peakBin(const QList<double>& bins) { return int(std::max_element(bins.begin(), bins.end()) - bins.begin()); }

class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::app();
        quz::setEnglish(true);
    }
};

TEST_F(Preview, ContinuousSineSamplesTheKernelFormulaAndPeaksAtTheTaskFrequency)
{
    quz::Port port = activePort();
    port.signal.amp = 2;
    port.signal.phase = 0.3;
    const quz::PreviewData d = quz::samplePort(port, 115, 10);
    ASSERT_EQ(d.samples.size(), 16384);
    EXPECT_DOUBLE_EQ(d.dt, 115.0 / 16383);
    EXPECT_DOUBLE_EQ(d.fmax, 20);
    for (int i : {0, 1, 777, 16383})
        EXPECT_NEAR(d.samples[i], 2 * std::sin(kTwoPi * 10 * i * d.dt + 0.3), 1e-9) << i;
    EXPECT_NEAR(d.timePeak, 2, 1e-3);
    // 10 GHz is half of fmax: bin 128 of 256 (the bin edge may round either way).
    EXPECT_NEAR(peakBin(d.bins), 128, 1);
    // A sine of amplitude A over N samples transforms to a line of height A·N/2.
    EXPECT_NEAR(d.spectrumPeak / (2 * 16384 / 2.0), 1, 0.05);
}

TEST_F(Preview, GaussianPulseSpectrumCentresOnTheCarrierAndSpreadsAsItsEnvelope)
{
    quz::Port port = activePort();
    port.signal.kind = 1;
    port.signal.center = 20;
    port.signal.dur = 1;
    const double f0 = 5;
    const quz::PreviewData d = quz::samplePort(port, 60, f0);
    const int n = int(d.samples.size());
    const int centre = int(std::lround(20 / d.dt));
    EXPECT_NEAR(d.samples[centre + 3], std::exp(-std::pow((centre + 3) * d.dt - 20, 2)) *
                                            std::sin(kTwoPi * f0 * (centre + 3) * d.dt), 1e-9);
    EXPECT_NEAR(d.samples[n - 1], 0, 1e-12);
    // exp(-(t/d)²) sin(2π f0 t) has the spectrum (√π d / 2)·exp(-(π d (f - f0))²)/dt in samples.
    const double binWidth = d.fmax / 256;
    EXPECT_NEAR((peakBin(d.bins) + 0.5) * binWidth, f0, binWidth);
    const double expectedPeak = std::sqrt(M_PI) * 1 / 2 / d.dt;
    EXPECT_NEAR(d.spectrumPeak / expectedPeak, 1, 0.02);
    // One over e of the peak lies 1/(π d) away from the carrier.
    const int off = int((f0 + 1 / M_PI) / binWidth);
    EXPECT_NEAR(d.bins[off] / d.spectrumPeak, std::exp(-std::pow(M_PI * ((off + 0.5) * binWidth - f0), 2)), 0.05);
}

TEST_F(Preview, WindowsEnvelopesAndFileSignals)
{
    // A rectangular pulse is zero outside its window.
    quz::Port rect = activePort();
    rect.signal.kind = 2;
    rect.signal.center = 10;
    rect.signal.dur = 4;
    EXPECT_EQ(quz::portSampleAt(rect, 50, 3, 7.9), 0);
    EXPECT_EQ(quz::portSampleAt(rect, 50, 3, 12.1), 0);
    EXPECT_NEAR(quz::portSampleAt(rect, 50, 3, 9.1), std::sin(kTwoPi * 3 * 9.1), 1e-12);
    // A Gaussian pulse of duration 0 is a plain sine.
    quz::Port flat = activePort();
    flat.signal.kind = 1;
    flat.signal.center = 5;
    flat.signal.dur = 0;
    EXPECT_NEAR(quz::portSampleAt(flat, 50, 3, 17.3), std::sin(kTwoPi * 3 * 17.3), 1e-12);
    // A file signal samples its waveshape and widens the spectrum axis to its band.
    quz::Port file = activePort();
    file.signal.source = 1;
    file.wave = quz::demoWaveshape(quz::SineBurst);
    const quz::PreviewData d = quz::samplePort(file, 10, 1);
    EXPECT_NEAR(d.fmax, 1.3 * quz::waveBand(file.wave).high, 1e-12);
    for (int i : {3, 200, 900})
        EXPECT_NEAR(d.samples[i], quz::waveValue(file.wave, i * d.dt, nullptr), 1e-12);
    // A passive port has nothing to show.
    EXPECT_TRUE(quz::samplePort(quz::Port(), 10, 1).samples.isEmpty());
}

TEST_F(Preview, WidgetSubstitutesRunTimeAndFrequencyWithoutTouchingTheTask)
{
    SignalPreview w;
    quz::Project task;
    task.time = 0;
    const quz::Project before = task;
    w.setPort(activePort(), task);
    EXPECT_EQ(w.runTime(), 1);
    EXPECT_EQ(w.taskFreq(), 4);
    EXPECT_EQ(task.time, before.time);
    EXPECT_TRUE(task.freqs.isEmpty());
    EXPECT_NEAR(w.sampleAt(0.1), std::sin(kTwoPi * 4 * 0.1), 1e-12);
    w.resize(400, 80);
    QPixmap shot(w.size());
    w.render(&shot);  // a short preview paints the time plot alone without failing
}

TEST_F(Preview, GallerySelectsByWaveformAndSignalsOnlyRealChanges)
{
    SignalGallery g;
    EXPECT_EQ(g.current(), quz::ToneComb);
    EXPECT_EQ(g.list()->count(), 12);
    QSignalSpy spy(&g, &SignalGallery::currentChanged);
    g.setCurrent(quz::CustomTable);
    EXPECT_EQ(g.current(), quz::CustomTable);
    EXPECT_EQ(g.hintText(), quz::waveformHint(quz::CustomTable));
    EXPECT_EQ(spy.count(), 1);
    g.setCurrent(quz::CustomTable);
    g.setCurrent(quz::Waveform(42));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(g.current(), quz::CustomTable);

    const quz::Waveshape other = quz::demoWaveshape(quz::Waveform(12));
    EXPECT_EQ(int(other.kind), 12);
    EXPECT_EQ(other.dur, 40);
    EXPECT_EQ(other.f1, 3);
    EXPECT_TRUE(other.table.isEmpty());
    // Every demonstration waveform has a signal to draw.
    for (int w = 0; w < 12; ++w) {
        const quz::WaveSpan s = quz::waveSupport(quz::demoWaveshape(quz::Waveform(w)));
        EXPECT_GT(s.end - s.begin, 0) << w;
    }
}

}  // namespace
