// Forms converted from classic dialog templates place their controls at absolute positions
// and have no layout: they clip texts as soon as the font, the scaling or the language
// differs from what the positions were made for. Such a form is moved into a scroll area
// that fits the screen, and stretched to its texts when first shown.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "dialog.h"

namespace {
// Read on each call, so a change of the environment affects later dialogs.
bool debugOn() { return qEnvironmentVariableIsSet("QOR_DIALOG_DEBUG"); }

QList<QWidget*> directChildren(QWidget* parent) { return parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly); }

// Children without width or height are skipped; none left gives an empty rectangle.
QRect boundingRect(const QList<QWidget*>& widgets) {
  QRect bound;
  for (QWidget* w : widgets)
    if (w->width() > 0 && w->height() > 0) bound = bound.united(w->geometry());
  return bound;
}

QSize screenLimited(const QSize& wanted) {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen the wanted size is used unchanged.
  return screen ? qorFitToScreen(wanted, screen->availableGeometry().size()) : wanted;
}

// Watches the converted dialog for its first show.
class QorDialogFitter : public QObject {
 public:
  // Parented to the dialog, so it is deleted with it; m_done limits the refit to the first show.
  QorDialogFitter(QDialog* dialog, QWidget* container, QScrollArea* scrollArea)
      : QObject(dialog), m_dialog(dialog), m_container(container), m_scrollArea(scrollArea) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_dialog && event->type() == QEvent::Show && !m_done) {
      m_done = true;
      qorRefitAfterShow(m_dialog, m_container, m_scrollArea);
    }
    // Never consumes the event, so the dialog still gets its Show.
    return false;
  }

 private:
  QDialog* m_dialog;
  QWidget* m_container;
  QScrollArea* m_scrollArea;
  bool m_done = false;
};

// The width and height a child needs for its text; 0 where it is not measured.
QSize neededSize(QWidget* w) {
  const QFontMetrics fm(w->font());
  if (auto* g = qobject_cast<QGroupBox*>(w)) return QSize(fm.horizontalAdvance(g->title()) + 24, 0);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return QSize(fm.horizontalAdvance(e->text()) + 16, e->sizeHint().height());
  if (auto* c = qobject_cast<QComboBox*>(w)) return QSize(fm.horizontalAdvance(c->currentText()) + 34, c->sizeHint().height());
  // Push buttons need at least 28 px of height.
  if (auto* b = qobject_cast<QPushButton*>(w)) return QSize(b->sizeHint().width(), std::max(b->sizeHint().height(), 28));
  if (auto* l = qobject_cast<QLabel*>(w)) {
    if (l->wordWrap() || !l->pixmap().isNull()) return QSize();
    return l->sizeHint();
  }
  if (qobject_cast<QAbstractButton*>(w)) return w->sizeHint();
  return QSize();
}

// Halves round away from zero: 2.5 gives 3.
int roundHalfAway(double v) { return (int)std::lround(v); }

void oneLineLook(QAbstractScrollArea* edit) {
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Lets a label or button grow to the right up to the next control on its row.
void widen(QWidget* w) {
  // A widget that already fits its hint is left alone.
  const int hint = w->sizeHint().width();
  if (hint <= w->width()) return;
  const QRect g = w->geometry();
  bool limited = false;
  int limit = 0;
  for (QWidget* sibling : directChildren(w->parentWidget())) {
    if (sibling == w) continue;
    const QRect s = sibling->geometry();
    // Only siblings overlapping the row and starting right of the widget's right edge limit it, 2
    // px short of the nearest. Example: a widget at x 10, 50 wide, and a sibling at x 100 give
    // room 88, so a hint of 120 gives width 88.
    if (!(s.top() < g.bottom() && g.top() < s.bottom()) || s.left() < g.right()) continue;
    limit = limited ? std::min(limit, s.left() - 2) : s.left() - 2;
    limited = true;
  }
  const int room = limited ? limit - g.left() : INT_MAX;
  // With no sibling to the right the widget takes its whole hint.
  if (room > g.width()) w->resize(std::min(hint, room), g.height());
}
}  // namespace

// Example: available 1920x1080 caps the window at 1824x993.
QSize qorFitToScreen(const QSize& wanted, const QSize& available) {
  return QSize(std::min(wanted.width(), (int)(0.95 * available.width())),
               std::min(wanted.height(), (int)(0.92 * available.height())));
}

