/*
 * Builds the program's About window. It is a dark panel holding the logo, name, description and
 * version chips, an author block with round profile buttons, and pill links to the website and the
 * user manual. resolveInfo turns the caller's title, version and description text into an
 * AboutInfo, using the fixed program table when theme::program() matches a row. AboutPanel lays
 * this out and paints its background glow, while the HoverButton subclasses animate their own
 * hover colours. show puts the panel in a new modal dialog, decorate replaces the contents of an
 * existing widget named IDD_ABOUTBOX, and aboutText builds an HTML form of the same facts.
 */
#include "about.h"

#include "qori18n.h"
#include "theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <functional>
#include <limits>

namespace qorabout {
namespace {

// One row per program. id is matched against theme::program() in lower case, name becomes the
// title, and ru and en are the two texts passed to qori18n::tr.
struct ProgramRow {
  const char* id;
  const char* name;
  const char* ru;
  const char* en;
};

const ProgramRow kPrograms[] = {
    {"lamvex_h", "Lamvex_H",
     "Счётное ядро для электродинамического анализа H‑плоскостных планарных волноводных СВЧ устройств "
     "на основе метода Kv сеток.",
     "Computational kernel for electrodynamic analysis of H‑plane planar waveguide microwave devices by the "
     "Kv-grid method."},
    {"lamvex_x", "Lamvex_X",
     "Счётное ядро, реализующее 4‑параметрический алгоритм анализа рассеяния электромагнитных волн Е "
     "поляризации от неоднородной подмагниченной плазмы.",
     "Computational kernel implementing a four-parameter algorithm for scattering analysis of E‑polarized "
     "electromagnetic waves by inhomogeneous magnetized plasma."},
    {"qormarvo", "QORMARVO", "Программа просмотра файлов S‑матриц устройства.", "Viewer for device S‑matrix files."},
    {"qorzeb", "QORZEB",
     "Программа для просмотра сигналов, амплитуд и фаз падающих и отражённых волн на входах устройства.",
     "Viewer for signals, amplitudes and phases of incident and reflected waves at the device ports."},
    {"qor_wq", "QOR_WQ", "Программа просмотра диаграмм направленности.", "Viewer for directional patterns."},
    {"quzdesigner", "QUZ Designer",
     "Редактор файлов задания .quz для счётных ядер Lamvex_H и Lamvex_X: геометрия рисуется мышью, "
     "синтаксис задания пишет программа.",
     "Editor of .quz task files for the Lamvex_H and Lamvex_X kernels: the geometry is drawn with the mouse, "
     "the task syntax is written by the program."},
    {"halvix", "Halvix",
     "Программа для просмотра геометрии устройства и распределения интенсивности поля; позволяет "
     "синхронизировать расчёт и просмотр полей.",
     "Viewer for device geometry and field intensity distribution; can synchronize field display with the "
     "calculation."},
};

// icon is a file name stem under the link icon resource folder, label is the visible name, and
// target is opened on click.
struct ProfileLink {
  const char* icon;
  const char* label;
  const char* target;
};

const ProfileLink kProfiles[] = {
    {"github", "GitHub", "https://example.org/qor-suite/profiles/github"},
    {"linkedin", "LinkedIn", "https://example.org/qor-suite/profiles/linkedin"},
    {"researchgate", "ResearchGate", "https://example.org/qor-suite/profiles/researchgate"},
    {"elibrary", "eLibrary", "https://example.org/qor-suite/profiles/elibrary"},
};

const char kPackageVersion[] = "5.1";
const char kYear[] = "2026";
const char kAuthor[] = "QOR Suite team";
const char kSiteText[] = "qor-suite.example.org";
const char kSiteUrl[] = "https://qor-suite.example.org";
const char kOnlineDoc[] = "https://qor-suite.example.org/manual/";
const char kManualFile[] = "QOR_Suite_User_Manual.pdf";
const char kDesignerManualFile[] = "QUZ-Designer-rukovodstvo.pdf";

// These are the palette for the painted widgets. kPanelStyle repeats some of the same colours as
// hex literals, so changing a constant here does not reach the style sheet.
const QColor kBg(0x0a, 0x0e, 0x16), kBg2(0x0e, 0x13, 0x20), kSurface(0x13, 0x1a, 0x28),
    kSurface2(0x1a, 0x23, 0x35), kLine(0x24, 0x30, 0x49), kText(0xe7, 0xee, 0xf7), kTextDim(0x9f, 0xb0, 0xc8),
    kAccent(0x34, 0xe3, 0xc4), kAccent2(0xb0, 0x7c, 0xff);

// Takes the colour by value, so the caller's constant is left unchanged; a runs from 0 to 255.
QColor alpha(QColor c, int a) {
  c.setAlpha(a);
  return c;
}

// @UI@ and @MONO@ are placeholders that the AboutPanel constructor replaces with the theme's font
// families. Each label picks its rule through the role property set by makeLabel, and chip labels
// also through accent.
const char kPanelStyle[] = R"(
#qorAboutPanel QWidget { font-family: '@UI@'; font-size: 9.5pt; color: #e7eef7; background: transparent; }
#qorAboutPanel QLabel { padding: 0; }
#qorAboutPanel QLabel[role="name"] { font-size: 21pt; font-weight: 800; }
#qorAboutPanel QLabel[role="desc"] { color: #9fb0c8; font-size: 9.5pt; }
#qorAboutPanel QLabel[role="extra"] { color: #9fb0c8; font-family: '@MONO@'; font-size: 8.5pt; }
#qorAboutPanel QLabel[role="caption"] { color: #6c7d97; font-size: 7.5pt; font-weight: 700; }
#qorAboutPanel QLabel[role="author"] { font-size: 13pt; font-weight: 700; }
#qorAboutPanel QLabel[role="foot"] { color: #6c7d97; font-family: '@MONO@'; font-size: 8pt; }
#qorAboutPanel QLabel[role="chip"] { color: #9fb0c8; border: 1px solid #243049; border-radius: 10px;
  padding: 2px 9px; font-size: 8.5pt; background: #0e1320; }
#qorAboutPanel QLabel[role="chip"][accent="true"] { color: #34e3c4; border: 1px solid rgba(52,227,196,0.45);
  background: rgba(52,227,196,0.08); font-weight: 700; }
#qorAboutPanel QFrame[role="sep"] { background: #243049; border: none; min-height: 1px; max-height: 1px; }
#qorAboutPanel QPushButton { background: #34e3c4; color: #06231e; border: 1px solid #34e3c4; border-radius: 10px;
  padding: 8px 22px; min-width: 96px; font-weight: 700; }
