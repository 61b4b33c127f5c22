// The designer's start screen: four cards leading to a new task, an existing file, the sample
// library and the auxiliary file maker.
#pragma once

#include <QWidget>

class StartWindow : public QWidget {
    Q_OBJECT
public:
    explicit StartWindow(QWidget* parent = nullptr);

signals:
    void createRequested();
    void openRequested();
    void samplesRequested();
    void filesRequested();
};
