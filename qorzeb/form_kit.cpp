#include "form_kit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace qorform {
namespace {
template <class W>
W* place(W* w, const char* name, int x, int y, int width, int height) {
  if (name) w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(x, y, width, height);
  return w;
}
}  // namespace

void frame(QDialog* dialog, const char* name, const char* title, int w, int h) {
  if (dialog->objectName().isEmpty()) dialog->setObjectName(QString::fromLatin1(name));
  dialog->resize(w, h);
  dialog->setMinimumSize(w, h);
  dialog->setMaximumSize(w, h);
  dialog->setWindowTitle(QString::fromLatin1(title));
  QFont font = dialog->font();
  font.setPointSize(8);
  dialog->setFont(font);
}

QGroupBox* group(QWidget* parent, const char* name, const char* title, int x, int y, int w, int h) {
  return place(new QGroupBox(QString::fromLatin1(title), parent), name, x, y, w, h);
}

QLabel* label(QWidget* parent, const char* text, int x, int y, int w, int h) {
  auto* l = place(new QLabel(QString::fromLatin1(text), parent), nullptr, x, y, w, h);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return l;
}

QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w, int h) {
  return place(new QLineEdit(parent), name, x, y, w, h);
}

QPlainTextEdit* plain(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* p = place(new QPlainTextEdit(parent), name, x, y, w, h);
  p->setLineWrapMode(QPlainTextEdit::NoWrap);
  return p;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h, bool isDefault) {
  auto* b = place(new QPushButton(QString::fromLatin1(text), parent), name, x, y, w, h);
  b->setAutoDefault(false);
  b->setDefault(isDefault);
  return b;
}

QCheckBox* check(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h) {
  return place(new QCheckBox(QString::fromLatin1(text), parent), name, x, y, w, h);
}

QRadioButton* radio(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h) {
  return place(new QRadioButton(QString::fromLatin1(text), parent), name, x, y, w, h);
}

void radioGroup(QDialog* dialog, const char* name, std::initializer_list<QAbstractButton*> buttons) {
  auto* g = new QButtonGroup(dialog);
  g->setObjectName(QString::fromLatin1(name));
  for (QAbstractButton* b : buttons) g->addButton(b);
}

void tabOrder(QDialog*, std::initializer_list<QWidget*> widgets) {
  QWidget* previous = nullptr;
  for (QWidget* w : widgets) {
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}
}  // namespace qorform
