// The auxiliary file maker: side files of a task made by hand. Its permittivity tab makes a ".eps"
// grid file from a formula, maps it, and reads an existing one back. Changes no task.
#pragma once

#include "epsfile.h"
#include "project.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The colour map of a permittivity grid, one square per node, y upwards.
class EpsMapView : public QWidget {
public:
    explicit EpsMapView(QWidget* parent = nullptr);
    void setField(const quz::EpsGrid& grid, const QList<double>& values);
    void clear();
    bool hasValues() const { return !values.isEmpty(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quz::EpsGrid grid;
    QList<double> values;
    double lo = 0;
    double hi = 0;
};

class FileMakerDialog : public QDialog {
    Q_OBJECT
public:
    FileMakerDialog(const quz::Project& project, QWidget* parent);

    // The largest grid the permittivity tab evaluates, maps or writes (nodes).
    static constexpr double kMaxEpsNodes = 16e6;

private:
    QWidget* buildEpsTab();
    quz::EpsGrid epsGrid() const;
    // Nodes of the fields' grid, counted before any of it is built.
    double epsNodeCount() const;
    // The formula's increments over the grid; empty with the reason in error.
    QList<double> formulaValues(const quz::EpsGrid& grid, QString* error) const;
    void refreshEps();
    void saveEps();
    void openEpsFile();

    quz::Project project;
    QTabWidget* tabs = nullptr;
    QLineEdit* epsFormula = nullptr;
    QDoubleSpinBox* epsDelta = nullptr;
    QCheckBox* centred = nullptr;
    QDoubleSpinBox* xFrom = nullptr;
    QDoubleSpinBox* xTo = nullptr;
    QDoubleSpinBox* yFrom = nullptr;
    QDoubleSpinBox* yTo = nullptr;
    QLineEdit* epsName = nullptr;
    EpsMapView* map = nullptr;
    QLabel* epsSummary = nullptr;
    QLabel* epsStatus = nullptr;
    QLabel* openedLabel = nullptr;
    QPushButton* backButton = nullptr;
    QList<double> fileValues;
    quz::EpsGrid fileGrid;
};