#qorAboutPanel QPushButton:hover { background: #5cebd1; border: 1px solid #5cebd1; }
#qorAboutPanel QPushButton:pressed { background: #2bc9ad; }
)";

// weight is cast to QFont::Weight, so it uses the 100 to 900 scale, such as the 600 and 700 used
// by the buttons.
QFont uiFont(double pointSize, int weight) {
  QFont f(theme::uiFontFamily());
  f.setPointSizeF(pointSize);
  f.setWeight(QFont::Weight(weight));
  return f;
}

// std::round takes halves away from zero, so 18 at ratio 1.25 gives 22.5 and then 23. Values
// beyond the int range clamp to its ends instead of overflowing the cast.
int roundSide(double v) {
  const double r = std::round(v);  // half away from zero
  if (r >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(r);
}

// Renders the SVG at size logical pixels into a pixmap of size times ratio device pixels. SourceIn
// then repaints every covered pixel in colour while keeping the SVG's alpha, giving a one-colour
// silhouette. A missing or invalid file gives a null pixmap, which the paint code checks for.
QPixmap tintedSvg(const QString& path, double size, double ratio, const QColor& colour) {
  if (!QFile::exists(path)) return QPixmap();
  QSvgRenderer svg(path);
  if (!svg.isValid()) return QPixmap();
  const int side = roundSide(size * ratio);
  QPixmap pm(side, side);
  pm.setDevicePixelRatio(ratio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  svg.render(&p, QRectF(0, 0, size, size));
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(QRectF(0, 0, size, size), colour);
  return pm;
}

QLabel* makeLabel(const QString& text, const char* role, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setProperty("role", QString::fromLatin1(role));
  return l;
}

// Used to compare description lines loosely. Trimming, lower-casing and removing every trailing
// dot turn both "Viewer. " and "viewer" into "viewer".
QString normalized(const QString& text) {
  QString t = text.trimmed().toLower();
  while (t.endsWith(QLatin1Char('.'))) t.chop(1);
  return t;
}

QString qtVersion() { return QString::fromLatin1(qVersion()); }

// Only the two x86 names are shortened; any other architecture string is shown as Qt reports it.
QString cpuName() {
  const QString arch = QSysInfo::currentCpuArchitecture();
  if (arch == QLatin1String("x86_64")) return QStringLiteral("x64");
  if (arch == QLatin1String("i386")) return QStringLiteral("x86");
  return arch;
}

// Searches a fixed list of folders next to and above the executable, in order, and returns the
// first match or an empty string. The designer program accepts only its own exact file name. Other
// programs try the exact file first, then any PDF matching the wildcard, sorted by name in
// reverse. A name containing User_Manual counts as English, and the first file whose language
// suits qori18n::russian() wins.
QString findManual() {
  const QString a = QCoreApplication::applicationDirPath();
  const QStringList folders = {a,
                               a + QStringLiteral("/../share/qor-suite"),
                               a + QStringLiteral("/../share/doc/qor-suite"),
                               a + QStringLiteral("/../Resources"),
                               a + QStringLiteral("/../../Resources"),
                               a + QStringLiteral("/../doc"),
                               a + QStringLiteral("/..")};
  const bool designer = theme::program() == QLatin1String("quzdesigner");
  const QString file = QString::fromLatin1(designer ? kDesignerManualFile : kManualFile);
  for (const QString& folder : folders) {
    const QFileInfo exact(folder + QLatin1Char('/') + file);
    if (exact.exists() && exact.isFile()) return exact.absoluteFilePath();
    if (designer) continue;
    QDir dir(folder);
    const QFileInfoList list = dir.entryInfoList({QStringLiteral("QOR_Suite_*.pdf")}, QDir::Files,
                                                 QDir::Name | QDir::Reversed);
    if (list.isEmpty()) continue;
    const bool ru = qori18n::russian();
    for (const QFileInfo& fi : list) {
      const bool english = fi.fileName().contains(QStringLiteral("User_Manual"), Qt::CaseInsensitive);
      // english != ru is true for an English file when the interface is not Russian, and for a
      // non-English file when it is.
      if (english != ru) return fi.absoluteFilePath();
    }
    // A folder holding any matching PDF ends the search even if none suits the language, so later
    // folders are not tried.
    return list.first().absoluteFilePath();
  }
  return QString();
}

// Blends each channel linearly, alpha included. t is clamped to 0..1, and !(t > 0) also turns NaN
// into 0. For example, t = 0.5 between alpha 0 and 1 gives 0.5.
QColor mixColour(const QColor& a, const QColor& b, double t) {
  if (!(t > 0)) t = 0;
  if (t > 1) t = 1;
  const float ft = float(t);
  auto ch = [ft](float x, float y) { return x + (y - x) * ft; };
  QColor c;
  c.setRgbF(ch(a.redF(), b.redF()), ch(a.greenF(), b.greenF()), ch(a.blueF(), b.blueF()),
            ch(a.alphaF(), b.alphaF()));
  return c;
}

// A button whose look follows a hover progress animated between 0 and 1.
class HoverButton : public QAbstractButton {
 public:
  explicit HoverButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    anim_.setDuration(180);
    anim_.setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step stores its progress in hover_ and repaints; the subclasses read hover_
    // in paintEvent.
    QObject::connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      hover_ = v.toDouble();
      update();
    });
  }

 protected:
  // Only keyboard focus lights the button. Focus from a mouse click leaves the hover state to the
  // enter and leave events.
  void focusInEvent(QFocusEvent* e) override {
    QAbstractButton::focusInEvent(e);
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) animateTo(1);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QAbstractButton::focusOutEvent(e);
    // Losing focus while the pointer is still over the button keeps it lit.
    if (!underMouse()) animateTo(0);
  }
  void enterEvent(QEnterEvent* e) override {
    QAbstractButton::enterEvent(e);
    animateTo(1);
  }
  void leaveEvent(QEvent* e) override {
    QAbstractButton::leaveEvent(e);
    animateTo(0);
  }
  // The animation restarts from the current hover_, so reversing midway continues from where it
  // was instead of jumping to 0 or 1.
  void animateTo(double end) {
    anim_.stop();
    anim_.setStartValue(hover_);
    anim_.setEndValue(end);
    anim_.start();
  }
  // target is captured by value in the lambda, so the string lives as long as the connection does.
  void openTarget(const QString& target) {
    QObject::connect(this, &QAbstractButton::clicked, this,
                     [target] { QDesktopServices::openUrl(QUrl(target)); });
  }

  double hover_ = 0;
  QVariantAnimation anim_;
};

