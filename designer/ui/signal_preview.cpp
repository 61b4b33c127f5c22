/*
 * Renders a port's excitation as a sampled time trace plus a coarse magnitude spectrum, and draws
 * waveform thumbnails for a picker gallery. samplePort samples the port over the run time through
 * portSampleAt or waveValue, then pads and transforms the samples with FFTW and folds the
 * magnitudes into 256 peak-held bins. SignalPreview keeps copies of the port and project,
 * recomputes that data in setPort, and paints it in paintEvent. SignalGallery fills a list with
 * one icon per waveform id, each drawn by paintWaveform from demoWaveshape, and keeps a hint label
 * in step with the selection.
 */
#include "signal_preview.h"

#include "geometry.h"
#include "waveform.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quz {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kBins = 256;

// Rounds the wanted sample count up to the next listed power of two and caps it at 65536; for
// example h = 5000 gives 8192.
int sampleCount(double h)
{
    for (int n : {4096, 8192, 16384, 32768})
        if (h <= n)
            return n;
    return 65536;
}

// |X_k| for k = 0 .. n-1 of the transform of the samples padded with as many zeros.
QList<double> paddedMagnitudes(const QList<double>& samples)
{
    // Padding to twice the length halves the frequency step to 1/(2·n·dt). The real-to-complex
    // transform yields m/2+1 = n+1 values, so indices 0..n-1 all exist. FFTW leaves magnitudes
    // unnormalised, which is fine because callers only compare them to their own maximum.
    const int n = int(samples.size());
    const int m = 2 * n;
    std::unique_ptr<double, decltype(&fftw_free)> in(fftw_alloc_real(m), &fftw_free);
    std::unique_ptr<fftw_complex, decltype(&fftw_free)> out(fftw_alloc_complex(m / 2 + 1), &fftw_free);
    std::fill(in.get(), in.get() + m, 0.0);
    std::copy(samples.begin(), samples.end(), in.get());
    fftw_plan plan = fftw_plan_dft_r2c_1d(m, in.get(), out.get(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    QList<double> mags(n);
    for (int k = 0; k < n; ++k)
        mags[k] = std::hypot(out.get()[k][0], out.get()[k][1]);
    return mags;
}

}  // namespace

double portSampleAt(const Port& port, double runTime, double f0, double t)
{
    const WaveSpan win = portWindow(port, runTime);
    // Outside the port's active window the signal is zero.
    if (t < win.begin || t > win.end)
        return 0;
    if (port.signal.source == 1)
        return waveValue(port.wave, t, nullptr);
    double a = port.signal.amp;
    // With kind 1 and a positive duration the sine gets a Gaussian envelope: at t = center + dur,
    // u = 1 and the amplitude falls to amp·e⁻¹.
    if (port.signal.kind == 1 && port.signal.dur > 0) {
        const double u = (t - port.signal.center) / port.signal.dur;
        a *= std::exp(-u * u);
    }
    return a * std::sin(kTwoPi * f0 * t + port.signal.phase);
}

PreviewData samplePort(const Port& port, double runTime, double f0)
{
    PreviewData d;
    // An inactive port returns a default PreviewData with no samples and no bins.
    if (!port.active)
        return d;
    const bool fileMode = port.signal.source == 1;
    const ExprProgram program = fileMode ? waveProgram(port.wave) : ExprProgram();
    const WaveSpan win = portWindow(port, runTime);
    const WaveBand band = fileMode ? waveBand(port.wave) : WaveBand();
    // The sampling rate is set by twice the carrier or, for file waves, 1.3 times the upper band
    // edge, whichever is larger. For example, f0 = 4 and runTime = 10 give g = 8 and 4·g·runTime =
    // 320, so 4096 samples with dt = 10/4095. That is about 410 samples per unit time, so the
    // Nyquist limit stays above 2·g.
    double g = 2 * f0;
    if (band.valid)
        g = std::max(g, 1.3 * band.high);
    const int n = sampleCount(4 * g * runTime);
    d.dt = runTime / (n - 1);
    d.samples.resize(n);
    double peak = 0;
    for (int i = 0; i < n; ++i) {
        const double t = i * d.dt;
        double v = 0;
        if (t >= win.begin && t <= win.end)
            v = fileMode ? waveValue(port.wave, t, &program) : portSampleAt(port, runTime, f0, t);
        d.samples[i] = v;
        peak = std::max(peak, std::fabs(v));
    }
    // A near-zero peak keeps the default timePeak, so a silent signal does not set a tiny scale.
    if (peak > 1e-12)
        d.timePeak = peak;

    double k = 2 * f0;
    if (band.valid && band.high > 0 && 1.3 * band.high > k)
        k = 1.3 * band.high;
    // The plotted band never goes past Nyquist. The negated test also replaces NaN as well as zero
    // with 1, so later divisions by fmax stay finite.
    d.fmax = std::min(0.5 / d.dt, k);
    if (!(d.fmax > 0))
        d.fmax = 1;

    const QList<double> mags = paddedMagnitudes(d.samples);
    d.bins = QList<double>(kBins, 0.0);
    const double df = 1.0 / (2 * n * d.dt);
    // Starts at 1 to skip the DC term. Each frequency below fmax lands in bin j = ⌊f/fmax·256⌋,
    // clamped to 255. With fmax = 8 and f = 3, j = 96, and each bin keeps its largest magnitude.
    for (int i = 1; i < n; ++i) {
        const double f = i * df;
        if (f >= d.fmax)
            break;
        const int j = std::min(kBins - 1, int(f / d.fmax * kBins));
        d.bins[j] = std::max(d.bins[j], mags[i]);
    }
    const double top = *std::max_element(d.bins.begin(), d.bins.end());
    if (top > 1e-12)
        d.spectrumPeak = top;
    return d;
}

// Gives fixed demo parameters for gallery thumbnails: shared defaults first, then per-waveform
// overrides so each shape shows clearly in its small frame.
Waveshape demoWaveshape(Waveform waveform)
{
    Waveshape w;
    w.kind = waveform;
    w.amp = 1;
    w.start = 0;
    w.dur = 40;
    w.f1 = 3;
    w.f2 = 4.8;
    w.toneCount = 10;
    w.periods = 1;
    w.width = 0.2;
    w.rise = 0.05;
    w.fall = 0.05;
    switch (waveform) {
    case ToneComb:
        w.f1 = 2;
        w.f2 = 3.2;
        w.toneCount = 4;
        w.dur = 3;
        break;
    case Chirp:
        w.f1 = 0.7;
        w.f2 = 4;
        w.dur = 3;
        break;
    case SineBurst:
        w.f1 = 1.5;
        w.periods = 3;
        break;
    case RfPulse:
    case VideoPulse:
    case Monocycle:
        w.width = 0.35;
        break;
    case Trapezoid:
        w.rise = 0.4;
        w.fall = 0.4;
        w.dur = 1.2;
        break;
    case Sawtooth:
    case Triangle:
    case SquareWave:
        w.f1 = 1.2;
        w.dur = 2.5;
        break;
    case CustomFormula:
        w.expr = QStringLiteral("exp(-t)*sin(2*3.14159265*2.5*t)");
        w.dur = 3;
        break;
    case CustomTable:
        w.table = {{0, 0}, {0.4, 0.9}, {0.8, 0.2}, {1.2, 0.55}, {1.6, -0.7}, {2.0, -0.15}, {2.4, -0.5}, {2.8, 0}};
        break;
    }
    return w;
}

void paintWaveform(QPainter* painter, const QRectF& rect, const Waveshape& waveshape, bool withAxis)
{
    const WaveSpan s = waveSupport(waveshape);
    // An empty or reversed support draws a centred "no signal" text instead of a curve.
    if (s.end - s.begin <= 0) {
        painter->setPen(QColor(0x6c, 0x7d, 0x97));
        painter->drawText(rect, Qt::AlignCenter, tr("нет сигнала", "no signal"));
        return;
    }
    const ExprProgram program = waveProgram(waveshape);
    // Takes at least 400 samples, or four per pixel of width on wide rects, so narrow features
    // survive.
    const int n = std::max(400, 4 * int(rect.width()));
    QList<double> v(n + 1);
    double peak = 0;
    for (int i = 0; i <= n; ++i) {
        v[i] = waveValue(waveshape, s.begin + i * (s.end - s.begin) / n, &program);
        peak = std::max(peak, std::fabs(v[i]));
    }
    // An all-zero wave is drawn as a flat line on the axis instead of dividing by zero.
    if (peak <= 1e-12)
        peak = 1;
    const double mid = rect.y() + rect.height() / 2;
    if (withAxis) {
        QPen axis(QColor(0x24, 0x30, 0x49), 1, Qt::DashLine);
        painter->setPen(axis);
        painter->drawLine(QPointF(rect.left(), mid), QPointF(rect.right(), mid));
    }
    QPolygonF line;
    line.reserve(n + 1);
    for (int i = 0; i <= n; ++i)
        line << QPointF(rect.x() + i * rect.width() / n, mid - (rect.height() / 2 - 1) * v[i] / peak);
    painter->setPen(QPen(QColor(0x34, 0xe3, 0xc4), withAxis ? 1.2 : 1.4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(line);
}

QPixmap waveformIcon(const Waveshape& waveshape, const QSize& size, bool highlighted)
{
    QPixmap pix(size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // Insets by one pixel so the 1 px frame pen is not clipped at the pixmap edge; the curve is
    // inset four more.
    const QRectF frame(1, 1, size.width() - 2, size.height() - 2);
    p.setPen(QPen(highlighted ? QColor(0x34, 0xe3, 0xc4) : QColor(0x24, 0x30, 0x49), 1));
    p.setBrush(QColor(0x0a, 0x0e, 0x16));
    p.drawRoundedRect(frame, 6, 6);
    paintWaveform(&p, frame.adjusted(4, 4, -4, -4), waveshape, false);
    return pix;
}

}  // namespace quz

// ---- SignalPreview ----

SignalPreview::SignalPreview(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(150);
    // Starts passive, so painting shows the passive-port message until setPort supplies a port.
    port.active = false;
}

QSize SignalPreview::minimumSizeHint() const { return QSize(260, 150); }

void SignalPreview::setPort(const quz::Port& p, const quz::Project& project)
{
    port = p;
    task = project;
    // Substitutes a run time of 1 and a single frequency of 4 when the project lacks them, so
    // sampling always has a positive span and a carrier. The negated test also catches NaN.
    if (!(task.time > 0))
        task.time = 1;
    if (task.freqs.isEmpty())
        task.freqs = {4.0};
    // Samples are recomputed here, not during painting, so repaints reuse the cached preview.
    resample();
    update();
}

// QList::value(0) yields 0 when the list is empty, which happens only before the first setPort.
double SignalPreview::sampleAt(double t) const { return quz::portSampleAt(port, task.time, task.freqs.value(0), t); }

void SignalPreview::resample() { preview = quz::samplePort(port, task.time, task.freqs.value(0)); }

namespace {

const QColor kMute(0x6c, 0x7d, 0x97);
const QColor kGrid(0x24, 0x30, 0x49);
const QColor kTrace(0x34, 0xe3, 0xc4);
const QColor kAmber(0xe3, 0xb3, 0x41);

QPen pen(const QColor& c, double w, Qt::PenStyle s)
{
    return QPen(c, w, s, Qt::SquareCap, Qt::BevelJoin);
}

void caption(QPainter* p, const QRectF& r, const QString& left, const QString& right)
{
    const QRectF strip(r.x() + 2, r.y(), r.width() - 4, 14);
    p->setPen(kMute);
    p->drawText(strip, Qt::AlignLeft | Qt::AlignVCenter, left);
    p->drawText(strip, Qt::AlignRight | Qt::AlignVCenter, right);
}

}  // namespace

void SignalPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setPointSizeF(std::max(7.0, f.pointSizeF() - 1.5));
    p.setFont(f);
    const QRectF frame(1, 1, width() - 2, height() - 2);
    p.setPen(QPen(kGrid, 1));
    p.setBrush(QColor(0x0a, 0x0e, 0x16));
    p.drawRoundedRect(frame, 10, 10);
    if (!port.active) {
        p.setPen(kMute);
        p.drawText(frame, Qt::AlignCenter, quz::tr("порт пассивный — не возбуждается", "passive port — not excited"));
        return;
    }
    const QRectF area = frame.adjusted(8, 8, -8, -8);
    // Below 90 px there is no room for two plots, so only the time trace is drawn. Otherwise the
    // space below a 6 px gap is split 62/38; an area 206 px tall gives a trace of 124 px and a
    // spectrum of 76 px.
    if (area.height() < 90) {
        paintTime(&p, area);
        return;
    }
    const double ht = (area.height() - 6) * 0.62;
    paintTime(&p, QRectF(area.x(), area.y(), area.width(), ht));
    paintSpectrum(&p, QRectF(area.x(), area.y() + ht + 6, area.width(), area.height() - ht - 6));
}

void SignalPreview::paintTime(QPainter* p, const QRectF& r) const
{
    const double T = task.time;
    caption(p, r, quz::tr("a(t), пик %1", "a(t), peak %1").arg(preview.timePeak, 0, 'g', 3),
            quz::tr("%1 нс", "%1 ns").arg(T, 0, 'g', 4));
    // The top 14 px hold the caption strip, and the zero line runs through the middle of the rest.
    const double x = r.x(), w = r.width(), g = r.height() - 14, half = g / 2, top = r.y() + 14, mid = top + half;
    p->setBrush(Qt::NoBrush);
    p->setPen(pen(kGrid, 1, Qt::DashLine));
    p->drawLine(QPointF(x, mid), QPointF(x + w, mid));
    const quz::WaveSpan win = quz::portWindow(port, T);
    // Amber dotted lines mark where the excitation window starts or ends inside the run, and the
    // tail after the end is faintly shaded.
    if (win.begin > 0 || win.end < T) {
        p->setPen(pen(kAmber, 1, Qt::DotLine));
        if (win.begin > 0) {
            const double x0 = x + win.begin * w / T;
            p->drawLine(QPointF(x0, top), QPointF(x0, top + g));
        }
        if (win.end < T) {
            const double x1 = x + win.end * w / T;
            p->drawLine(QPointF(x1, top), QPointF(x1, top + g));
            QColor fill = kAmber;
            fill.setAlpha(18);
            p->fillRect(QRectF(x1, top, x + w - x1, g), fill);
        }
    }
    const QList<double>& s = preview.samples;
    const int n = int(s.size());
    if (n < 2)
        return;
    const double peak = preview.timePeak;
    auto height = [&](double v) { return mid - v / peak * (half - 1); };
    p->setPen(pen(kTrace, 1.2, Qt::SolidLine));
    const int c = std::max(1, int(w));
    // With more than two samples per pixel column, each column draws one vertical min–max segment
    // over its sample range, so no spikes are lost. For example, n = 4096 and w = 300 give column
    // 0 samples 0..12. The 64-bit product avoids overflow, and b ≥ a+1 keeps every range
    // non-empty.
    if (2 * c < n) {
        for (int i = 0; i < c; ++i) {
            const int a = int(qint64(i) * n / c);
            const int b = std::min(n, std::max(a + 1, int(qint64(i + 1) * n / c)));
            const auto [lo, hi] = std::minmax_element(s.begin() + a, s.begin() + b);
            p->drawLine(QPointF(x + i + 0.5, height(*hi)), QPointF(x + i + 0.5, height(*lo)));
        }
    } else {
        QPolygonF line;
        for (int i = 0; i < n; ++i)
            line << QPointF(x + i * w / (n - 1), height(s[i]));
        p->drawPolyline(line);
    }
}

void SignalPreview::paintSpectrum(QPainter* p, const QRectF& r) const
{
    const double fmax = preview.fmax;
    caption(p, r, quz::tr("спектр", "spectrum"), quz::tr("%1 ГГц", "%1 GHz").arg(fmax, 0, 'g', 3));
    const double x = r.x(), w = r.width(), top = r.y() + 14, bottom = r.y() + r.height(), g = r.height() - 14;
    auto X = [&](double f) { return x + f * w / fmax; };
    // For an H10 port of width a, shades the band from the cutoff fc = 299.792458/(2·a·√ε) up to
    // 2·fc, with each edge clamped to fmax. With a = 20 and ε = 1, fc ≈ 7.49. A non-positive ε is
    // replaced by a root of 0.001.
    const double a = port.to - port.from;
    if (a > 0 && port.mode == quz::H10) {
        const double root = port.eps > 0 ? std::sqrt(port.eps) : 0.001;
        const double fc = 299.792458 / (2 * a * root);
        QColor band(0x5c, 0xe0, 0x8a, 22);
        const double xa = X(std::min(fc, fmax)), xb = X(std::min(2 * fc, fmax));
        p->fillRect(QRectF(xa, top, xb - xa, g), band);
        p->setPen(pen(kMute, 1, Qt::DotLine));
        if (fc < fmax)
            p->drawLine(QPointF(X(fc), top), QPointF(X(fc), bottom));
        if (2 * fc < fmax)
            p->drawLine(QPointF(X(2 * fc), top), QPointF(X(2 * fc), bottom));
    }
    const double f0 = task.freqs.value(0);
    if (f0 > 0 && f0 < fmax) {
        p->setPen(pen(kTrace, 1, Qt::DashLine));
        p->drawLine(QPointF(X(f0), top), QPointF(X(f0), bottom));
    }
    // The 256 equals the bin count used by samplePort; a default preview has no bins, so nothing
    // more is drawn.
    if (preview.bins.size() != 256)
        return;
    QPolygonF area;
    area << QPointF(x, bottom);
    // Each bin is plotted at its centre, scaled to the spectrum peak with 2 px of headroom, and
    // closed along the bottom edge to form a filled area.
    for (int j = 0; j < 256; ++j)
        area << QPointF(x + (j + 0.5) * w / 256, bottom - preview.bins[j] / preview.spectrumPeak * (g - 2));
    area << QPointF(x + w, bottom);
    QColor fill = kTrace;
    fill.setAlpha(60);
    p->setPen(pen(kTrace, 1, Qt::SolidLine));
    p->setBrush(fill);
    p->drawPolygon(area);
}

// ---- SignalGallery ----

SignalGallery::SignalGallery(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    grid = new QListWidget(this);
    grid->setObjectName(QStringLiteral("waveforms"));
    grid->setViewMode(QListView::IconMode);
    grid->setFlow(QListView::LeftToRight);
    grid->setWrapping(true);
    grid->setResizeMode(QListView::Adjust);
    grid->setMovement(QListView::Static);
    grid->setIconSize(QSize(104, 46));
    grid->setGridSize(QSize(120, 80));
    grid->setSpacing(2);
    grid->setUniformItemSizes(true);
    grid->setWordWrap(true);
    grid->setMinimumHeight(252);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Adds one entry for each waveform id from 0 to 11 and stores the id under Qt::UserRole.
    // current and setCurrent map through that stored id, not the row.
    for (int w = 0; w <= 11; ++w) {
        const auto form = quz::Waveform(w);
        auto* item = new QListWidgetItem(QIcon(quz::waveformIcon(quz::demoWaveshape(form), QSize(104, 46), false)),
                                         quz::waveformName(form));
        item->setData(Qt::UserRole, w);
        item->setToolTip(quz::waveformHint(form));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        grid->addItem(item);
    }
    layout->addWidget(grid);
    hint = new QLabel(this);
    hint->setObjectName(QStringLiteral("waveformHint"));
    hint->setWordWrap(true);
    hint->setProperty("mute", true);
    hint->setMinimumHeight(34);
    layout->addWidget(hint);
    connect(grid, &QListWidget::currentRowChanged, this, [this] {
        syncHint();
        emit currentChanged();
    });
    // The blocker stops the initial selection from emitting currentChanged during construction, so
    // the hint is synced by hand.
    const QSignalBlocker block(grid);
    grid->setCurrentRow(0);
    syncHint();
}

quz::Waveform SignalGallery::current() const
{
    const QListWidgetItem* item = grid->currentItem();
    // Falls back to ToneComb when nothing is selected.
    return item ? quz::Waveform(item->data(Qt::UserRole).toInt()) : quz::ToneComb;
}

void SignalGallery::setCurrent(quz::Waveform waveform)
{
    // Uses a linear search on the stored id. An unknown id leaves the selection unchanged, and a
    // real row change emits currentChanged through the connection above.
    for (int i = 0; i < grid->count(); ++i)
        if (grid->item(i)->data(Qt::UserRole).toInt() == int(waveform)) {
            grid->setCurrentRow(i);
            return;
        }
}

void SignalGallery::syncHint() { hint->setText(quz::waveformHint(current())); }

QString SignalGallery::hintText() const { return hint->text(); }
