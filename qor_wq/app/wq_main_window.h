// The pattern viewer's main window: the graph viewers' shell with the pattern viewer's menus,
// toolbar and documents.
#pragma once

#include "graph_main_window.h"

class MainWindow : public QorGraphMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

 public slots:
  void onAbout() override;

 protected:
  void createMenus() override;
  void createToolBar() override;
  QorGraphDocumentParts makeDocumentWindow(const QByteArray& path, const QByteArray& title) override;
  void destroyDocumentWindow(CDocument* doc, CScrollView* view) override;
  QString newDocumentPrefix() const override { return QStringLiteral("QORKVOS"); }
  QString openFilter() const override { return QStringLiteral("QORKVOS (*.dat *.dop *.$op);;All Files (*.*)"); }
  bool canShow(const QByteArray& path, QString* why) const override;
};

// Whether the pattern viewer reads the file: a graph document of its own, or an emitter file
// (read as its curve would be, nothing written); why not otherwise, in the interface language.
bool QorWqCanShow(const QByteArray& path, QString* why);

// The program: application, theme, main window, the first argument opened.
int qMain(int argc, char** argv);
