// Layout-less forms: the scrollable conversion, the stretch to the texts on first show and
// the small repairs (one-line text boxes, icon places, labels widened up to their neighbours).
#include <gtest/gtest.h>

#include <QFrame>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>

#include <cmath>
#include <memory>
#include <string>

#include "dialog_forms.h"
#include "test_capture.h"

using namespace testforms;

namespace {
// Setting QOR_DIALOG_DEBUG makes the fitting print its summary lines. Stderr is captured from
// construction on, and the destructor clears the variable again.
struct DebugOutput {
  DebugOutput() {
    qorTestApp();
    qputenv("QOR_DIALOG_DEBUG", "1");
    capture = std::make_unique<qortest::StreamCapture>(stderr);
  }
  ~DebugOutput() { qunsetenv("QOR_DIALOG_DEBUG"); }
  std::string take() { return capture->Take(); }
  std::unique_ptr<qortest::StreamCapture> capture;
};

int countOf(const std::string& text, const std::string& piece) {
  int n = 0;
  // The search restarts one past each hit, so overlapping hits count: "aa" occurs twice in "aaa".
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A label whose text needs the given multiple of its width.
QLabel* labelNeeding(QWidget* parent, double factor, int x, int y) {
  auto* label = new QLabel(QStringLiteral("Frequency of the excitation"), parent);
  label->ensurePolished();
  // The width is the hint divided by factor and rounded: a 200 px hint with factor 2.5 gives 80
  // px, a label that needs 2.5 times its width.
  label->setGeometry(x, y, (int)std::lround(label->sizeHint().width() / factor), 40);
  return label;
}

double neededFactor(QLabel* label) { return (double)label->sizeHint().width() / label->width(); }
}  // namespace

TEST(DialogFit, FormsWithALayoutOrWithoutControlsAreLeftAlone) {
  qorTestApp();
  registerAll();
  QDialog empty;
  // A dialog with no children, or whose children have zero width or height, gets no layout.
  qorFitLayoutlessDialog(&empty);
  EXPECT_EQ(empty.layout(), nullptr);
  QDialog zero;
  (new QLabel(&zero))->resize(0, 0);
  auto* flat = new QFrame(&zero);
  flat->setGeometry(5, 5, 0, 30);
  qorFitLayoutlessDialog(&zero);
  EXPECT_EQ(zero.layout(), nullptr);

  class Plain : public CDialog {
   public:
    using CDialog::CDialog;
  };
  // scrolled starts true, so the first run's false can only come from the check inside the
  // Answerer.
  bool scrolled = true, controlsShown = false;
  Answerer answerer([&](QDialog* d) {
    scrolled = d->findChild<QScrollArea*>() != nullptr;
    if (QWidget* ok = findControl(d, IDOK)) controlsShown = ok->isVisible();
    d->reject();
  });
  Plain withLayout(IDD_TEST_LAYOUT);
  withLayout.DoModal();
  EXPECT_FALSE(scrolled);
  Plain layoutless(IDD_TEST_FORM);
  layoutless.DoModal();
  EXPECT_TRUE(scrolled);
  EXPECT_TRUE(controlsShown);
}

TEST(DialogFit, ControlsMoveIntoAScrollAreaInTheirTabOrder) {
  DebugOutput debug;
  QDialog dialog;
  QLineEdit* edits[4];
  for (int i = 0; i < 4; ++i) {
    edits[i] = new QLineEdit(&dialog);
    edits[i]->setGeometry(10, 10 + 40 * i, 100, 30);
  }
  auto* hidden = new QLabel(QStringLiteral("hidden"), &dialog);
  hidden->setGeometry(150, 10, 50, 20);
  hidden->hide();
  // The form's own order: 3, 1, 0, 2.
  QWidget::setTabOrder(edits[3], edits[1]);
  QWidget::setTabOrder(edits[1], edits[0]);
  QWidget::setTabOrder(edits[0], edits[2]);
  // Follows the focus chain from edits[3] once around, keeping only the line edits.
  auto tabOrder = [&] {
    QList<QWidget*> order;
    QWidget* w = edits[3];
    do {
      if (qobject_cast<QLineEdit*>(w)) order << w;
      w = w->nextInFocusChain();
    } while (w && w != edits[3]);
    return order;
  };
  const QList<QWidget*> before = tabOrder();
  ASSERT_EQ(before, (QList<QWidget*>{edits[3], edits[1], edits[0], edits[2]}));
  qorFitLayoutlessDialog(&dialog);
  const std::string out = debug.take();

  auto* scroll = dialog.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  QWidget* container = scroll->widget();
  EXPECT_EQ(edits[0]->parentWidget(), container);
  EXPECT_EQ(edits[0]->geometry(), QRect(10, 10, 100, 30));
  // The children's bounding rect has right() 199 and bottom() 159, taking in the hidden label at
  // 150..200. Adding 8 to each gives the content size 207x167, and the dialog is 2 larger,
  // 209x169. The hidden label is one of the 5 counted elements.
  EXPECT_EQ(container->minimumSize(), QSize(200 - 1 + 8, 130 + 30 - 1 + 8));
  EXPECT_EQ(dialog.minimumSize(), QSize(209, 169));
  EXPECT_TRUE(dialog.isSizeGripEnabled());
  EXPECT_EQ(out, "диалог: элементов 5, содержимое 207x167, окно 209x169\n");
  // Moving the controls into the container must keep their tab order.
  EXPECT_EQ(tabOrder(), before);

  dialog.show();
  EXPECT_TRUE(edits[0]->isVisible());
  EXPECT_FALSE(hidden->isVisible());
}

TEST(DialogFit, WindowsAreCutToTheScreen) {
  // A size too big for the available 1000x700 becomes 95% of its width and 92% of its height,
  // 950x644. A smaller size is kept as it is.
  EXPECT_EQ(qorFitToScreen(QSize(1200, 900), QSize(1000, 700)), QSize(950, 644));
  EXPECT_EQ(qorFitToScreen(QSize(300, 200), QSize(1000, 700)), QSize(300, 200));

  qorTestApp();
  QDialog dialog;
  auto* huge = new QFrame(&dialog);
  huge->setGeometry(0, 0, 5000, 4000);
  qorFitLayoutlessDialog(&dialog);
  const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
  EXPECT_EQ(dialog.minimumSize(), QSize((int)(0.95 * available.width()), (int)(0.92 * available.height())));
  // The content keeps its full size, 4999+8 by 3999+8. Only the dialog's minimum is cut to the
  // screen.
  EXPECT_EQ(dialog.findChild<QScrollArea*>()->widget()->minimumSize(), QSize(5007, 4007));
}

TEST(DialogFit, FormsStretchToTheirTextsOnceAndAtMostBy1_7) {
  const double factors[] = {1.3, 2.5, 0.8};
  for (double factor : factors) {
    DebugOutput debug;
    QDialog dialog;
    QLabel* label = labelNeeding(&dialog, factor, 10, 10);
    auto* frame = new QFrame(&dialog);
    frame->setGeometry(200, 100, 50, 50);
    auto* box = new QGroupBox(&dialog);
    box->setGeometry(0, 0, 300, 200);
    const double need = neededFactor(label);
    // Stretch is the label's need clamped to 1..1.7. For factor 2.5 it gives 1.7, so the frame at
    // x 200..250 moves to 340 and is 425-340 = 85 wide. For 0.8 nothing stretches and no stretch
    // line is printed.
    const double sx = need >= 1.7 ? 1.7 : std::max(1.0, need);
    qorFitLayoutlessDialog(&dialog);
    dialog.show();
    const std::string out = debug.take();

    const int left = (int)std::lround(200 * sx);
    EXPECT_EQ(frame->geometry(), QRect(left, 100, (int)std::lround(250 * sx) - left, 50)) << factor;
    if (need > 1.0)
      EXPECT_EQ(countOf(out, QString::asprintf("растяжение под текст %.2f x 1.00\n", sx).toStdString()), 1) << out;
    else
      EXPECT_EQ(countOf(out, "растяжение"), 0) << out;
    // The frame is behind the controls and lets their clicks through.
    EXPECT_TRUE(box->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The group box ends up before the frame among its siblings, although it was created after it.
    EXPECT_EQ(box->parentWidget()->children().indexOf(box) < box->parentWidget()->children().indexOf(frame), true);

    // Shown again: no second stretch.
    dialog.hide();
    // The label now needs far more width, but a second show must not stretch again or print
    // anything.
    label->setText(label->text() + label->text() + label->text());
    const QRect before = frame->geometry();
    qortest::StreamCapture again(stderr);
    dialog.show();
    EXPECT_EQ(again.Take(), "");
    EXPECT_EQ(frame->geometry(), before);
  }
}

TEST(DialogFit, SmallTextBoxesAndIconPlacesAreRepaired) {
  qorTestApp();
  QDialog dialog;
  // Inside a panel, so that the form is not stretched to the empty labels.
  auto* panel = new QWidget(&dialog);
  panel->setGeometry(0, 0, 400, 300);
  auto* low = new QPlainTextEdit(panel);
  // A 40 px high text box is turned into a one-line box with no scroll bars, no wrap and no
  // document margin, while the 41 px one keeps its defaults.
  low->setGeometry(10, 10, 200, 40);
  auto* tall = new QPlainTextEdit(panel);
  tall->setGeometry(10, 60, 200, 41);
  QLabel* icons[3];
  // Only the 32x32 place is expected to get a 32x32 pixmap. The 70 and 12 px labels stay empty.
  const int sides[3] = {32, 70, 12};
  for (int i = 0; i < 3; ++i) {
    icons[i] = new QLabel(panel);
    icons[i]->setGeometry(250, 10 + 80 * i, sides[i], sides[i]);
  }
  qorFitLayoutlessDialog(&dialog);
  dialog.show();

  EXPECT_EQ(low->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(low->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(low->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(low->document()->documentMargin(), 0.0);
  EXPECT_EQ(tall->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(tall->lineWrapMode(), QPlainTextEdit::WidgetWidth);

  ASSERT_FALSE(icons[0]->pixmap().isNull());
  EXPECT_EQ(icons[0]->pixmap().size(), QSize(32, 32));
  EXPECT_TRUE(icons[1]->pixmap().isNull());
  EXPECT_TRUE(icons[2]->pixmap().isNull());
}

TEST(DialogFit, LabelsGrowUpToTheNextControlOnTheirRow) {
  qorTestApp();
  for (bool neighbour : {true, false}) {
    QDialog dialog;
    // Inside a panel, so that the form itself is not stretched.
    auto* panel = new QWidget(&dialog);
    panel->setGeometry(0, 0, 400, 60);
    auto* label = new QLabel(QStringLiteral("A label with a rather long text in it"), panel);
    label->setGeometry(10, 10, 100, 20);
    // The neighbour spans y 5..35 and so shares the label's row. Its left edge at 160 limits the
    // label to 148 px, ending two pixels short of it.
    if (neighbour) (new QLineEdit(panel))->setGeometry(160, 5, 100, 30);
    auto* below = new QLineEdit(panel);
    // Its top() is 30, just past the label's bottom() of 29, so it does not limit the label.
    below->setGeometry(10, 30, 30, 20);  // the next row: no limit
    qorFitLayoutlessDialog(&dialog);
    dialog.show();
    const int hint = label->sizeHint().width();
    // The hint must exceed 148, or the neighbour's limit would never be tested.
    ASSERT_GT(hint, 148);
    EXPECT_EQ(label->geometry(), QRect(10, 10, neighbour ? 148 : hint, 20)) << neighbour;
  }
}
