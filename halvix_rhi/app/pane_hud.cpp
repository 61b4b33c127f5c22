/*
 * Builds a pane's heads-up overlay: an info box, the field and ε scale bars, a centred message
 * card and the projected scene labels. Each is painted with QPainter into its own transparent
 * image and stored in a Sprite. The work happens in two stages. hudInfo, hudCard and
 * paneStatusTexts decide from the pane model what to say, and the paint functions turn that into
 * images sized in device pixels. Texts are composed in Russian and passed line by line through the
 * qori18n dictionary just before painting. paintHud must paint the field bar before the ε bar,
 * because the ε bar is placed using the width the field bar returns.
 */
#include "pane_hud.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "qori18n.h"
#include "halvix_theme.h"

namespace halvix {

namespace {

// Both arrays are indexed by effectiveEpsType, which is always 0..3.
const char* const kNames[4] = {"ε", "N", "Y", "B"};
const char* const kEpsUnits[4] = {"ε", "N, м⁻³", "Y", "B, Тл"};

// The same colours as the theme's style sheet, so the overlay matches the widgets around it.
const QColor kBorder(0x24, 0x30, 0x49);
const QColor kText(0xe7, 0xee, 0xf7);
const QColor kSecondary(0x9f, 0xb0, 0xc8);
const QColor kDim(0x6c, 0x7d, 0x97);
const QColor kAccent(0x34, 0xe3, 0xc4);
const QColor kWarning(0xe3, 0xb3, 0x41);

QColor panelFill(double alpha) {
  QColor c(0x13, 0x1a, 0x28);
  c.setAlphaF(float(alpha));
  return c;
}

// Guards the unit factors: a zero or negative factor is treated as 1, so values are shown unscaled
// rather than divided by it.
double positive(double v) { return v > 0 ? v : 1; }

// Six significant digits: 0.000123456789 shows as 0.000123457, and very large or small values
// switch to exponent form.
QString num(double v) { return QString::number(v, 'g', 6); }

// The half-pixel inset and the width minus 1 put the 1 px border on whole device rows instead of
// smearing it across two.
void paintPanel(QPainter& p, double w, double h, double radius, const QColor& fill) {
  p.setPen(QPen(kBorder, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius, radius);
}

// version is incremented on every assignment, so two paints of the same sprite never carry the
// same number.
void assign(Sprite* s, const QImage& image, double x, double y, double w, double h) {
  s->image = image;
  s->x = x;
  s->y = y;
  s->w = w;
  s->h = h;
  s->visible = true;
  ++s->version;
}

// The header the texts describe: the shown frame's, else the first frame's; false without frames.
bool headerOf(const PaneModel& m, FieldHeader* h) {
  if (m.currentFrame) {
    *h = *m.currentFrame;
    return true;
  }
  if (!m.doc || m.doc->frameCount() == 0) return false;
  *h = m.doc->frameHeader(0);
  return true;
}

}  // namespace

// shown is the number of indexed frames, which is also the number of the last frame shown, since
// frames are counted from 1.
QString seriesEndText(const FieldDocument& doc) {
  using Stop = FieldSeries::Stop;
  const Stop& stop = doc.series.stop;
  const int shown = doc.frameCount();
  switch (stop.kind) {
    case Stop::None:
      break;
    case Stop::FrameCap:
      return QStringLiteral("серия: показаны первые %1 тактов, дальше файл не индексируется").arg(shown);
    case Stop::HeaderKinds:
      return QStringLiteral("серия: показаны первые %1 тактов: в файле больше %2 видов заголовка кадра (шаг и начало "
                            "сетки, единицы, точность), дальше такты не индексируются")
          .arg(shown)
          .arg(FieldSeries::kMaxLayouts);
    // Both stop kinds take the same four values in the same order. The NoFrame text just mentions
    // %3 before %2.
    case Stop::CutShort:
    case Stop::NoFrame:
      return (stop.kind == Stop::CutShort
                  ? QStringLiteral("серия: кончается после такта %1: следующий кадр (байт %2) заявляет %3 байт "
                                   "значений, а в файле за его заголовком лишь %4")
                  : QStringLiteral("серия: кончается после такта %1: его заголовок заявляет %3 байт значений, а там, "
                                   "где они кончаются (байт %2), кадр не начинается; остальные %4 байт файла не "
                                   "показаны"))
          .arg(shown)
          .arg(stop.offset)
          .arg(stop.stated)
          .arg(stop.held);
    case Stop::BadHeader:
      // The reader's own error text is translated here, because hudText later translates only
      // whole lines and this text sits inside one.
      return QStringLiteral("серия: кончается после такта %1: заголовок следующего кадра (байт %2) не читается: %3")
          .arg(shown)
          .arg(stop.offset)
          .arg(qori18n::translate(stop.text));
  }
  // Stop::None gives an empty string.
  return QString();
}

// The texts are built in Russian; what the dictionary knows is shown in the interface language,
// line by line, since the dictionary holds single lines.
QString hudText(const QString& text) {
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines) line = qori18n::translate(line);
  return lines.join(QLatin1Char('\n'));
}

// The ε type matters only when the loaded topology has plasma grids; otherwise plain ε (0) is
// shown. A stored value outside 0..3 is clamped so that it always indexes kNames and kEpsUnits.
int effectiveEpsType(const PaneModel& m) {
  if (!m.doc || !m.doc->topologyLoaded || !m.doc->topology.plasmaGrids) return 0;
  return std::clamp(m.settings.epsType, 0, 3);
}

HudInfo hudInfo(const PaneModel& m) {
  HudInfo info;
  // With no document, no frames or no readable current frame, the info stays empty, and its empty
  // title makes paintInfoBox hide the box.
  if (!m.doc || m.doc->frameCount() == 0 || !m.currentFrame) return info;
  const FieldDocument& doc = *m.doc;
  const FieldFrame& f = *m.currentFrame;
  // Time and length are divided by the frame's unit factors, so they show in the frame's own
  // units.
  const double lf = positive(f.longFactor), tf = positive(f.timeFactor);
  info.title = doc.fileName();
  if (m.scene.eps.visible) info.title += QStringLiteral("  ·  ") + QString::fromUtf8(kNames[effectiveEpsType(m)]);
  info.lines << QStringLiteral("nT = %1    t = %2 %3").arg(f.nT).arg(num(f.time / tf), f.timeUnit);
  QString grid = QStringLiteral("%1×%2  ·  Δ = %3 %4").arg(f.nX).arg(f.nY).arg(num(f.Delta / lf), f.longUnit);
  // The window note appears only when the scene covers a different node count than the frame, for
  // example a 400×300 frame seen through a 100×80 window.
  if (m.scene.nx != f.nX || m.scene.ny != f.nY)
    grid += QStringLiteral("  ·  окно %1×%2").arg(m.scene.nx).arg(m.scene.ny);
  info.lines << grid;
  if (doc.frameCount() > 1)
    info.lines << QStringLiteral("такт %1 из %2").arg(m.frameIndex + 1).arg(doc.frameCount());
  // At most one series line appears: indexing in progress wins over a stop reason, which wins over
  // a cancelled index.
  if (doc.seriesIndexing())
    info.lines << QStringLiteral("серия: индексируется, прочитано %1 из %2 МБ")
                      .arg(doc.indexedBytes / 1048576)
                      .arg(doc.indexTotal / 1048576);
  else if (doc.series.stop.kind != FieldSeries::Stop::None)
    info.lines << seriesEndText(doc);
  else if (doc.indexCancelled)
    info.lines << QStringLiteral("серия: индексирование прервано, показаны найденные такты");
  // Topology lines are exclusive too: a load error hides a mismatch, which hides the ε layer's own
  // message.
  if (!doc.topologyLoaded) {
    info.lines << QStringLiteral("топология: ") + doc.topologyError;
  } else if (!doc.topologyMismatch().isEmpty()) {
    info.lines << QStringLiteral("топология: ") + doc.topologyMismatch();
  } else if (!m.epsMessage.isEmpty()) {
    info.lines << QStringLiteral("слой ε: ") + m.epsMessage;
  }
  if (f.bad > 0) info.lines << QStringLiteral("значения: %1 узл. nan/inf — в шкалу не входят").arg(f.bad);
  // A step of 2 or more on either axis means that only every step-th node is drawn, and the note
  // names each subsampled axis.
  if (m.stepX >= 2 || m.stepY >= 2) {
    QStringList parts;
    if (m.stepX >= 2) parts << QStringLiteral("каждый %1-й узел по X").arg(m.stepX);
    if (m.stepY >= 2) parts << QStringLiteral("каждый %1-й узел по Y").arg(m.stepY);
    info.lines << QStringLiteral("значения: показан ") + parts.join(QStringLiteral(", ")) +
                      QStringLiteral(" (окно велико, уменьшите его для всех узлов)");
  }
  if (!doc.error.isEmpty())
    info.lines << QStringLiteral("ошибка чтения: ") + doc.error + QStringLiteral(" — показан последний прочитанный кадр");
  return info;
}

// The colour is chosen by the line's leading Russian word, matched before translation, so these
// prefixes must stay in step with the texts hudInfo writes. Index 0 is the nT and time line.
QColor hudLineColor(int index, const QString& line) {
  if (index == 0) return kSecondary;
  if (line.startsWith(QStringLiteral("такт"))) return kAccent;
  for (const char* warn : {"топология", "слой", "значения", "ошибка", "серия"})
    if (line.startsWith(QString::fromUtf8(warn))) return kWarning;
  return kDim;
}

namespace {
QString waitingForFirstFrame() { return QStringLiteral("Ждём первый кадр от ядра"); }

// What a document without frames shows of its file. Its presence is looked at now; a series read
// well without frames holds none yet.
FieldDocument::FileState frameLessState(const FieldDocument& doc) {
  using State = FieldDocument::FileState;
  const State state = doc.fileState;
  // A path missing on disk right now counts as Missing, whatever state was recorded, unless it was
  // recorded as not a regular file.
  if (!QFileInfo::exists(doc.path) && state != State::NotRegular) return State::Missing;
  // A file recorded as Missing but present now counts as Damaged, and a file read without error
  // but holding no frames counts as Empty.
  if (state == State::Missing) return State::Damaged;
  if (state == State::Read) return State::Empty;
  return state;
}
}  // namespace

// Picks at most one card, by precedence: no frames, then an unreadable current frame, then a
// window error, then all layers off. Otherwise the title stays empty and paintCard hides the card.
HudCard hudCard(const PaneModel& m) {
  HudCard card;
  if (!m.doc) return card;
  const FieldDocument& doc = *m.doc;
  if (doc.frameCount() == 0) {
    const QFileInfo fi(doc.path);
    const QString text =
        QStringLiteral("%1\nв папке %2").arg(fi.fileName(), QDir::toNativeSeparators(fi.absolutePath()));
    using State = FieldDocument::FileState;
    // Only a file a kernel may still write is watched; a file of another kind never becomes a frame.
    bool watched = true;
    switch (frameLessState(doc)) {
      case State::Missing:
      case State::Read:
        card.title = QStringLiteral("Файл поля ещё не создан");
        card.body = text;
        break;
      case State::Empty:
        card.title = waitingForFirstFrame();
        card.body = QStringLiteral("Файл поля пока пуст.\n") + text;
        break;
      case State::NotRegular:
        watched = false;
        card.title = QStringLiteral("Это не файл кадра поля");
        card.body = QStringLiteral("Это устройство, канал или папка, а не файл.\n") + text;
        break;
      case State::NotFrameFile:
        watched = false;
        card.title = QStringLiteral("Это не файл кадра поля");
        // A .tt suffix, in any letter case, marks a topology file opened without a matching field
        // file beside it.
        card.body = (fi.suffix().compare(QLatin1String("tt"), Qt::CaseInsensitive) == 0
                         ? QStringLiteral("Это файл топологии; файла поля с тем же именем рядом нет.\n")
                         : QStringLiteral("Он не начинается со строки файлов кадров «#QOR_GraphicsOutputFieldFile».\n")) +
                    text;
        break;
      case State::Damaged:
        card.title = QStringLiteral("Ошибка чтения файла поля");
        // A damaged file shows the reader's error when there is one, followed by the file and
        // folder text.
        card.body = doc.error.isEmpty() ? text : QStringLiteral("Error : ") + doc.error + QLatin1Char('\n') + text;
        break;
    }
    // The watching note appears only when sync is on and the file could still become a frame file.
    if (doc.syncEnabled && watched)
      card.body += QStringLiteral("\n\nHalvix следит за файлом и покажет поле, как только ядро его запишет.");
  } else if (!m.currentFrame) {
    card.title = QStringLiteral("Ошибка чтения такта %1").arg(m.frameIndex + 1);
    card.body = QStringLiteral("Error : ") + doc.error;
  } else if (!m.windowError.isEmpty()) {
    card.title = QStringLiteral("Ошибка: ") + qori18n::translate(m.windowError);
    card.body = QStringLiteral("Уменьшите масштаб (View → Zoom −) или нажмите «Вид по умолчанию» (Ctrl+D).");
  } else if (!m.settings.fieldLayer.surface && !m.settings.fieldLayer.lines && !m.scene.eps.visible &&
             (!doc.topologyLoaded || (!m.settings.topoLines && !m.settings.topoSurface))) {
    card.title = QStringLiteral("Все слои выключены");
    card.body = QStringLiteral("Включите слой поля: View → Field → Surface (S) или Line (L).");
  }
  // The title is drawn in the warning colour whenever there is a read error, a window error or no
  // current frame. This includes every no-frames card.
  card.warning = !(doc.error.isEmpty() && m.windowError.isEmpty() && m.currentFrame);
  return card;
}

// Coordinates are window offsets shifted by the header's Xmin or Ymin and divided by the length
// factor. For example, probeX 2.5 with Xmin 1 and longFactor 0.5 shows X = 7.
void paneStatusTexts(const PaneModel& m, QString* status, QString* time) {
  FieldHeader header;
  // Falls back to frame 0's header, so a pane whose current frame failed to read still shows
  // extents and time.
  const FieldHeader* h = headerOf(m, &header) ? &header : nullptr;
  const QString error = m.doc ? m.doc->error : QString();
  if (!h) {
    // An empty file is a kernel about to write its first frame, not a reading error.
    if (m.doc && frameLessState(*m.doc) == FieldDocument::FileState::Empty)
      *status = waitingForFirstFrame();
    else
      *status = error.isEmpty() ? QStringLiteral("Нет данных") : QStringLiteral("Error : ") + error;
    time->clear();
    return;
  }
  const double lf = positive(h->longFactor), tf = positive(h->timeFactor);
  const QString& unit = h->longUnit;
  // Precedence: a read error first, then a valid probe reading, then the window's extent.
  if (!error.isEmpty()) {
    *status = QStringLiteral("Error : ") + error + QStringLiteral(" (показан последний прочитанный кадр)");
  } else if (m.settings.probe && m.probeValid) {
    *status = QStringLiteral("X = %1 %2; Y = %3 %2; Field = %4;")
                  .arg(num((m.settings.probeX + h->Xmin) / lf), unit, num((m.settings.probeY + h->Ymin) / lf),
                       num(m.probeValue));
  } else {
    *status = QStringLiteral("Xmin = %1 %2; Xmax = %3 %2; Ymin = %4 %2; Ymax = %5 %2; Delta = %6 %2;")
                  .arg(num((m.xFrom + h->Xmin) / lf), unit, num((m.xTo + h->Xmin) / lf), num((m.yFrom + h->Ymin) / lf),
                       num((m.yTo + h->Ymin) / lf), num(h->Delta / lf));
  }
  *time = QStringLiteral("nT = %1 ; t = %2 %3;").arg(h->nT).arg(num(h->time / tf), h->timeUnit);
}

// Twenty levels at i/19. In modulus mode the values run 0..zMax, otherwise zMin..zMax. With zMin
// −2 and zMax 2, level 0 is −2, level 19 is 2 and level 9 is about −0.105.
std::vector<LevelInfo> paneFieldLevels(const PaneModel& m) {
  std::vector<LevelInfo> levels;
  for (int i = 0; i < 20; ++i) {
    const double f = i / 19.0;
    LevelInfo level;
    level.color = scaleColor(ScaleKind(m.fieldScaleKind), f, m.settings.fieldLayer.colors);
    level.value = m.settings.modulus ? f * m.zMax : m.zMin + (m.zMax - m.zMin) * f;
    levels.push_back(level);
  }
  return levels;
}

// 55 % of the view height, kept within 120..360 px: a 400 px view gives 220, and a 1000 px view
// stops at 360.
double scaleBarHeight(double viewHeight) { return std::clamp(0.55 * viewHeight, 120.0, 360.0); }

// The size is in device pixels, rounded up and at least 1×1. The pixel ratio is set so painting
// uses logical units, and the image starts fully transparent so only what is painted covers the
// scene.
QImage spriteImage(double w, double h, qreal dpr) {
  QImage image(std::max(1, int(std::ceil(w * dpr))), std::max(1, int(std::ceil(h * dpr))),
               QImage::Format_RGBA8888_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  return image;
}

// The sprite is hidden first, so an early return leaves no stale box. The width is the widest of
// the title and the translated lines, plus 14 px of padding on each side.
void paintInfoBox(Sprite* sprite, const HudInfo& info, qreal dpr) {
  sprite->visible = false;
  if (info.title.isEmpty()) return;
  const QFont titleFont = theme::uiFont(14, 600), lineFont = theme::monoFont(12, 400);
  const QFontMetricsF tm(titleFont), lm(lineFont);
  double tw = tm.horizontalAdvance(info.title);
  QStringList lines;
  for (const QString& line : info.lines) {
    lines << hudText(line);
    tw = std::max(tw, lm.horizontalAdvance(lines.last()));
  }
  // Each line takes its font height plus 2 px, below the title height, with 10 px of padding at
  // top and bottom.
  const double w = tw + 28, h = (lm.height() + 2) * info.lines.size() + tm.height() + 20;
  QImage image = spriteImage(w, h, dpr);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  paintPanel(p, w, h, 10, panelFill(0.82));
  p.setFont(titleFont);
  p.setPen(kText);
  p.drawText(QPointF(14, 10 + tm.ascent()), info.title);
  p.setFont(lineFont);
  double y0 = 10 + tm.ascent() + tm.descent() + 4;
  for (int i = 0; i < info.lines.size(); ++i) {
    // The colour is picked from the untranslated line so the Russian prefixes still match; the
    // translated text is what gets drawn.
    p.setPen(hudLineColor(i, info.lines[i]));
    p.drawText(QPointF(14, y0 + lm.ascent()), lines[i]);
    y0 += lm.height() + 2;
  }
  p.end();
  assign(sprite, image, 12, 10, w, h);
}

// Returns the painted width, or 0 when hidden, which paintHud uses to place the ε bar to the left
// of this one.
double paintScaleBar(Sprite* sprite, bool shown, ScaleKind kind, const ColorTable& colors, int bands, bool modulus,
                     double lo, double hi, const QString& title, double rightEdge, double viewHeight, qreal dpr) {
  sprite->visible = false;
  if (!shown) return 0;
  // A modulus bar starts at 0, so its middle number is hi / 2.
  if (modulus) lo = 0;
  const QString numbers[3] = {num(hi), num((hi + lo) / 2), num(lo)};
  const QFont titleFont = theme::uiFont(12, 600), numberFont = theme::monoFont(11, 400);
  const QFontMetricsF tm(titleFont), nm(numberFont);
  double tw = tm.horizontalAdvance(title);
  for (const QString& n : numbers) tw = std::max(tw, nm.horizontalAdvance(n));
  const double b = scaleBarHeight(viewHeight);
  const double w = tw + 50, h = tm.height() + b + 30;
  QImage image = spriteImage(w, h, dpr);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  paintPanel(p, w, h, 10, panelFill(0.82));
  p.setFont(titleFont);
  p.setPen(kSecondary);
  p.drawText(QRectF(8, 6, w - 16, tm.height()), Qt::AlignRight | Qt::AlignVCenter, title);
  const double y0 = tm.height() + 16, x0 = w - 24;
  // Paints one strip per device pixel of bar height, from the top value down to the bottom.
  const int n = std::max(1, int(std::ceil(dpr * b)));
  p.setPen(Qt::NoPen);
  for (int i = 0; i < n; ++i) {
    const double u = 1 - (i + 0.5) / n;
    // With two or more bands, the value is quantised down to band steps: for 5 bands, u = 0.6
    // gives floor(2.4) = 2 and so the value 0.5. Fewer bands give a smooth ramp.
    const double v = bands >= 2 ? std::min(double(bands - 1), std::floor(u * (bands - 1))) / (bands - 1) : u;
    p.setBrush(scaleColor(kind, v, colors));
    // The extra 0.01 px overlaps neighbouring strips, so antialiasing leaves no hairline gaps
    // between them.
    p.drawRect(QRectF(x0, y0 + i / dpr, 14, 1 / dpr + 0.01));
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kBorder, 1));
  p.drawRoundedRect(QRectF(x0 - 0.5, y0 - 0.5, 15, b + 1), 3, 3);
  p.setFont(numberFont);
  // The three numbers are centred on the top, middle and bottom of the bar, in the order hi, mid,
  // lo.
  const double centres[3] = {y0, y0 + b / 2, y0 + b};
  const QColor numberColors[3] = {kSecondary, kDim, kSecondary};
  for (int k = 0; k < 3; ++k) {
    p.setPen(numberColors[k]);
    p.drawText(QRectF(x0 - 8 - tw, centres[k] - nm.height() / 2, tw, nm.height()), Qt::AlignRight | Qt::AlignVCenter,
               numbers[k]);
  }
  p.end();
  // Right-aligned at rightEdge and centred vertically in the view.
  assign(sprite, image, rightEdge - w, (viewHeight - h) / 2, w, h);
  return w;
}

// The sprite is hidden first; a card with an empty title, or a view with no area, paints nothing.
void paintCard(Sprite* sprite, const HudCard& card, double viewWidth, double viewHeight, qreal dpr) {
  sprite->visible = false;
  if (card.title.isEmpty() || viewWidth <= 0 || viewHeight <= 0) return;
  const QFont titleFont = theme::uiFont(18, 700), bodyFont = theme::uiFont(13, 400);
  const QFontMetricsF tm(titleFont), bm(bodyFont);
  const QString title = hudText(card.title), body = hudText(card.body);
  // The card is at most 640 px wide and keeps a 20 px margin on each side of the view: a 500 px
  // view gives a 460 px card with 420 px of text width.
  const double cw = std::min(640.0, viewWidth - 40), tw = cw - 40;
  const double bh =
      bm.boundingRect(QRectF(0, 0, tw, 1000), Qt::TextWordWrap | Qt::AlignHCenter, body).height();
  const double ch = tm.height() + bh + 44;
  QImage image = spriteImage(cw, ch, dpr);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  paintPanel(p, cw, ch, 14, panelFill(0.92));
  p.setFont(titleFont);
  p.setPen(card.warning ? kWarning : kText);
  p.drawText(QRectF(20, 16, tw, tm.height()), Qt::AlignHCenter, title);
  p.setFont(bodyFont);
  p.setPen(kSecondary);
  p.drawText(QRectF(20, tm.height() + 22, tw, bh + 4), Qt::TextWordWrap | Qt::AlignHCenter, body);
  p.end();
  assign(sprite, image, (viewWidth - cw) / 2, (viewHeight - ch) / 2, cw, ch);
}

// Draws all labels into one full-view image. A label whose anchor project() cannot map to view
// coordinates is skipped.
void paintLabels(Sprite* sprite, const std::vector<SceneLabel>& labels, const QFont& font,
                 const std::function<bool(const QVector3D&, QPointF*)>& project, double viewWidth, double viewHeight,
                 qreal dpr) {
  if (labels.empty() || viewWidth <= 0 || viewHeight <= 0) {
    sprite->visible = false;
    return;
  }
  QImage image = spriteImage(viewWidth, viewHeight, dpr);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QFontMetricsF fm(font);
  QColor outline(0x0a, 0x0e, 0x16);
  outline.setAlpha(210);
  const QPen stroke(outline, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  for (const SceneLabel& label : labels) {
    QPointF at;
    if (!project(label.anchor, &at)) continue;
    const double a = fm.horizontalAdvance(label.text);
    // Alignment 1 centres the text on the anchor, alignment 2 puts it to the left with a 6 px gap,
    // and any other value starts it 4 px to the right.
    const double x = label.alignment == 1 ? at.x() - a / 2 : label.alignment == 2 ? at.x() - a - 6 : at.x() + 4;
    QPainterPath path;
    // The baseline sits half the ascent below the anchor, so the text is roughly centred
    // vertically on it.
    path.addText(QPointF(x, at.y() + fm.ascent() / 2 - 1), font, label.text);
    // The stroke goes first and the fill over it, so the dark 3 px outline shows only around the
    // glyphs and keeps labels readable over any surface colour.
    p.strokePath(path, stroke);
    p.fillPath(path, label.color);
  }
  p.end();
  assign(sprite, image, 0, 0, viewWidth, viewHeight);
}

// With infoOnly set, only the info box is refreshed; the bars and the card keep their previous
// images and visibility.
void paintHud(PaneSprites* sprites, const PaneModel& m, bool infoOnly, double viewWidth, double viewHeight,
              qreal dpr) {
  paintInfoBox(&(*sprites)[InfoSprite], hudInfo(m), dpr);
  if (infoOnly) return;
  const bool modulus = m.settings.modulus;
  // The field bar hides with the field layer or when there is no current frame. It sits 12 px in
  // from the right edge of the view.
  const double fieldWidth =
      paintScaleBar(&(*sprites)[FieldScaleSprite], m.scene.field.visible && m.currentFrame, ScaleKind(m.fieldScaleKind),
                    m.settings.fieldLayer.colors, int(m.scene.field.bands), modulus, m.zMin, m.zMax,
                    modulus ? QStringLiteral("|E|") : QStringLiteral("E"), viewWidth - 12, viewHeight, dpr);
  // The ε bar sits 8 px to the left of the field bar when that bar is shown, and takes its place
  // otherwise.
  paintScaleBar(&(*sprites)[EpsScaleSprite], m.scene.eps.visible, ScaleKind(m.epsScaleKind),
                m.settings.epsLayer.colors, int(m.scene.eps.bands), false, m.epsMin, m.epsMax,
                hudText(QString::fromUtf8(kEpsUnits[effectiveEpsType(m)])),
                fieldWidth > 0 ? viewWidth - 12 - (fieldWidth + 8) : viewWidth - 12, viewHeight, dpr);
  paintCard(&(*sprites)[CardSprite], hudCard(m), viewWidth, viewHeight, dpr);
}

}  // namespace halvix
