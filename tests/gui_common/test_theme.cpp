// Theme application, fonts, icons, tooltips, screen fitting and the process test.
#include "test_app.h"
#include "color_picker.h"
#include "common_dialogs.h"
#include "dialog_decorator.h"
#include "qori18n.h"
#include "test_folders.h"
#include "theme.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QProcess>
#include <QThread>
#include <QToolTip>

#include <clocale>

namespace {

// A widget whose size hint is fixed at construction, so fitToScreen sees a chosen preferred size.
class SizedWidget : public QWidget {
 public:
  explicit SizedWidget(QSize hint) : hint_(hint) {}
  QSize sizeHint() const override { return hint_; }

 private:
  QSize hint_;
};

}  // namespace

TEST(Theme, ApplySetsTheWholeLookOnce) {
  testApp();
  // The numeric locale is first set to something other than "C", so the check below shows that
  // apply() resets LC_NUMERIC to "C".
  std::setlocale(LC_NUMERIC, "C.UTF-8");
  theme::setProgram(QStringLiteral("lamvex_x"));
  theme::apply();
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  const QPalette pal = QApplication::palette();
  // The window and highlighted text share one dark colour. The highlight is the accent even in the
  // inactive group, and disabled text and disabled button text share one muted colour.
  EXPECT_EQ(pal.color(QPalette::Active, QPalette::Window), QColor(0x0a0e16));
  EXPECT_EQ(pal.color(QPalette::Inactive, QPalette::Highlight), QColor(0x34e3c4));
  EXPECT_EQ(pal.color(QPalette::Active, QPalette::HighlightedText), QColor(0x0a0e16));
  EXPECT_EQ(pal.color(QPalette::Active, QPalette::Text), QColor(0xe7eef7));
  EXPECT_EQ(pal.color(QPalette::Disabled, QPalette::Text), QColor(0x6c7d97));
  EXPECT_EQ(pal.color(QPalette::Disabled, QPalette::ButtonText), QColor(0x6c7d97));
  // Links of rich-text labels are the accent, readable on the dark window (not Qt's dark blue).
  EXPECT_EQ(pal.color(QPalette::Active, QPalette::Link), QColor(0x34e3c4));
  // Visited links only need a lightness above 160, light enough on the dark window.
  EXPECT_GT(pal.color(QPalette::Active, QPalette::LinkVisited).lightness(), 160);
  EXPECT_EQ(qApp->styleSheet(), theme::styleSheet());
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  // apply() also installs the dialog decorator and colour picker hooks that the About and colour
  // tests rely on.
  EXPECT_NE(qor_dialog_decorator(), nullptr);
  EXPECT_EQ(qor_color_picker(), &qorPickColor);
  // Translation is active exactly when the Russian setting is: "Ready" changes only then.
  EXPECT_EQ(qori18n::translate(QStringLiteral("Ready")) != QStringLiteral("Ready"), qori18n::russian());

  // A second call repeats only what is safe: no second filter, no second translation.
  const int children = int(qApp->children().size());
  theme::apply();
  EXPECT_EQ(int(qApp->children().size()), children);
}

TEST(Theme, StyleSheetHoldsItsRulesInOrder) {
  testApp();
  QString css = theme::styleSheet();
  // Comments are removed first, matched lazily across lines, so their braces are not counted; 72
  // rules are expected.
  css.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
  EXPECT_EQ(css.count(QLatin1Char('{')), 72);
  EXPECT_EQ(css.count(QLatin1Char('}')), 72);
  // Dialog rules follow the general ones, so that their 8-point font wins.
  EXPECT_LT(css.indexOf(QStringLiteral("QWidget {")), css.indexOf(QStringLiteral("QDialog QWidget")));
  // Dialog push buttons come before message-box buttons, so the message-box rule, coming later,
  // takes precedence where both match equally.
  EXPECT_LT(css.indexOf(QStringLiteral("QDialog QPushButton {")), css.indexOf(QStringLiteral("QMessageBox QPushButton")));
  // Every colour of the palette must appear somewhere in the style sheet.
  for (const char* colour : {"#0a0e16", "#131a28", "#1b2436", "#243049", "#34e3c4", "#e7eef7", "#9fb0c8", "#6c7d97",
                             "#10151f", "#070a10", "#34506b", "#5ce08a", "#ff6b6b", "#ffd166"})
    EXPECT_TRUE(css.contains(QLatin1String(colour))) << colour;
}

TEST(Theme, FontsAreEmbeddedAndFamiliesKnown) {
  testApp();
  for (const char* file : {"Inter-Regular.ttf", "Inter-SemiBold.ttf", "Inter-Bold.ttf", "Inter-ExtraBold.ttf",
                           "JetBrainsMono-Regular.ttf", "JetBrainsMono-Bold.ttf"})
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/qorfonts/") + QLatin1String(file))) << file;
  EXPECT_EQ(theme::uiFontFamily(), QStringLiteral("Inter"));
  EXPECT_EQ(theme::monoFontFamily(), QStringLiteral("JetBrains Mono"));
}

