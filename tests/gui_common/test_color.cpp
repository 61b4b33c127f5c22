// The colour picker: its result, hex input, HSV memory, recent colours, eyedropper keys and
// the painted widgets' input.
#include "color_picker.h"
#include "color_widgets.h"
#include "common_dialogs.h"
#include "dialog.h"
#include "qori18n.h"
#include "test_app.h"
#include "theme.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

class ColorPicker : public ::testing::Test {
 protected:
  void SetUp() override {
    testApp();
    theme::apply();
    // Every test starts with the Recent/Colors key removed, so colours accepted by earlier tests
    // never appear.
    setRecent(QString());
  }
  // The ini file sits in qori18n's settings folder, which in tests is the one the test main gave
  // the process.
  static QString iniPath() { return qori18n::settingsFolder() + QStringLiteral("/ColorPicker.ini"); }
  static void setRecent(const QString& value) {
    QSettings s(iniPath(), QSettings::IniFormat);
    // Only a null string removes the key; an empty string stores an empty value instead.
    if (value.isNull())
      s.remove(QStringLiteral("Recent/Colors"));
    else
      s.setValue(QStringLiteral("Recent/Colors"), value);
  }
  static QString recentText() {
    QSettings s(iniPath(), QSettings::IniFormat);
    return s.value(QStringLiteral("Recent/Colors")).toString();
  }
};

// Answers the next modal dialog with accept or reject, so that no test blocks on it.
void answerNextDialog(bool accept) {
  // The zero-delay timer runs once the next modal loop is entered. It acts on whatever modal
  // widget is active then, and does nothing if that widget is not a QDialog.
  QTimer::singleShot(0, [accept] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) accept ? d->accept() : d->reject();
  });
}

// Uppercase #RRGGBB without alpha, so the expected strings in these tests compare exactly.
QString hex(const QColor& c) { return c.name(QColor::HexRgb).toUpper(); }

