// The widget that shows one scroll view: paints it through a CDC, passes mouse and timer events
// to its handlers, keeps its scroll sizes, and carries repaints, message boxes and status texts
// from worker threads to the GUI thread.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QList>
#include <QRect>
#include <QMap>
#include <QMutex>
#include <QString>

#include "wnd.h"

class QWidget;

class MfcViewWidget : public QAbstractScrollArea, public MfcQtHost {
  Q_OBJECT

 public:
  explicit MfcViewWidget(QWidget* parent = nullptr);
  ~MfcViewWidget() override;

  void setView(CScrollView* view);
  CScrollView* view() const { return m_view; }
  void initialUpdate();
  void setDocumentBackground(const QColor& colour);
  QColor documentBackground() const { return m_background; }

  void hostInvalidate(const tagRECT* rect, int erase) override;
  void hostUpdateWindow() override;
  void hostGetClientRect(tagRECT* rect) const override;
  void hostSetCapture() override;
  void hostReleaseCapture() override;
  unsigned hostSetTimer(unsigned id, unsigned elapseMs) override;
  BOOL hostKillTimer(unsigned id) override;
  int hostMessageBox(const char* text, const char* caption, unsigned type) override;
  void hostSetScrollSizes(const tagSIZE& total, const tagSIZE& page, const tagSIZE& line) override;
  tagPOINT hostScrollPosition() const override;
  void hostScrollToPosition(const tagPOINT& point) override;
  void hostSetStatusText(int pane, const char* text) override;
  // The texts the last paint had to shorten, with where they stand; their tool tips.
  struct ShortenedText {
    QRect rect;
    QString text;
  };
  const QList<ShortenedText>& shortenedTexts() const { return m_shortened; }
  int hostLogicalDpiX() const override;
  int hostLogicalDpiY() const override;

 signals:
  void statusTextChanged(int pane, const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  bool inOwnThread() const;
  void scheduleRepaint();
  void flushPendingStatus();
  CPoint viewPoint(const QMouseEvent* event) const;

  CScrollView* m_view = nullptr;
  bool m_painting = false;
  QColor m_background{0x0a, 0x0e, 0x16};
  QMap<int, QString> m_pendingStatus;
  qint64 m_lastDelivery = 0;
  QMutex m_statusLock;
  bool m_flushScheduled = false;
  QMap<int, unsigned> m_timers;
  bool m_initialUpdateDone = false;
  QList<ShortenedText> m_shortened;
};

// Shows the message boxes of the view hosts, in the GUI thread. Tests install their own
// answerer so that no box ever waits for a user; null restores the default modal box, which
// runs through qorRunModal and so is answered by the dialog answerer as well.
typedef void (*QorViewMessageBoxFn)(QWidget* parent, const QString& caption, const QString& text);
void qorSetViewMessageBox(QorViewMessageBoxFn fn);
