/*
 * Collects the visible texts of a window and its descendant widgets as tab-separated probe lines,
 * with the window first and then findChildren order. A widget that is a window, MDI subwindow or
 * dock adds its title. Every widget adds its tool tip and at most one set of type-specific texts.
 */
#include "probe_texts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QToolBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

QStringList qorui::probeTextLines(QWidget* window, const QString& opener) {
  QStringList lines;
  if (!window) return lines;
  // Blank texts are skipped. Tabs become spaces and newlines become a backslash and n, so each
  // text stays one field of one line.
  const auto add = [&](const char* kind, QString text) {
    if (text.trimmed().isEmpty()) return;
    text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    lines << QStringLiteral("text\t%1\t%2\t%3").arg(opener, QLatin1String(kind), text);
  };
  QList<QWidget*> all = window->findChildren<QWidget*>();
  all.prepend(window);
  for (QWidget* w : all) {
    // Tool bar buttons show their commands' texts, which the probe lists as commands.
    bool excluded = false;
    // Walking up the parents means a qorNoTranslate mark or a tool bar on the widget or any
    // ancestor leaves out its whole subtree.
    for (QWidget* p = w; p && !excluded; p = p->parentWidget())
      excluded = p->property("qorNoTranslate").toBool() || qobject_cast<QToolBar*>(p);
    if (excluded) continue;
    if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w) || qobject_cast<QDockWidget*>(w)) add("title", w->windowTitle());
    add("tip", w->toolTip());
    // The branches are exclusive and checked in this order, so a widget counts as only the first
    // type it matches.
    if (auto* l = qobject_cast<QLabel*>(w)) {
      add("label", l->text());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      add("button", b->text());
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      add("group", g->title());
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      for (int i = 0; i < c->count(); ++i) add("choice", c->itemText(i));
    } else if (auto* t = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < t->count(); ++i) add("tab", t->tabText(i));
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      add("placeholder", e->placeholderText());
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
      // Tree headers come from the header item, while table columns without a header item are
      // skipped.
      if (QTreeWidgetItem* h = tree->headerItem())
        for (int i = 0; i < tree->columnCount(); ++i) add("header", h->text(i));
    } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
      for (int i = 0; i < table->columnCount(); ++i)
        if (QTableWidgetItem* h = table->horizontalHeaderItem(i)) add("header", h->text());
    }
  }
  return lines;
}