// A plain move without buttons, delivered directly (a real cursor move is asynchronous).
void moveTo(QWidget* w, QPoint p) {
  // The global position is mapped from the widget, so hover code that uses either coordinate sees
  // the same point.
  QMouseEvent e(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace

// The picker that the theme installs for the programs' colour dialogs runs as every modal dialog
// of the layer does, so a scripted answerer takes it: a test that reaches it never waits.
TEST_F(ColorPicker, TheLayersAnswererTakesThePicker) {
  int answered = 0;
  // The answerer counts its calls, sets the picker's colour without animation and accepts. The
  // checks below require exactly one call.
  qorSetDialogAnswerer([&answered](QDialog* d) {
    ++answered;
    if (auto* picker = qobject_cast<QorColorPickerDialog*>(d)) picker->setColor(QColor(1, 2, 3), false);
    d->accept();
  });
  // Were the answerer passed by, this ends the dialog after two turns of its loop instead of
  // leaving it waiting for a user; once the dialog is over it does nothing to later ones.
  auto over = std::make_shared<bool>(false);
  QTimer::singleShot(0, [over] {
    QTimer::singleShot(0, [over] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (d && !*over) d->reject();
    });
  });
  // The dialog takes and returns RGB() values; GetColor reads back the colour the picker accepted.
  CColorDialog dialog(RGB(200, 0, 0));
  const int code = dialog.DoModal();
  *over = true;
  // An empty answerer is installed again, so later tests' dialogs are not answered by this one.
  qorSetDialogAnswerer(QorDialogAnswerer());
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(dialog.GetColor(), RGB(1, 2, 3));
}

TEST_F(ColorPicker, ReturnsAnOpaqueColourOnlyWhenAccepted) {
  QColor result(Qt::blue);
  answerNextDialog(true);
  // An invalid initial colour yields white when accepted.
  EXPECT_TRUE(qorPickColor(nullptr, QColor(), &result, QString()));
  EXPECT_EQ(hex(result), QStringLiteral("#FFFFFF"));
  answerNextDialog(true);
  // The alpha of 40 is dropped: an accepted colour is always returned opaque.
  EXPECT_TRUE(qorPickColor(nullptr, QColor(10, 20, 30, 40), &result, QString()));
  EXPECT_EQ(result, QColor(10, 20, 30, 255));
  answerNextDialog(false);
  // A rejected dialog returns false and leaves result unchanged.
  EXPECT_FALSE(qorPickColor(nullptr, QColor(Qt::red), &result, QString()));
  EXPECT_EQ(result, QColor(10, 20, 30, 255));
  // Accepted colours are remembered, most recent first; a rejected one is not.
  EXPECT_EQ(recentText(), QStringLiteral("0A141E FFFFFF"));
}

TEST_F(ColorPicker, HexFieldTakesThreeOrSixDigits) {
  QorColorPickerDialog dlg(QColor(Qt::black), nullptr, QString());
  QLineEdit* field = dlg.findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  const struct {
    const char* typed;
    const char* colour;
  } cases[] = {{"#zz", "#000000"}, {"#1a", "#000000"}, {"1a2", "#11AA22"}, {"#1a2b3c", "#1A2B3C"}};
  // Each case starts again from black, and the colour follows the field while typing. "#zz" and
  // "#1a" are not valid, so black stays. "1a2" without the sign is read as three digits, each
  // doubled: 1 to 11, a to AA, 2 to 22.
  for (const auto& c : cases) {
    dlg.setFromRgb(Qt::black, QorColorPickerDialog::Direct);
    field->clear();
    QTest::keyClicks(field, QString::fromLatin1(c.typed));
    EXPECT_EQ(hex(dlg.color()), QString::fromLatin1(c.colour)) << c.typed;
  }
  // When editing finishes, the field is rewritten from the last valid input as a sign and six
  // uppercase digits.
  emit field->editingFinished();
  EXPECT_EQ(field->text(), QStringLiteral("#1A2B3C"));
}

TEST_F(ColorPicker, HueAndSaturationSurviveBlackAndGrey) {
  QorColorPickerDialog dlg(QColor(Qt::red), nullptr, QStringLiteral("Title"));
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Title"));
  auto* area = dlg.findChild<qorcolor::SvArea*>();
  ASSERT_NE(area, nullptr);
  // An HSV colour is set from the area, then pure black. Black has no hue of its own, so value
  // drops to 0 while hue and saturation stay. Grey afterwards keeps the hue and sets saturation to
  // 0.
  dlg.setFromHsv(0.5, 0.8, 0.6, QorColorPickerDialog::Area);
  dlg.setFromRgb(Qt::black, QorColorPickerDialog::Direct);
  EXPECT_DOUBLE_EQ(area->hue, 0.5);
  EXPECT_NEAR(area->saturation, 0.8, 1e-6);
  EXPECT_EQ(area->value, 0.0);
  dlg.setFromRgb(QColor(0x80, 0x80, 0x80), QorColorPickerDialog::Direct);
  EXPECT_DOUBLE_EQ(area->hue, 0.5);
  EXPECT_EQ(area->saturation, 0.0);
  // The hue slider's end is stored as 0.9999, so that the hue never wraps to red.
  auto* hue = dlg.findChildren<qorcolor::GradientSlider*>().value(0);
  ASSERT_NE(hue, nullptr);
  hue->onChange(1.0);
  EXPECT_DOUBLE_EQ(area->hue, 0.9999);
}

TEST_F(ColorPicker, RecentColoursAreReadStrictlyAndKeptAtTwelve) {
  // In a strict read, "FF0000" and lowercase "ff0000" are both taken. "#00FF00" with a sign and
  // the five-digit "12345" are dropped, so three colours remain, and duplicates are kept on
  // reading.
  setRecent(QStringLiteral("FF0000 ff0000 #00FF00 12345 0000FF"));
  const QList<QColor> read = QorColorPickerDialog::recentColors();
  ASSERT_EQ(read.size(), 3);
  EXPECT_EQ(hex(read[0]), QStringLiteral("#FF0000"));
  EXPECT_EQ(hex(read[1]), QStringLiteral("#FF0000"));
  EXPECT_EQ(hex(read[2]), QStringLiteral("#0000FF"));
  // Remembering red puts it first and removes every other copy, so the two red entries become one:
  // "FF0000 0000FF".
  QorColorPickerDialog::rememberColor(QColor(Qt::red));
  EXPECT_EQ(recentText(), QStringLiteral("FF0000 0000FF"));

  QStringList twelve;
  // Builds eleven entries, 000001 to 000011 with the number padded to two decimal digits. Red is
  // then inserted at index 5, giving twelve, the most the list keeps.
  for (int i = 1; i <= 11; ++i) twelve << QStringLiteral("0000%1").arg(i, 2, 10, QLatin1Char('0'));
  twelve.insert(5, QStringLiteral("FF0000"));
  setRecent(twelve.join(QLatin1Char(' ')));
  // Red is already in the full list, so remembering it only moves it to the front; the count stays
  // twelve.
  QorColorPickerDialog::rememberColor(QColor(Qt::red));
  QStringList expected = twelve;
  expected.removeAll(QStringLiteral("FF0000"));
  expected.prepend(QStringLiteral("FF0000"));
  EXPECT_EQ(recentText(), expected.join(QLatin1Char(' ')));
  // A new colour at the front of a full list pushes out the last entry, keeping twelve.
  QorColorPickerDialog::rememberColor(QColor(0x12, 0x34, 0x56));
  expected.prepend(QStringLiteral("123456"));
  expected.removeLast();
  EXPECT_EQ(recentText(), expected.join(QLatin1Char(' ')));
}

TEST_F(ColorPicker, AcceptDuringAnAnimationReturnsItsTarget) {
  QorColorPickerDialog dlg(QColor(Qt::black), nullptr, QString());
  // While the dialog is hidden, an animated setColor takes effect at once.
  dlg.setColor(QColor(0x20, 0x40, 0x60), true);  // hidden: at once
  EXPECT_EQ(hex(dlg.color()), QStringLiteral("#204060"));
  dlg.show();
  const QList<qorcolor::Swatch*> swatches = dlg.findChildren<qorcolor::Swatch*>();
  // There are at least twenty swatches. The first is the theme's accent, whose tooltip is its
  // name, two spaces, a middle dot, two spaces and the hex value.
  ASSERT_GE(swatches.size(), 20);
  EXPECT_EQ(swatches[0]->toolTip(), QStringLiteral("accent  ·  #34E3C4"));
  swatches[0]->click();
  // On a shown dialog, a click starts an animation toward the swatch's colour, so right after the
  // click the colour is still in between.
  EXPECT_NE(hex(dlg.color()), QStringLiteral("#34E3C4"));  // still animating
  dlg.accept();
  // accept() jumps to the animation's target, so the swatch's colour is returned even
  // mid-animation, and the swatch stays selected.
  EXPECT_EQ(hex(dlg.color()), QStringLiteral("#34E3C4"));
  EXPECT_TRUE(swatches[0]->selected);
}

TEST_F(ColorPicker, EscapeEndsPickingOrRejects) {
  QorColorPickerDialog dlg(QColor(0x11, 0x22, 0x33), nullptr, QString());
  dlg.show();
  // setFromRgb with the Screen source stands for a colour sampled while picking. In picking mode,
  // keys other than Escape are swallowed.
  dlg.startPicking();
  EXPECT_TRUE(dlg.picking());
  dlg.setFromRgb(Qt::yellow, QorColorPickerDialog::Screen);  // as a sample under the cursor would
  QTest::keyClick(&dlg, Qt::Key_A);                          // swallowed
  EXPECT_TRUE(dlg.picking());
  // The first Escape ends picking and brings back the colour from before picking, #112233, with
  // the dialog still open. The second Escape rejects the dialog.
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg.picking());
  EXPECT_EQ(hex(dlg.color()), QStringLiteral("#112233"));
  EXPECT_TRUE(dlg.isVisible());
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
  // A rejected dialog adds nothing to the recent list.
  EXPECT_TRUE(recentText().isEmpty());
}