void qorFitLayoutlessDialog(QDialog* dialog) {
  // Forms with a layout, no children or only zero-size children stay as they are.
  if (!dialog || dialog->layout()) return;
  const QList<QWidget*> children = directChildren(dialog);
  if (children.isEmpty()) return;
  const QRect bound = boundingRect(children);
  if (bound.isEmpty()) return;

  QList<QWidget*> focusOrder;
  // The focus chain is recorded before reparenting, which changes it; only direct children are
  // kept, each once, and 4096 caps the walk.
  for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog && focusOrder.size() <= 4096; w = w->nextInFocusChain())
    if (w->parentWidget() == dialog && !focusOrder.contains(w)) focusOrder.append(w);

  auto* container = new QWidget;
  for (QWidget* child : children) child->setParent(container);
  for (int i = 0; i + 1 < focusOrder.size(); ++i) QWidget::setTabOrder(focusOrder[i], focusOrder[i + 1]);

  // 8 px of margin right and below the lowest and rightmost control.
  container->setMinimumSize(bound.right() + 8, bound.bottom() + 8);
  container->resize(container->minimumSize());

  auto* scrollArea = new QScrollArea(dialog);
  scrollArea->setFrameShape(QFrame::NoFrame);
  // The container grows with the window but not below its minimum; a smaller window scrolls.
  scrollArea->setWidgetResizable(true);
  scrollArea->setWidget(container);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scrollArea);

  // 2 px around the content, cut to the screen.
  const QSize wanted = screenLimited(container->minimumSize() + QSize(2, 2));
  scrollArea->setMinimumSize(wanted);
  dialog->setMinimumSize(wanted);
  dialog->resize(wanted);
  dialog->setSizeGripEnabled(true);
  dialog->installEventFilter(new QorDialogFitter(dialog, container, scrollArea));

  if (debugOn())
    std::fprintf(stderr, "диалог: элементов %d, содержимое %dx%d, окно %dx%d\n", (int)children.size(),
                 container->minimumWidth(), container->minimumHeight(), wanted.width(), wanted.height());
}

// Runs at the first show, when the style and fonts that set the needed sizes are in force.
void qorRefitAfterShow(QDialog* dialog, QWidget* container, QScrollArea* scrollArea) {
  if (!dialog || !container || !scrollArea) return;
  const QList<QWidget*> children = directChildren(container);

  // Frames drawn over controls must not hide them or take their clicks.
  for (QWidget* w : children)
    if (qobject_cast<QLabel*>(w)) w->lower();
  for (QWidget* w : children) {
    auto* g = qobject_cast<QGroupBox*>(w);
    if (!g || g->isCheckable()) continue;
    g->lower();
    g->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  // Each factor is the largest ratio of needed to actual size on its axis; a label 50 px wide
  // needing 60 gives sx 1.2.
  double sx = 1.0, sy = 1.0;
  for (QWidget* w : children) {
    if (w->isHidden() || w->width() <= 0 || w->height() <= 0) continue;
    const QSize need = neededSize(w);
    if (need.width() > w->width()) sx = std::max(sx, (double)need.width() / w->width());
    if (need.height() > w->height()) sy = std::max(sy, (double)need.height() / w->height());
  }
  // Beyond 1.7 the form would outgrow the screen; the scroll area takes the rest.
  bool stretch = true;
  // Capping sx caps sy too; with neither factor above 1 nothing moves.
  if (sx >= 1.7) {
    sx = 1.7;
    sy = std::min(sy, 1.7);
  } else if (sy >= 1.7) {
    sy = 1.7;
  } else if (sx <= 1.0 && sy <= 1.0) {
    stretch = false;
  }
  if (stretch) {
    for (QWidget* w : children) {
      const QRect g = w->geometry();
      // Both edges are scaled and subtracted, so shared edges stay shared: left 10, width 20 at
      // 1.25 give left 13, right 38, width 25.
      const int left = roundHalfAway(g.left() * sx), top = roundHalfAway(g.top() * sy);
      const int width = std::max(1, roundHalfAway((g.left() + g.width()) * sx) - left);
      const int height = std::max(1, roundHalfAway((g.top() + g.height()) * sy) - top);
      w->setGeometry(left, top, width, height);
    }
    if (debugOn()) std::fprintf(stderr, "диалог: растяжение под текст %.2f x %.2f\n", sx, sy);
  }

  // Text boxes of one line's height look like line fields.
  for (QPlainTextEdit* e : dialog->findChildren<QPlainTextEdit*>()) {
    // Boxes taller than 40 px stay multi-line.
    if (e->height() > 40) continue;
    e->document()->setDocumentMargin(0);
    oneLineLook(e);
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
  }
  for (QTextEdit* e : dialog->findChildren<QTextEdit*>()) {
    if (e->height() > 40) continue;
    e->document()->setDocumentMargin(0);
    oneLineLook(e);
    e->setLineWrapMode(QTextEdit::NoWrap);
  }

  // Empty icon-sized labels were the templates' icon places.
  for (QLabel* l : dialog->findChildren<QLabel*>()) {
    if (!l->text().isEmpty() || !l->pixmap().isNull()) continue;
    if (l->width() < 16 || l->width() > 64 || l->height() < 16 || l->height() > 64) continue;
    const QPixmap icon(QStringLiteral(":/icons/appicon.png"));
    // Without the resource image the label stays empty.
    if (!icon.isNull()) l->setPixmap(icon.scaled(l->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }

  // findChildren is recursive, so controls inside group boxes also widen within their own parent.
  for (QWidget* w : container->findChildren<QWidget*>())
    if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) widen(w);

  const QRect bound = boundingRect(directChildren(container));
  if (bound.isEmpty()) return;
  const QSize content(bound.right() + 8, bound.bottom() + 8);
  container->setMinimumSize(content);
  container->resize(content);
  const QSize wanted = screenLimited(content + QSize(2, 2));
  scrollArea->setMinimumSize(wanted);
  dialog->setMinimumSize(wanted);
  // The window only grows, so a size the user made larger is kept.
  if (dialog->width() < wanted.width() || dialog->height() < wanted.height()) dialog->resize(wanted);
}
