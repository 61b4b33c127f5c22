// What the shell takes from the editors, the sample catalogue and the 3-D import, which live in
// libraries of their own: each registers itself in these hooks at start-up. The shell offers
// only what is registered, so a build without one of them shows no button that does nothing.
#pragma once

#include "canvas_types.h"
#include "emit.h"
#include "project.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace quz::seams {

// A page that edits the wizard's project in place through a pointer it does not own
// (the run plan page "What to compute").
class ProjectPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setProject(Project* project) = 0;
    virtual void refresh() = 0;

signals:
    void aboutToEdit();
    void edited();
};

// The side panel of the geometry page: the editor of the element selected on the canvas. It
// edits the project in place through a pointer it does not own.
class PropertyPanelBase : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setProject(Project* project) = 0;
    virtual void showSelection(const Selection& selection) = 0;
    // The join button; an empty reason leaves the panel's own explanation as its tool tip.
    virtual void setMergeEnabled(bool enabled, const QString& reason) = 0;

signals:
    void aboutToEdit();
    void edited();
    void fullPropertiesRequested(int id);
    void duplicateRequested();
    void deleteRequested();
    void filletRequested(double radius);
    void mergeRequested();
};

// The sample library page of the page stack.
class SamplesPageBase : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void backRequested();
    void openRequested(const quz::Project& p, const QMap<QString, QByteArray>& companions);
};

// An accepted section of a 3-D model: shapes already numbered from the project's next free id.
struct Import {
    QList<Shape> shapes;
    QStringList notes;
    bool boxChanged = false;
    Box box;
    QString provenance;
};
enum class ImportOutcome { NotRead, Rejected, Accepted };

struct Hooks {
    std::function<ProjectPage*()> runPlanPage;
    std::function<PropertyPanelBase*()> propertyPanel;
    // Modal editors of one element; true when accepted, the element then holds the edited copy.
    std::function<bool(QWidget* parent, Shape* shape, Kernel kernel)> editShape;
    std::function<bool(QWidget* parent, Port* port, const Project& project, double* wantedFreq)> editPort;
    std::function<void(QWidget* parent)> calculator;
    std::function<void(QWidget* parent, const Project& project)> fileMaker;

    std::function<SamplesPageBase*()> samplesPage;
    std::function<QString()> userSamplesRoot;
    std::function<WriteResult(const QString& title, const QString& description, const Project& project,
                              const QMap<QString, QByteArray>& companions, QString* folder)>
        saveUserSample;

    std::function<QString()> meshFileFilter;
    std::function<ImportOutcome(QWidget* parent, const Project& project, const QString& path, Import* result,
                                QString* error)>
        import3D;
};

Hooks& hooks();

}  // namespace quz::seams