class PillLink : public HoverButton {
 public:
  // Both icon tints are rendered once, at the device pixel ratio current at construction;
  // paintEvent crossfades between them.
  PillLink(const QString& icon, const QString& label, const QString& badge, const QString& target, QWidget* parent)
      : HoverButton(parent), label_(label), badge_(badge), target_(target) {
    const QString path = QStringLiteral(":/qoricons/links/") + icon + QStringLiteral(".svg");
    const double r = devicePixelRatioF();
    icon_ = tintedSvg(path, 18, r, kTextDim);
    iconHover_ = tintedSvg(path, 18, r, kAccent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(42);
    setAccessibleName(label);
    openTarget(target);
  }
  ~PillLink() override = default;

  // The width is the label width plus fixed padding: 42 before the text and 14 after it make 56. A
  // badge adds its own width plus 20 more, an 8 pixel gap and 12 of box padding, giving 76. int()
  // truncates.
  QSize sizeHint() const override {
    const double m = QFontMetricsF(uiFont(9.5, 600)).horizontalAdvance(label_);
    if (badge_.isEmpty()) return QSize(int(m + 56), 42);
    const double u = QFontMetricsF(uiFont(7.5, 700)).horizontalAdvance(badge_);
    return QSize(int(m + u + 76), 42);
  }

 protected:
  // Background, border, icon and label all blend from the idle colour to the accent by hover_. The
  // two icons are drawn at opacities 1 - t and t, so at t = 0.25 the idle icon shows at 0.75.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = hover_;
    const int w = width(), h = height();
    p.setBrush(mixColour(kSurface, kSurface2, t));
    p.setPen(QPen(mixColour(kLine, kAccent, t), 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 10, 10);
    if (!icon_.isNull()) {
      p.setOpacity(1 - t);
      p.drawPixmap(QPointF(14, h / 2.0 - 9), icon_);
      p.setOpacity(t);
      p.drawPixmap(QPointF(14, h / 2.0 - 9), iconHover_);
      p.setOpacity(1);
    }
    const QFont lf = uiFont(9.5, 600);
    const double m = QFontMetricsF(lf).horizontalAdvance(label_);
    p.setFont(lf);
    p.setPen(mixColour(kText, kAccent, t));
    p.drawText(QRectF(42, 0, m + 2, h), Qt::AlignLeft | Qt::AlignVCenter, label_);
    if (!badge_.isEmpty()) {
      const QFont bf = uiFont(7.5, 700);
      const double u = QFontMetricsF(bf).horizontalAdvance(badge_);
      // The badge box starts 8 pixels after the label, which itself begins at x 42, and is 18
      // high, centred vertically.
      const QRectF box(42 + m + 8, h / 2.0 - 9, u + 12, 18);
      p.setPen(QPen(alpha(kAccent2, 120), 1));
      p.setBrush(alpha(kAccent2, 26));
      p.drawRoundedRect(box, 9, 9);
      p.setFont(bf);
      p.setPen(kAccent2);
      p.drawText(box, Qt::AlignCenter, badge_);
    }
  }

 private:
  QString label_, badge_, target_;
  QPixmap icon_, iconHover_;
};

class ProfileButton : public HoverButton {
 public:
  // Fixed at 76 by 72: a 44 pixel circle at the top and the name below it from y 51.
  ProfileButton(const ProfileLink& link, QWidget* parent)
      : HoverButton(parent), name_(QString::fromLatin1(link.label)), target_(QString::fromLatin1(link.target)) {
    setFixedSize(76, 72);
    setToolTip(target_);
    setAccessibleName(name_);
    const QString path = QStringLiteral(":/qoricons/links/") + QString::fromLatin1(link.icon) + QStringLiteral(".svg");
    const double r = devicePixelRatioF();
    icon_ = tintedSvg(path, 20, r, kText);
    iconHover_ = tintedSvg(path, 20, r, kAccent);
    openTarget(target_);
  }
  ~ProfileButton() override = default;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = hover_;
    const int w = width();
    // Centres the circle horizontally: with width 76, x = (76 - 44) / 2 = 16.
    const double x = (w - 44) / 2.0;
    const QRectF c(x, 2, 44, 44);
    // The glow is skipped while hover_ is practically zero. Its centre alpha rises to 46 at t = 1
    // and fades to 0 at radius 37.4.
    if (t > 0.01) {
      QRadialGradient g(QPointF(x + 22, 24), 37.4);
      g.setColorAt(0, alpha(kAccent, int(46 * t)));
      g.setColorAt(1, alpha(kAccent, 0));
      p.setPen(Qt::NoPen);
      p.setBrush(g);
      p.drawEllipse(QPointF(x + 22, 24), 37.4, 37.4);
    }
    p.setBrush(mixColour(kBg2, kSurface2, t));
    p.setPen(QPen(mixColour(kLine, kAccent, t), 1));
    p.drawEllipse(QRectF(x + 0.5, 2.5, 43, 43));
    if (!icon_.isNull()) {
      p.setOpacity(1 - t);
      p.drawPixmap(QPointF(x + 12, 14), icon_);
      p.setOpacity(t);
      p.drawPixmap(QPointF(x + 12, 14), iconHover_);
      p.setOpacity(1);
    } else {
      p.setFont(uiFont(13, 700));
      p.setPen(mixColour(kText, kAccent, t));
      // Without an icon, the first character of the name stands in for it.
      p.drawText(c, Qt::AlignCenter, name_.size() <= 1 ? name_ : name_.left(1));
    }
    p.setFont(uiFont(8, 400));
    p.setPen(mixColour(kTextDim, kText, t));
    p.drawText(QRectF(0, 51, w, 18), Qt::AlignHCenter | Qt::AlignTop, name_);
  }