TEST_F(ColorPicker, EyedropperSamplesTheScreen) {
  // Reading screen pixels needs a real platform plugin, so the test is skipped offscreen.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "no screen to read offscreen";
  QorColorPickerDialog dlg(QColor(Qt::black), nullptr, QString());
  dlg.show();
  dlg.startPicking();
  // pickTick takes one sample under the cursor without waiting for a timer, and the click then
  // ends picking with it.
  dlg.pickTick();
  QTest::mouseClick(&dlg, Qt::LeftButton);
  EXPECT_FALSE(dlg.picking());
  EXPECT_TRUE(dlg.color().isValid());
}

TEST(ColorWidgets, AreaAndSliderReportClampedValues) {
  testApp();
  qorcolor::SvArea area;
  // At this size, a click at (3, 300) lies left of and below the square. It clamps to saturation 0
  // and value 0.
  area.resize(318, 232);
  double s = -1, v = -1;
  area.onChange = [&](double ns, double nv) {
    s = ns;
    v = nv;
  };
  QTest::mouseClick(&area, Qt::LeftButton, {}, QPoint(3, 300));  // left margin, below the square
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(v, 0.0);
  area.saturation = 0.5;
  area.value = 0.995;
  // Up from 0.995 would pass 1, so the reported value is clamped to 1.0, and saturation is
  // reported unchanged.
  QTest::keyClick(&area, Qt::Key_Up);
  EXPECT_EQ(v, 1.0);
  EXPECT_DOUBLE_EQ(s, 0.5);

  qorcolor::GradientSlider slider;
  slider.resize(200, 22);
  std::vector<double> got;
  slider.onChange = [&](double x) { got.push_back(x); };
  slider.value = 1;
  // Right from 1 reports the clamped 1.0. With a step of 1/360, Shift+Left moves ten steps: 0.5 -
  // 10/360, about 0.4722. Setting value directly reports nothing, so only two values arrive.
  QTest::keyClick(&slider, Qt::Key_Right);
  slider.step = 1.0 / 360.0;
  slider.value = 0.5;
  QTest::keyClick(&slider, Qt::Key_Left, Qt::ShiftModifier);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], 1.0);
  EXPECT_NEAR(got[1], 0.5 - 10.0 / 360.0, 1e-12);

  // With no onChange callback the slider still accepts the wheel event, so the event does not
  // reach a parent.
  slider.onChange = nullptr;
  QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  wheel.setAccepted(false);
  QApplication::sendEvent(&slider, &wheel);
  EXPECT_TRUE(wheel.isAccepted());
}

