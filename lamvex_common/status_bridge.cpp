// The status panes of the main window and the run progress that is derived from their texts.
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStyle>

#include "kernel_doc.h"
#include "main_window.h"
#include "qori18n.h"
#include "rect_node.h"
#include "run_state.h"

namespace {

// Decimal integer of a text, 0 when it is not one or does not fit an int.
int ToInt(const QString& text) {
  // The text is trimmed first, so " 120 " gives 120, while "120 steps" gives 0.
  bool ok = false;
  int value = text.trimmed().toInt(&ok);
  return ok ? value : 0;
}

// Stages 1 to 4 are set by updateProgressFromStatus. Stage 0, set by prepareProgress, falls to the
// default, and so does stage 5 when no time-step total is known.
QString PhaseName(int stage) {
  switch (stage) {
    case 1: return qori18n::tr("задание", "the task");
    case 2: return qori18n::tr("препроцессор", "preprocessor");
    case 3: return qori18n::tr("блоки", "blocks");
    case 4: return qori18n::tr("сетка", "grid");
    default: return qori18n::tr("запуск", "starting");
  }
}

}  // namespace

void QorStatusPaneLabel::setPaneText(const QString& text) {
  setText(text);
  refreshToolTip();
}

bool QorStatusPaneLabel::isCut() const {
  // Compares the text's width in the label's font with the inner width. The tool tip and the "..."
  // ending both depend on this.
  return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

// A zero minimum width lets the status bar shrink the pane instead of widening the window. The
// height stays QLabel's own.
QSize QorStatusPaneLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

// Replaces QLabel's painting: the frame, then one line of text cut at the right to the contents
// width.
void QorStatusPaneLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect area = contentsRect();
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(area, int(alignment()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

// A new width can make the text cut or whole, so the tip is recomputed.
void QorStatusPaneLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  refreshToolTip();
}

void QorStatusPaneLabel::refreshToolTip() {
  // Rich text of about 70 characters a line, so that a long error wraps in the tip instead of
  // running off the screen.
  const int width = fontMetrics().averageCharWidth() * 70;
  // An empty tip removes it when the text fits. With a 7 px average character, the table is 490 px
  // wide.
  setToolTip(isCut() ? QStringLiteral("<table width=\"%1\"><tr><td>%2</td></tr></table>")
                           .arg(width)
                           .arg(text().toHtmlEscaped())
                     : QString());
}

namespace {

// A pane text in the interface language. The step's line "Step:N;<error>" is translated by a
// template that keeps the error as it is: the error is translated on its own.
QString paneText(const QString& text) {
  // Built once. The dot option lets the error part span several lines.
  static const QRegularExpression step(QStringLiteral("^Step:\\d+;(.+)$"), QRegularExpression::DotMatchesEverythingOption);
  QString shown = qori18n::translate(text);
  const QRegularExpressionMatch m = step.match(text);
  // The error is swapped for its own translation only if the translated line still ends with the
  // raw error. Otherwise the translation of the whole line is kept.
  if (m.hasMatch() && shown.endsWith(m.captured(1))) {
    shown.chop(m.captured(1).size());
    shown += qori18n::translate(m.captured(1));
  }
  return shown;
}

}  // namespace

void MainWindow::setStatusPane(int pane, QString text) {
  // Progress is parsed from the raw text before translation, since it looks for fixed prefixes
  // such as "nT:".
  updateProgressFromStatus(pane, text);
  if (pane == 0)
    messageLabel->setPaneText(paneText(text));
  else
    statusPane(pane)->setText(paneText(text));
}

void MainWindow::updateProgressFromStatus(int pane, const QString& text) {
  if (pane == 1) {
    // "nTmax 400" sets the total to 400 and restarts the count for the new step.
    if (text.startsWith(QStringLiteral("nTmax "))) {
      timeStepsTotal = ToInt(text.mid(6));
      timeStepsDone = 0;
      progressStage = 4;
    } else if (text.startsWith(QStringLiteral("nT:"))) {
      // "nT:120(...);..." keeps what lies before the first ';', then before '(', which is "120".
      QString count = text.mid(3).section(';', 0, 0).section('(', 0, 0);
      timeStepsDone = ToInt(count);
      progressStage = 5;
    } else if (text.startsWith(QStringLiteral("nX:")) || text.startsWith(QStringLiteral("nNumNode"))) {
      progressStage = 3;
    }
  } else if (pane == 0) {
    // "prepr" is tested first, so a text that contains it and also starts with "Read" gives stage
    // 2.
    if (text.contains(QStringLiteral("prepr"), Qt::CaseInsensitive))
      progressStage = 2;
    else if (text.startsWith(QStringLiteral("Read"), Qt::CaseInsensitive))
      progressStage = 1;
  }
  refreshProgress();
}

void MainWindow::prepareProgress(unsigned id) {
  QorLamvexWindow* active = activeDocument();
  // When a run is already going, the range and counters are left as they are, so a command during
  // a run does not restart the bar.
  if (!active || active->doc->IsRun()) return;
  firstStep = std::max(1, active->doc->GetnStep());
  // Command 32773 spans from the current step to the rect node's step maximum for the document's
  // path, at least firstStep. Every other command covers one step.
  if (id == 32773)
    lastStep = std::max(firstStep,
                        active->doc->GetRectNode()->GetNStepMax(CString(active->doc->GetPathName().c_str())));
  else
    lastStep = firstStep;
  progressStage = 0;
  timeStepsTotal = 0;
  timeStepsDone = 0;
  shownPercent = -1;
}

// The style is unpolished and polished again so that style-sheet rules that select on "state"
// apply to the new value.
void MainWindow::setStageState(const char* state) {
  stageLabel->setProperty("state", QString::fromLatin1(state));
  stageLabel->style()->unpolish(stageLabel);
  stageLabel->style()->polish(stageLabel);
}

void MainWindow::refreshProgress() {
  QorLamvexWindow* active = activeDocument();
  if (active && active->doc->IsRun()) {
    stageLabel->show();
    setStageState("run");
    const int cur = active->doc->GetnStep();
    // If the document's step passes the prepared last step, the range grows to include it.
    const int last = std::max(lastStep, cur);
    int span = last - firstStep;
    QString stepText;
    // A one-step run has a span of 0 and shows no "Step N of M" prefix.
    if (span < 1)
      span = 0;
    else
      stepText = qori18n::tr("Шаг %1 из %2 · ", "Step %1 of %2 · ").arg(cur).arg(last);
    progressBar->setRange(0, 100);
    progressBar->show();
    if (progressStage == 5 && timeStepsTotal >= 1) {
      double v = std::clamp((double)timeStepsDone / timeStepsTotal, 0.0, 1.0);
      int k = std::max(0, std::min(span, cur - firstStep));
      // Example: firstStep 1, last 3 (span 2), cur 2, 120 of 400 time steps done. Then k=1 and
      // v=0.3, so (1.3/3)*100 gives 43.
      int percent = (int)std::clamp((k + v) / (span + 1) * 100.0, 0.0, 100.0);
      // Taking the maximum keeps the bar from going back when the next step resets timeStepsDone
      // to 0.
      shownPercent = std::max(shownPercent, percent);
      progressBar->setValue(shownPercent);
      stageLabel->setText(stepText + qori18n::tr("Расчёт %1%", "Calculation %1%").arg(shownPercent));
    } else {
      progressBar->setValue(shownPercent < 0 ? 0 : shownPercent);
      stageLabel->setText(stepText + qori18n::tr("Подготовка: %1", "Preparing: %1").arg(PhaseName(progressStage)));
    }
    return;
  }
  // The result is shown only when the bar was visible and passed 98%. A run stopped earlier just
  // hides the bar and the label. An exit code of 2 is marked as an error.
  if (!progressBar->isHidden() && shownPercent > 98) {
    if (GetRunExitCode() == 2) {
      stageLabel->setText(qori18n::tr("Готово с ошибками", "Done with errors"));
      stageLabel->setProperty("state", QStringLiteral("err"));
    } else if (!GetRunWarning().IsEmpty()) {
      stageLabel->setText(qori18n::tr("Готово, есть предупреждения", "Done, with warnings"));
      stageLabel->setProperty("state", QStringLiteral("warn"));
    } else {
      stageLabel->setText(qori18n::tr("Готово", "Done"));
      stageLabel->setProperty("state", QStringLiteral("ok"));
    }
    progressBar->setValue(100);
  } else {
    progressBar->hide();
    stageLabel->hide();
  }
  // setProperty was called directly here, so the style is refreshed for the new state.
  stageLabel->style()->unpolish(stageLabel);
  stageLabel->style()->polish(stageLabel);
}