TEST(Theme, CommandIconsAndTheirFallbacks) {
  testApp();
  const QString saved = theme::program();
  theme::setProgram(QStringLiteral("testprog"));
  // An icon counts as the bitmap one when 4 by 4 is among its available sizes.
  const auto isBitmap = [](const QIcon& icon) { return icon.availableSizes().contains(QSize(4, 4)); };
  const QIcon plain = theme::commandIcon(QStringLiteral("ID_PLAIN"));
  EXPECT_FALSE(plain.isNull());
  EXPECT_FALSE(isBitmap(plain));
  const QIcon toggle = theme::commandIcon(QStringLiteral("ID_TOGGLE"));
  // ID_TOGGLE has pixmaps for the On state and for Disabled with Off.
  EXPECT_FALSE(toggle.pixmap(QSize(16, 16), QIcon::Normal, QIcon::On).isNull());
  EXPECT_FALSE(toggle.pixmap(QSize(16, 16), QIcon::Disabled, QIcon::Off).isNull());
  // Only an "_on" drawing: the bitmap icon serves.
  EXPECT_TRUE(isBitmap(theme::commandIcon(QStringLiteral("ID_HALF"))));
  // commandIconState gives an icon only where a drawing exists for that state. Toggle on has one,
  // while ID_HALF off and ID_PLAIN on give null icons.
  EXPECT_FALSE(theme::commandIconState(QStringLiteral("ID_TOGGLE"), true).isNull());
  EXPECT_TRUE(theme::commandIconState(QStringLiteral("ID_HALF"), false).isNull());
  EXPECT_TRUE(theme::commandIconState(QStringLiteral("ID_PLAIN"), true).isNull());
  // With no program set, ID_DARK falls back to the bitmap icon and ID_PLAIN yields no pixmap at
  // all.
  theme::setProgram(QString());
  EXPECT_TRUE(isBitmap(theme::commandIcon(QStringLiteral("ID_DARK"))));
  EXPECT_TRUE(theme::commandIcon(QStringLiteral("ID_PLAIN")).pixmap(QSize(16, 16)).isNull());
  // The program name is restored so later tests see the one they set.
  theme::setProgram(saved);
}

TEST(Theme, TooltipsAreTranslatedAndNeverWrapped) {
  testApp();
  theme::apply();
  qori18n::setSetting(qori18n::LangRussian);
  QLabel w(QStringLiteral("x"));
  w.show();
  // Sends a ToolTip help event directly and reads what QToolTip shows, so the theme's tooltip
  // handling runs without waiting for a hover.
  const auto tipFor = [&w](const QString& tip) {
    w.setToolTip(tip);
    QHelpEvent e(QEvent::ToolTip, QPoint(1, 1), w.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&w, &e);
    return QToolTip::text();
  };
  // A plain tip is translated and wrapped in <nobr>, with < escaped and a newline turned into
  // <br>. A tip that already holds markup is left as it is.
  EXPECT_EQ(tipFor(QStringLiteral("Hue")), QStringLiteral("<nobr>Оттенок</nobr>"));
  EXPECT_EQ(tipFor(QStringLiteral("a<b\nc")), QStringLiteral("<nobr>a&lt;b<br>c</nobr>"));
  EXPECT_EQ(tipFor(QStringLiteral("<b>bold</b> text")), QStringLiteral("<b>bold</b> text"));
  QToolTip::hideText();
}

TEST(Theme, FitToScreenShrinksLargeAndCentresSmall) {
  testApp();
  // A null widget is accepted and ignored.
  theme::fitToScreen(nullptr);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  SizedWidget big(QSize(area.width() * 2, area.height() * 2));
  theme::fitToScreen(&big);
  // A widget larger than the screen shrinks to 95% of the available width and 88% of the height,
  // lies inside the area, and its maximum height is capped at the area's height.
  EXPECT_EQ(big.width(), int(area.width() * 0.95));
  EXPECT_EQ(big.height(), int(area.height() * 0.88));
  EXPECT_TRUE(area.contains(big.geometry()));
  EXPECT_EQ(big.maximumHeight(), area.height());

  SizedWidget small(QSize(200, 100));
  theme::fitToScreen(&small);
  EXPECT_EQ(small.size(), QSize(200, 100));
  // A small widget keeps its hint and is centred. QRect's right and bottom are inclusive, so an
  // area from 0 to 1919 gives x = 959 - 100 = 859.
  EXPECT_EQ(small.x(), (area.left() + area.right()) / 2 - 100);
  EXPECT_EQ(small.y(), (area.top() + area.bottom()) / 2 - 50);
}

TEST(Theme, ProgramRunningFindsThisProcessWhateverTheCase) {
  testApp();
  const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  EXPECT_TRUE(theme::programRunning(self));
  // Matching ignores case and an ".exe" suffix.
  EXPECT_TRUE(theme::programRunning(self.toUpper() + QStringLiteral(".EXE")));
  EXPECT_FALSE(theme::programRunning(QStringLiteral("no_such_program_qor.exe")));
}

TEST(Theme, ProgramRunningRefreshesAtMostOnceASecond) {
  testApp();
  // A process with a name nobody else uses: a copy of sleep.
  qortest::TempDir dir;
  // The name is built from this process id, so no other process carries it. The copy needs
  // /bin/sleep to exist.
  const QString name = QStringLiteral("qorprobe%1").arg(QCoreApplication::applicationPid());
  const QString exe = dir.path() + QLatin1Char('/') + name;
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
  QElapsedTimer sinceRefresh;
  sinceRefresh.start();
  // This call refreshes the cached process list and starts the one-second window.
  EXPECT_FALSE(theme::programRunning(name));  // refreshes the list now
  QProcess probe;
  probe.start(exe, {QStringLiteral("60")});
  ASSERT_TRUE(probe.waitForStarted(60000));
  // Still the cached list, unless a busy machine took a second to start the probe.
  if (sinceRefresh.elapsed() < 1000) EXPECT_FALSE(theme::programRunning(name + QStringLiteral(".exe")));
  // After 1.1 s the next lookup refreshes the list and finds the probe, whatever the case and
  // suffix.
  QThread::msleep(1100);
  EXPECT_TRUE(theme::programRunning(name.toUpper() + QStringLiteral(".EXE")));
  // The probe is killed and reaped so the sleep does not outlive the test.
  probe.kill();
  probe.waitForFinished(60000);
}