TEST(ColorWidgets, PreviewRestoresFromItsOldHalf) {
  testApp();
  qorcolor::ComparePreview preview;
  preview.resize(222, 100);
  preview.show();
  // The old colour is half transparent. Hovering the left half at (40, 40) marks the old half and
  // shows a tooltip, and clicking there calls onRestore once. The right half at (180, 40) does
  // neither.
  preview.oldColour = QColor(10, 10, 10, 100);
  preview.newColour = QColor(10, 10, 10);
  int restored = 0;
  preview.onRestore = [&] { ++restored; };
  moveTo(&preview, QPoint(40, 40));
  EXPECT_TRUE(preview.hoverOld);
  EXPECT_FALSE(preview.toolTip().isEmpty());
  QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(40, 40));
  QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(180, 40));  // the new half does nothing
  EXPECT_EQ(restored, 1);
  moveTo(&preview, QPoint(180, 40));
  EXPECT_FALSE(preview.hoverOld);
  EXPECT_TRUE(preview.toolTip().isEmpty());

  qorcolor::Swatch plain(QColor(0xab, 0xcd, 0xef), QString());
  EXPECT_EQ(plain.toolTip(), QStringLiteral("#ABCDEF"));
  // A swatch without a name has only its uppercase hex as tooltip, and a fixed size of 28 by 28.
  EXPECT_EQ(plain.size(), QSize(28, 28));
}
