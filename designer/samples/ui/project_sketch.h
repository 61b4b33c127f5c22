// A read-only drawing of a task's domain, shapes and ports, fitted into the widget with the
// aspect ratio kept: the preview and the thumbnails of the sample library.
#pragma once

#include "project.h"

#include <QPixmap>
#include <QSize>
#include <QWidget>

class ProjectSketch : public QWidget {
public:
    explicit ProjectSketch(QWidget* parent = nullptr);

    // The project is not owned; the caller keeps it alive while it is shown.
    void setProject(const quz::Project* project);
    static QPixmap render(const quz::Project& project, QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const quz::Project* project_ = nullptr;
};