 private:
  QString name_, target_;
  QPixmap icon_, iconHover_;
};

// The OK button calls closer. Whoever creates the panel sets it to close the surrounding dialog or
// widget; with no closer set, OK does nothing.
class AboutPanel : public QWidget {
 public:
  AboutPanel(const AboutInfo& info, QWidget* parent);
  ~AboutPanel() override = default;
  std::function<void()> closer;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QLabel* logo_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// Builds the whole layout once. Afterwards the panel keeps only logo_, which paintEvent reads for
// the glow centre, and ok_.
AboutPanel::AboutPanel(const AboutInfo& info, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("qorAboutPanel"));
  QString css = QString::fromUtf8(kPanelStyle);
  css.replace(QStringLiteral("@UI@"), theme::uiFontFamily());
  css.replace(QStringLiteral("@MONO@"), theme::monoFontFamily());
  setStyleSheet(css);
  ok_ = new QPushButton(QStringLiteral("OK"), this);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(28, 26, 28, 20);
  root->setSpacing(0);

  // Header: logo and the text column.
  auto* header = new QHBoxLayout;
  header->setSpacing(20);
  logo_ = new QLabel(this);
  logo_->setFixedSize(92, 92);
  logo_->setAlignment(Qt::AlignCenter);
  const double r = devicePixelRatioF();
  QPixmap logo;
  const QString prog = theme::program();
  const QString iconPath = QStringLiteral(":/qoricons/app/") + prog + QStringLiteral(".svg");
  // The logo is the program's own SVG from resources, rendered at 88 logical pixels inside the 92
  // pixel label.
  if (!prog.isEmpty() && QFile::exists(iconPath)) {
    QSvgRenderer svg(iconPath);
    if (svg.isValid()) {
      const int side = roundSide(88 * r);
      logo = QPixmap(side, side);
      logo.setDevicePixelRatio(r);
      logo.fill(Qt::transparent);
      QPainter p(&logo);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      svg.render(&p, QRectF(0, 0, 88, 88));
    }
  }
  // Without that SVG, the first ancestor window icon that yields a pixmap is used. If there is
  // none, the label stays empty.
  if (logo.isNull()) {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
      const QIcon icon = w->windowIcon();
      if (icon.isNull()) continue;
      logo = icon.pixmap(QSize(88, 88), r, QIcon::Normal, QIcon::Off);
      if (!logo.isNull()) break;
    }
  }
  if (!logo.isNull()) logo_->setPixmap(logo);
  header->addWidget(logo_, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  column->addWidget(makeLabel(info.title, "name", this));
  if (!info.description.isEmpty()) {
    QLabel* desc = makeLabel(info.description, "desc", this);
    desc->setWordWrap(true);
    column->addWidget(desc);
  }
  // Extra lines come from the caller's text and are set to plain text, so markup in them is shown
  // literally.
  for (const QString& line : info.lines) {
    QLabel* extra = makeLabel(line, "extra", this);
    extra->setTextFormat(Qt::PlainText);
    column->addWidget(extra);
  }
  column->addSpacing(8);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  QLabel* version = makeLabel(QStringLiteral("Версия %1").arg(QLatin1String(kPackageVersion)), "chip", this);
  version->setProperty("accent", true);
  chips->addWidget(version);
  QLabel* year = makeLabel(QString::fromLatin1(kYear), "chip", this);
  year->setProperty("accent", false);
  chips->addWidget(year);
  QLabel* platform = makeLabel(QStringLiteral("%1 · %2").arg(platformName(), cpuName()), "chip", this);
  platform->setProperty("accent", false);
  // The platform chip's tooltip gives the Qt runtime version.
  platform->setToolTip(QStringLiteral("Qt %1").arg(qtVersion()));
  chips->addWidget(platform);
  chips->addStretch(1);
  column->addLayout(chips);
  header->addLayout(column, 1);
  root->addLayout(header);

  root->addSpacing(20);
  auto* sep = new QFrame(this);
  sep->setProperty("role", QStringLiteral("sep"));
  root->addWidget(sep);
  root->addSpacing(16);

  // Author block and the profile buttons.
  auto* authorRow = new QHBoxLayout;
  authorRow->setSpacing(4);
  auto* author = new QVBoxLayout;
  author->setSpacing(3);
  author->addStretch();
  author->addWidget(makeLabel(QStringLiteral("АВТОР"), "caption", this));
  author->addWidget(makeLabel(QString::fromUtf8(kAuthor), "author", this));
  author->addWidget(makeLabel(QStringLiteral("© %1").arg(QLatin1String(kYear)), "desc", this));
  author->addStretch();
  authorRow->addLayout(author, 1);
  // The profile buttons share the row with the author block, which takes all spare width through
  // stretch 1.
  for (const ProfileLink& link : kProfiles) authorRow->addWidget(new ProfileButton(link, this), 0, Qt::AlignVCenter);
  root->addLayout(authorRow);

  root->addSpacing(16);
  // findManual decides both the target and the badge. A local PDF opens as a file URL marked PDF;
  // otherwise the online manual opens, marked as online.
  const QString manual = findManual();
  auto* links = new QHBoxLayout;
  links->setSpacing(10);
  auto* site = new PillLink(QStringLiteral("website"), QString::fromLatin1(kSiteText), QString(),
                            QString::fromLatin1(kSiteUrl), this);
  site->setToolTip(QString::fromLatin1(kSiteUrl));
  links->addWidget(site, 2);
  const QString manualLabel = qori18n::tr("Руководство пользователя", "User manual");
  PillLink* doc = nullptr;
  if (!manual.isEmpty()) {
    doc = new PillLink(QStringLiteral("manual"), manualLabel, QStringLiteral("PDF"),
                       QUrl::fromLocalFile(manual).toString(), this);
    doc->setToolTip(manual);
  } else {
    doc = new PillLink(QStringLiteral("manual"), manualLabel, qori18n::tr("НА САЙТЕ", "ONLINE"),
                       QString::fromLatin1(kOnlineDoc), this);
    doc->setToolTip(QStringLiteral("Файл %1 рядом с программой не найден — откроется руководство на сайте")
                        .arg(QLatin1String(kManualFile)));
  }
  // Stretches 2 and 3 give the manual link more of the row than the site link.
  links->addWidget(doc, 3);
  root->addLayout(links);

  root->addSpacing(20);
  auto* footer = new QHBoxLayout;
  footer->addWidget(makeLabel(QStringLiteral("QOR Suite %1 · Qt %2").arg(QLatin1String(kPackageVersion), qtVersion()),
                              "foot", this),
                    1, Qt::AlignVCenter);
  ok_->setCursor(Qt::PointingHandCursor);
  ok_->setDefault(true);
  ok_->setAutoDefault(true);
  // OK goes through closer, so the same panel works both in show's dialog and in a widget adopted
  // by decorate.
  QObject::connect(ok_, &QPushButton::clicked, this, [this] {
    if (closer) closer();
  });
  footer->addWidget(ok_);
  root->addLayout(footer);
  setMinimumWidth(600);
}

