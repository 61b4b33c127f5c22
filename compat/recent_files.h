// Services the programs' main windows share, kept in the program's profile: the recent-file
// list with its menu entries, the saved window placement, and the mouse-grab watchdog.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QWidget;

class QorRecentFiles : public QObject {
  Q_OBJECT

 public:
  explicit QorRecentFiles(QObject* parent = nullptr);

  void load();
  void save();
  void add(const QString& path);
  void attachToMenu(QMenu* menu, QAction* before);
  void rebuildMenu();
  const QStringList& files() const { return m_files; }

 signals:
  void fileRequested(const QString& path);

 private:
  QStringList m_files;
  int m_max = 4;
  QMenu* m_menu = nullptr;
  QAction* m_anchor = nullptr;
  QList<QAction*> m_entries;
};

namespace qorui {
// Restores the window's saved geometry on its first show (centres it when none is saved, and
// leaves it alone when QOR_NO_PLACEMENT is set) and saves the geometry on every close.
void keepPlacement(QWidget* window, const QString& key);
void centerOnScreen(QWidget* window);
// Every 500 ms, frees a mouse grab that outlived the pressed buttons.
void installMouseGrabWatchdog(QObject* owner);
// Two paths name the same file when their cleaned absolute paths are equal, letter case
// included: file names on this platform are case-sensitive.
bool samePath(const QString& a, const QString& b);
}  // namespace qorui
