// What a field pane shows as flat text over its 3-D picture: the scene labels, the information
// box, the two colour-scale bars and the message card, each painted into a screen-space image
// (a sprite); and the pane's two status texts and the colour levels of its field scale. The texts
// and sizes are computed from the pane's model alone, so they are checked without a window.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector3D>

#include <array>
#include <functional>
#include <vector>

#include "pane_model.h"

namespace halvix {

struct Sprite {
  QImage image;  // RGBA8888 premultiplied, tagged with the view's device pixel ratio
  double x = 0, y = 0;  // top-left corner in logical pixels of the view
  double w = 0, h = 0;
  qint64 version = 0;  // grows with every new image
  bool visible = true;
};

// Fixed roles of the pane's five sprites, drawn in this order.
enum SpriteRole { LabelsSprite = 0, InfoSprite = 1, FieldScaleSprite = 2, EpsScaleSprite = 3, CardSprite = 4 };
using PaneSprites = std::array<Sprite, 5>;

struct LevelInfo {
  QColor color;
  double value = 0;  // the field value at which the level begins
};

struct HudInfo {
  QString title;  // empty: no box
  QStringList lines;
};

struct HudCard {
  QString title;  // empty: no card
  QString body;
  bool warning = true;  // amber title
};

// A HUD text in the interface language: the dictionary translates it line by line.
QString hudText(const QString& text);

// The ε type that the layers really show: 0 unless the loaded topology holds the plasma grids.
int effectiveEpsType(const PaneModel& m);
HudInfo hudInfo(const PaneModel& m);
// Why a series is shown only up to its last indexed frame (its information line); empty when the
// index reached the end of the file.
QString seriesEndText(const FieldDocument& doc);
QColor hudLineColor(int index, const QString& line);
HudCard hudCard(const PaneModel& m);
// Status bar texts: the window, probe or error line, and the step and time line.
void paneStatusTexts(const PaneModel& m, QString* status, QString* time);
// The 20 colour levels of the field scale, lowest first.
std::vector<LevelInfo> paneFieldLevels(const PaneModel& m);
// Height of a scale bar in a view of the given logical height.
double scaleBarHeight(double viewHeight);

// The painters; sizes are logical pixels, dpr the view's device pixel ratio.
QImage spriteImage(double w, double h, qreal dpr);
void paintInfoBox(Sprite* sprite, const HudInfo& info, qreal dpr);
// Returns the width used, 0 when not shown.
double paintScaleBar(Sprite* sprite, bool shown, ScaleKind kind, const ColorTable& colors, int bands, bool modulus,
                     double lo, double hi, const QString& title, double rightEdge, double viewHeight, qreal dpr);
void paintCard(Sprite* sprite, const HudCard& card, double viewWidth, double viewHeight, qreal dpr);
void paintLabels(Sprite* sprite, const std::vector<SceneLabel>& labels, const QFont& font,
                 const std::function<bool(const QVector3D&, QPointF*)>& project, double viewWidth, double viewHeight,
                 qreal dpr);
// Information box, and unless infoOnly also the scale bars and the card.
void paintHud(PaneSprites* sprites, const PaneModel& m, bool infoOnly, double viewWidth, double viewHeight, qreal dpr);

}  // namespace halvix