// Each repaint fills a flat background, adds an accent glow centred on the logo, then a second
// glow centred off the top-right corner. It ends with a 2 pixel gradient strip along the top edge.
void AboutPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect all = rect();
  const int w = width();
  p.fillRect(all, kBg);
  QPointF centre(70, 70);
  if (logo_) {
    const QRect g = logo_->geometry();
    // Integer division gives the centre of the logo label in panel coordinates.
    centre = QPointF((g.left() + g.right()) / 2, (g.top() + g.bottom()) / 2);
  }
  QRadialGradient glow1(centre, 190);
  glow1.setColorAt(0, alpha(kAccent, 40));
  glow1.setColorAt(1, alpha(kAccent, 0));
  p.fillRect(all, glow1);
  QRadialGradient glow2(QPointF(w - 40, -30), 260);
  glow2.setColorAt(0, alpha(kAccent2, 30));
  glow2.setColorAt(1, alpha(kAccent2, 0));
  p.fillRect(all, glow2);
  QLinearGradient top(QPointF(0, 0), QPointF(w, 0));
  top.setColorAt(0, alpha(kAccent, 0));
  top.setColorAt(0.3, alpha(kAccent, 160));
  top.setColorAt(0.7, alpha(kAccent2, 140));
  top.setColorAt(1, alpha(kAccent2, 0));
  p.fillRect(QRect(0, 0, w, 2), top);
}

