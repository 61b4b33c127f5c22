// The modal dialog with every property of one port: placement, matching eps, excitation by the
// kernel formula or by a signal file, and a preview of what arrives. It edits a copy; the caller
// writes port() back on acceptance and applies wantedFreq().
#pragma once

#include "editor_kit.h"
#include "project.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointF>

#include <optional>

class QCheckBox;
class QComboBox;
class NumberBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class SignalGallery;
class SignalPreview;

// PortDialog keeps the port being edited and the project it belongs to. It also keeps one pointer
// per child widget, and each of those pointers starts out null.
class PortDialog : public QDialog {
    Q_OBJECT
public:
    // The port comes in by const reference, while the project member is a non-owning const
    // pointer.
    PortDialog(const quz::Port& port, const quz::Project& project, QWidget* parent);
    // port() is const, so it assembles its result without changing the dialog's state.
    quz::Port port() const;
    double wantedFreq() const;

public slots:
    // Being a public slot, refresh can be connected directly to signals of other objects.
    void refresh();

private:
    void buildPlacement(QWidget* contents);
    void buildExcitation(QWidget* contents);
    void buildPreview(QWidget* contents);
    void loadTableFromFile();
    void onSideChanged();
    // scale defaults to 1.
    double kept(const NumberBox* box, double stored, double scale = 1) const;

    // Held by value, so the edits made in the dialog never reach the caller's port unless the
    // caller writes port() back.
    quz::Port original;
    const quz::Project* project;
    QList<QPointF> tablePoints;
    QList<double> tones;
    // Keys and values are plain non-owning widget pointers.
    QHash<QWidget*, QWidget*> rowLabels;
    // Stays empty until a FormRows value is assigned.
    std::optional<editorkit::FormRows> waveRows;
    QHash<const NumberBox*, double> shown;
    // Starts true for every new dialog.
    bool planeKept = true;

    QLineEdit* nameEdit = nullptr;
    QComboBox* sideCombo = nullptr;
    NumberBox* fromBox = nullptr;
    NumberBox* toBox = nullptr;
    QCheckBox* epsAutoBox = nullptr;
    NumberBox* epsBox = nullptr;
    QLabel* epsNote = nullptr;
    QLabel* apertureNote = nullptr;
    QRadioButton* activeButton = nullptr;
    QRadioButton* passiveButton = nullptr;
    QComboBox* modeCombo = nullptr;
    QRadioButton* formulaButton = nullptr;
    QRadioButton* fileButton = nullptr;
    QStackedWidget* stack = nullptr;
    QComboBox* kindCombo = nullptr;
    NumberBox* ampBox = nullptr;
    NumberBox* phaseBox = nullptr;
    NumberBox* centerBox = nullptr;
    NumberBox* durBox = nullptr;
    SignalGallery* gallery = nullptr;
    NumberBox* wAmpBox = nullptr;
    NumberBox* wStartBox = nullptr;
    NumberBox* wDurBox = nullptr;
    NumberBox* f1Box = nullptr;
    NumberBox* f2Box = nullptr;
    QSpinBox* toneBox = nullptr;
    QSpinBox* periodBox = nullptr;
    NumberBox* widthBox = nullptr;
    NumberBox* riseBox = nullptr;
    NumberBox* fallBox = nullptr;
    QLineEdit* formulaEdit = nullptr;
    QWidget* tableRow = nullptr;
    QLabel* tableSummary = nullptr;
    QLineEdit* fileNameEdit = nullptr;
    QLabel* sigNote = nullptr;
    SignalPreview* preview = nullptr;
    QLabel* taskFileLabel = nullptr;
    QLabel* hintLabel = nullptr;
};
