// One view of a field document: its own settings, shown frame, data window, playback timer and
// 3-D view. The pane turns document events, view gestures and commands into changes of its
// model (PaneModel) and rebuilds what a change touches.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "field_rhi_view.h"
#include "pane_hud.h"
#include "pane_model.h"

namespace halvix {

class FieldPane : public QWidget {
  Q_OBJECT

 public:
  FieldPane(std::shared_ptr<FieldDocument> doc, const ViewSettings& settings, QWidget* parent = nullptr);

  QString title() const;
  int frameCount() const;
  void setPlaying(bool on);
  void setSpeed(int fps);
  void setFrame(int n);
  void stepFrame(int k);
  bool hasPlasma() const;
  bool epsAvailable() const;
  QString epsUnavailableReason() const;
  void resetZRange();
  QImage grabImage();
  void resetView();
  void applySettings(const ViewSettings& s);
  void toggle(bool& flag);
  void settingsChanged(bool full);
  void rebuildAll();
  void setEpsType(int t);
  void setGain(double g);
  void zoom(int kind);
  void arrow(int dx, int dy);
  void setDefault();
  void reread();
  void translate(int axis, double d);
  void rotate(int axis, double degrees);
  // Information box, and unless infoOnly the scale bars and the message card; then a repaint.
  void updateHud(bool infoOnly);
  void drawLabelsSprite();
  // Rebuilds statusText and timeText and announces them.
  void updateStatus();
  std::vector<LevelInfo> fieldLevels() const;

  PaneModel model;
  FieldRhiView* view = nullptr;
  bool playing = false;
  QTimer playTimer;
  PaneSprites sprites;
  QString statusText;
  QString timeText;

 Q_SIGNALS:
  void statusChanged();
  void stateChanged();
  void requestParameters(const QPoint& globalPos);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refreshHud(bool infoOnly = false);
  void pushCamera();
  void onFramesChanged();
  void onFrameArrived(int n);
  void showFrame(int n);
};

}  // namespace halvix
