// The auxiliary file maker: side files of a task made by hand. Its signal tab designs an incident
// wave (a built-in waveform or a table of points), previews it as a port of a task with the tab's
// DELTA and TIME receives it, writes the ".sig" file and reads one back. Its permittivity tab makes
// a ".eps" grid file from a formula, maps it, and reads an existing one back. Changes no task.
#pragma once

#include "editor_kit.h"
#include "epsfile.h"
#include "project.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointF>

#include <optional>

class QCheckBox;
class NumberBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class SignalGallery;
class SignalPreview;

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

    // Rows the table may take from a waveform; more are coarsened to this.
    static constexpr int kMaxTableRows = 50000;

private:
    QWidget* buildSignalTab();
    QWidget* buildWaveParams();
    QWidget* buildTableGroup();
    QWidget* buildTaskGroup();
    quz::Waveshape waveshape() const;
    void showRows(quz::Waveform waveform);
    void pullTable();
    void pushTable();
    // Replaces both lists; the points are put in time order, as the kernel reads them.
    void takePoints(QList<QPointF> newPoints, const QList<double>& newTones);
    void showTable(const QList<QPointF>& newPoints, const QList<double>& newTones);
    void addRow();
    void deleteRow();
    void clearTable();
    void loadTable();
    void tableFromCurrentShape();
    bool warnToneCut();
    void refreshSignal();
    quz::Project signalProject() const;
    void saveSignal();
    void openSignalFile(const QString& path);
    // The text of a file the user picked; false (with the box shown) when it does not open.
    bool readSignalText(const QString& path, QString* text);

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

    SignalGallery* gallery = nullptr;
    SignalPreview* preview = nullptr;
    NumberBox* ampBox = nullptr;
    NumberBox* startBox = nullptr;
    NumberBox* durBox = nullptr;
    NumberBox* f1Box = nullptr;
    NumberBox* f2Box = nullptr;
    QSpinBox* toneBox = nullptr;
    QSpinBox* periodBox = nullptr;
    NumberBox* tauBox = nullptr;
    NumberBox* riseBox = nullptr;
    NumberBox* fallBox = nullptr;
    QLineEdit* formulaEdit = nullptr;
    QGroupBox* tableGroup = nullptr;
    QTableWidget* table = nullptr;
    QLabel* tableInfo = nullptr;
    NumberBox* sigDelta = nullptr;
    NumberBox* sigTime = nullptr;
    QLineEdit* sigName = nullptr;
    QLabel* sigSummary = nullptr;
    QLabel* sigWarnings = nullptr;
    // Set while pushTable writes the table, so that its change notifications do not read it back.
    bool filling = false;
    // The custom table: (t ns, a) in time order, and the "#FREQ" tones (GHz) that travel with it.
    QList<QPointF> points;
    QList<double> tones;
    // Field -> label of its form row, so a row is hidden and shown whole.
    QHash<QWidget*, QWidget*> rowLabels;
    std::optional<editorkit::FormRows> waveRows;

    QLineEdit* epsFormula = nullptr;
    NumberBox* epsDelta = nullptr;
    QCheckBox* centred = nullptr;
    NumberBox* xFrom = nullptr;
    NumberBox* xTo = nullptr;
    NumberBox* yFrom = nullptr;
    NumberBox* yTo = nullptr;
    QLineEdit* epsName = nullptr;
    EpsMapView* map = nullptr;
    QLabel* epsSummary = nullptr;
    QLabel* epsStatus = nullptr;
    QLabel* openedLabel = nullptr;
    QPushButton* backButton = nullptr;
    QList<double> fileValues;
    quz::EpsGrid fileGrid;
};
