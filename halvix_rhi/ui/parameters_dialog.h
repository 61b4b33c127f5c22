// Every view parameter of one pane that has no command of its own: the data window and camera,
// axes and labels, the topology display and the two grid layers. The dialog edits a copy; the
// caller applies result() on acceptance and gets each "Apply" through the apply function.
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <functional>

#include "view_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace halvix {

struct ParametersContext {
  QString lengthUnit;
  QString timeUnit;
  double lengthFactor = 1;
  double Xmin = 0;
  double Ymin = 0;
  bool hasPlasma = false;
  bool epsAvailable = false;
  QString epsReason;
  double fieldRangeMin = 0;
  double fieldRangeMax = 0;
  double epsRangeMin = 0;
  double epsRangeMax = 0;
};

class ParametersDialog : public QDialog {
  Q_OBJECT

 public:
  ParametersDialog(const ViewSettings& settings, const ParametersContext& context,
                   std::function<void(const ViewSettings&)> apply, QWidget* parent);

  ViewSettings result();

  ViewSettings settings;
  ParametersContext context;
  std::function<void(const ViewSettings&)> apply;
  QTabWidget* tabs = nullptr;

  // The controls of one axis group.
  struct Axis {
    QCheckBox* autoSize = nullptr;
    QLineEdit* min = nullptr;
    QLineEdit* max = nullptr;
    QDoubleSpinBox* rotation = nullptr;
    QDoubleSpinBox* shift = nullptr;
    QCheckBox* dimension = nullptr;
  };
  // The controls of one layer page.
  struct Layer {
    QCheckBox* surface = nullptr;
    QCheckBox* lines = nullptr;
    QRadioButton* flat = nullptr;
    QRadioButton* relief = nullptr;
    QSpinBox* opacity = nullptr;
    QComboBox* scale = nullptr;
    QLabel* strip = nullptr;
    QCheckBox* smooth = nullptr;
    QCheckBox* autoRange = nullptr;
    QLineEdit* rangeMin = nullptr;
    QLineEdit* rangeMax = nullptr;
    QCheckBox* zScale = nullptr;
  };
  Axis axisX, axisY;
  QCheckBox* axes = nullptr;
  QLabel* axisSample = nullptr;
  QDoubleSpinBox* rotZ = nullptr;
  QDoubleSpinBox* shiftZ = nullptr;
  QDoubleSpinBox* zoom = nullptr;
  QCheckBox* proportional = nullptr;
  std::array<QCheckBox*, 6> topoShow{};
  std::array<QLabel*, 6> topoSwatches{};
  QCheckBox* topoLines = nullptr;
  QCheckBox* topoSurface = nullptr;
  QRadioButton* topoFlat = nullptr;
  QRadioButton* topoRelief = nullptr;
  QCheckBox* sizesBlock = nullptr;
  QCheckBox* sizesLinkList = nullptr;
  QSpinBox* topoOpacity = nullptr;
  Layer epsPage, fieldPage;
  QCheckBox* modulus = nullptr;
  QDoubleSpinBox* heightScale = nullptr;
  QCheckBox* rangePerFrame = nullptr;
  QButtonGroup* epsType = nullptr;

 private:
  QWidget* buildPlace();
  QWidget* buildTopology();
  QWidget* buildLayer(bool field);
  void load();
  void store();
  void updateEnables();
  void refreshSwatches();
  Layer& page(bool field) { return field ? fieldPage : epsPage; }
  LayerSettings& layer(bool field) { return field ? settings.fieldLayer : settings.epsLayer; }
};

// The block-kind names in colour-index order.
extern const char* const kTopoNames[6];

}  // namespace halvix