// Adapter with the untyped signature the decorator registration takes; it casts the pointer back
// to QWidget.
void decorateRaw(void* dialog) { decorate(static_cast<QWidget*>(dialog)); }

}  // namespace

QString platformName() {
#if defined(Q_OS_WIN)
  return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
  return QStringLiteral("macOS");
#elif defined(Q_OS_LINUX)
  return QStringLiteral("Linux");
#else
  return QSysInfo::kernelType();
#endif
}

AboutInfo resolveInfo(const QString& title, const QString& version, const QString& description) {
  static const QRegularExpression breakRe(QStringLiteral("<br\\s*/?>|\\n"), QRegularExpression::CaseInsensitiveOption);
  QStringList kept;
  for (const QString& part : description.split(breakRe, Qt::SkipEmptyParts)) {
    const QString t = part.trimmed();
    if (t.isEmpty() || t.startsWith(QStringLiteral("copyright"), Qt::CaseInsensitive) ||
        t.startsWith(QChar(0x00A9)))
      continue;
    kept << t;
  }
  AboutInfo info;
  const QString p = theme::program().toLower();
  for (const ProgramRow& row : kPrograms) {
    if (p != QLatin1String(row.id)) continue;
    info.title = QString::fromLatin1(row.name);
    info.description = qori18n::tr(row.ru, row.en);
    const QString norm = normalized(info.description);
    for (const QString& line : kept)
      if (normalized(line) != norm) info.lines << line;
    return info;
  }
  static const QRegularExpression versionRe(QStringLiteral("\\s*Version\\s*[0-9.]+\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression aboutRe(QStringLiteral("^About\\s+"), QRegularExpression::CaseInsensitiveOption);
  QString t = QString(version).remove(versionRe).trimmed();
  if (t.isEmpty()) t = QString(title).remove(aboutRe).trimmed();
  info.title = t.isEmpty() ? QStringLiteral("QOR Suite") : t;
  info.description = kept.join(QLatin1Char(' '));
  return info;
}

void show(QWidget* parent, const QString& title, const QString& version, const QString& description) {
  const AboutInfo info = resolveInfo(title, version, description);
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("qorAboutDialog"));
  // Uses the resolved title, so the window title matches the name shown in the panel.
  dlg.setWindowTitle(QStringLiteral("About %1").arg(info.title));
  auto* layout = new QVBoxLayout(&dlg);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* panel = new AboutPanel(info, &dlg);
  // Captures dlg by reference, which holds because the panel is destroyed with the dialog before
  // show returns.
  panel->closer = [&dlg] { dlg.accept(); };
  layout->addWidget(panel);
  // SetFixedSize makes the dialog take the panel's size hint and stops it from being resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  dlg.exec();
}

// Turns an existing about box into this panel; the box is recognised only by the object name
// IDD_ABOUTBOX. The qorAboutDone property makes any later call a no-op. Old child widgets are
// hidden, not deleted. The old layout is deleted because a widget holds a single layout, and the
// new QVBoxLayout must be installed on it.
void decorate(QWidget* widget) {
  if (!widget || widget->objectName() != QLatin1String("IDD_ABOUTBOX")) return;
  if (widget->property("qorAboutDone").toBool()) return;
  widget->setProperty("qorAboutDone", true);
  for (QObject* child : widget->children())
    if (child->isWidgetType()) static_cast<QWidget*>(child)->hide();
  delete widget->layout();
  const AboutInfo info = resolveInfo(widget->windowTitle(), QString(), QString());
  auto* panel = new AboutPanel(info, widget);
  // The closer may run after the widget is gone, so it holds a QPointer. A dialog is accepted so
  // that its exec returns Accepted; any other widget is closed.
  QPointer<QWidget> guard(widget);
  panel->closer = [guard] {
    if (!guard) return;
    if (auto* dlg = qobject_cast<QDialog*>(guard.data()))
      dlg->accept();
    else
      guard->close();
  };
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);
  widget->setWindowTitle(QStringLiteral("About %1").arg(info.title));
  // Clears size limits the original box may have set, so the fixed-size constraint can fit the
  // panel; 16777215 is Qt's largest widget size.
  widget->setMinimumSize(0, 0);
  widget->setMaximumSize(16777215, 16777215);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Registers the decorator through decorateRaw. decorate itself ignores every widget that is not an
// about box.
void install() { qor_set_dialog_decorator(&decorateRaw); }

QString manualPath() { return findManual(); }

// Builds the same facts as rich text. Title and description are HTML-escaped, and the manual link
// is the local PDF as a file URL or the online manual.
QString aboutText(const QString& version, const QString& description) {
  const AboutInfo info = resolveInfo(QString(), version, description);
  const QString manual = findManual();
  QStringList profiles;
  for (const ProfileLink& link : kProfiles)
    profiles << QStringLiteral("<a href=\"%1\" style=\"color:#34e3c4;\">%2</a>")
                    .arg(QLatin1String(link.target), QLatin1String(link.label));
  const QString manualUrl = manual.isEmpty() ? QString::fromLatin1(kOnlineDoc) : QUrl::fromLocalFile(manual).toString();
  QString html = QStringLiteral(
      "<b>%1</b><br>%2<br><br>Версия %3 · %4 · %5 (%6)<br>Автор: %7<br><br>%8<br><br>"
      "<a href=\"%9\" style=\"color:#34e3c4;\">Руководство пользователя</a>&nbsp;&nbsp;·&nbsp;&nbsp;"
      "<a href=\"%10\" style=\"color:#34e3c4;\">%11</a>");
  const QString values[] = {info.title.toHtmlEscaped(),
                            info.description.toHtmlEscaped(),
                            QString::fromLatin1(kPackageVersion),
                            QString::fromLatin1(kYear),
                            platformName(),
                            cpuName(),
                            QString::fromUtf8(kAuthor),
                            profiles.join(QStringLiteral("&nbsp;&nbsp;·&nbsp;&nbsp;")),
                            manualUrl,
                            QString::fromLatin1(kSiteUrl),
                            QString::fromLatin1(kSiteText)};
  // One pass over the template, so that a value holding "%n" is never substituted again.
  QString out;
  // Reads a placeholder as % plus one digit, or two digits when they make at most 11. So "%10"
  // takes values[9], while "%12" takes values[0] followed by a literal 2. Because values are
  // appended and the template alone is scanned, a value containing "%3" stays literal.
  for (qsizetype i = 0; i < html.size(); ++i) {
    if (html[i] == QLatin1Char('%') && i + 1 < html.size() && html[i + 1].isDigit()) {
      int n = html[i + 1].digitValue();
      qsizetype len = 2;
      if (i + 2 < html.size() && html[i + 2].isDigit() && n * 10 + html[i + 2].digitValue() <= 11) {
        n = n * 10 + html[i + 2].digitValue();
        len = 3;
      }
      // A % followed by 0, or by text that is not a digit, is copied unchanged.
      if (n >= 1 && n <= 11) {
        out += values[n - 1];
        i += len - 1;
        continue;
      }
    }
    out += html[i];
  }
  return out;
}

}  // namespace qorabout
