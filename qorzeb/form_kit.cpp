/*
 * Small builders for layout-less Qt forms. Each widget gets its parent, an object name and a fixed
 * geometry, so the forms can look controls up by name and the parent owns what is created.
 */
#include "form_kit.h"

#include <QButtonGroup>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qorform {

QPlainTextEdit* plain(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* p = new QPlainTextEdit(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setGeometry(x, y, w, h);
  p->setLineWrapMode(QPlainTextEdit::NoWrap);
  return p;
}

QPushButton* defaultButton(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h) {
  QPushButton* b = button(parent, name, text, x, y, w, h);
  b->setDefault(true);
  return b;
}

// The group is a child of the dialog, so it lives as long as the dialog does.
void radioGroup(QDialog* dialog, const char* name, std::initializer_list<QAbstractButton*> buttons) {
  auto* g = new QButtonGroup(dialog);
  g->setObjectName(QString::fromLatin1(name));
  for (QAbstractButton* b : buttons) g->addButton(b);
}

// Each widget is chained after the one before it; a list of fewer than two widgets sets nothing.
void tabOrder(std::initializer_list<QWidget*> widgets) {
  QWidget* previous = nullptr;
  for (QWidget* w : widgets) {
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}
}  // namespace qorform
