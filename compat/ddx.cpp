// Data exchange between dialog members and controls. A value that a control cannot give
// (not a number, out of range) is refused with a message naming the field, and the member
// keeps its value: a silently zeroed parameter would run a wrong simulation.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStackedWidget>
#include <QTabWidget>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "common_dialogs.h"
#include "dialog.h"
#include "qori18n.h"

namespace {
// The control of an exchange, or null when there is nothing to exchange with.
QWidget* controlOf(CDataExchange* dx, int controlId) {
  if (!dx || !dx->m_pDlgWnd || dx->m_bFailed) return nullptr;
  dx->m_idLastControl = (UINT)controlId;
  return dx->m_pDlgWnd->GetDlgItem(controlId)->qorWidget();
}

bool saving(const CDataExchange* dx) { return dx->m_bSaveAndValidate != 0; }

// What the user knows the field by: the label that names it, else its accessible name, else
// its object name in the form.
QString fieldName(const CDataExchange* dx) {
  QWidget* dialog = dx->m_pDlgWnd ? dx->m_pDlgWnd->qorDialog() : nullptr;
  QWidget* w = findControl(dialog, dx->m_idLastControl);
  if (!w) return QString::number(dx->m_idLastControl);
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->buddy() != w) continue;
    QString text = label->text().remove(QLatin1Char('&')).trimmed();
    if (text.endsWith(QLatin1Char(':'))) text.chop(1);
    if (!text.isEmpty()) return text;
  }
  if (!w->accessibleName().isEmpty()) return w->accessibleName();
  return w->objectName();
}

void refuse(CDataExchange* dx, const QString& why) {
  dx->Fail(qori18n::tr("Поле «%1»: %2", "Field \"%1\": %2").arg(fieldName(dx), why));
}

QString numberText(double v) { return QString::number(v, 'g', 15); }

void refuseWholeNumber(CDataExchange* dx, const QString& text, long long minimum, long long maximum) {
  if (text.isEmpty())
    refuse(dx, qori18n::tr("введите целое число от %1 до %2.", "enter a whole number from %1 to %2.")
                   .arg(minimum)
                   .arg(maximum));
  else
    refuse(dx, qori18n::tr("«%1» не является целым числом от %2 до %3.", "\"%1\" is not a whole number from %2 to %3.")
                   .arg(text, QString::number(minimum), QString::number(maximum)));
}

void refuseNumber(CDataExchange* dx, const QString& text) {
  if (text.isEmpty())
    refuse(dx, qori18n::tr("введите число.", "enter a number."));
  else
    refuse(dx, qori18n::tr("«%1» не является числом.", "\"%1\" is not a number.").arg(text));
}

// Base-10 integer of the signed 32-bit range, blanks around it allowed.
bool readInt32(CDataExchange* dx, QWidget* w, int* out) {
  const QString text = widgetText(w).trimmed();
  bool ok = false;
  const long long v = text.toLongLong(&ok, 10);
  if (!ok || v < INT_MIN || v > INT_MAX) {
    refuseWholeNumber(dx, text, INT_MIN, INT_MAX);
    return false;
  }
  *out = (int)v;
  return true;
}

// A finite number with "." as decimal point, whatever the locale.
bool readDouble(CDataExchange* dx, QWidget* w, double* out) {
  const QString text = widgetText(w).trimmed();
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double v = c.toDouble(text, &ok);
  if (!ok || !std::isfinite(v)) {
    refuseNumber(dx, text);
    return false;
  }
  *out = v;
  return true;
}

// "%g", with more digits only where six would change the value when it is read back, so that
// a dialog shown and confirmed leaves its members as they were.
template <class T>
QString exactText(T v) {
  QString s;
  for (int digits = 6; digits <= 17; ++digits) {
    s = QString::asprintf("%.*g", digits, (double)v);
    if ((T)QLocale::c().toDouble(s) == v) break;
  }
  return s;
}

// Whole numbers are read in the signed 32-bit range whatever the member's type; an unsigned
// member is shown and read as a signed number, as the classic exchange did (minus one stands
// for the largest value).
template <class T>
void exchangeWholeNumber(CDataExchange* dx, int controlId, T& value) {
  QWidget* w = controlOf(dx, controlId);
  if (!w) return;
  if (saving(dx)) {
    int v;
    if (readInt32(dx, w, &v)) value = (T)v;
  } else if (std::is_unsigned<T>::value) {
    setWidgetText(w, QString::number((int)value));
  } else {
    setWidgetText(w, QString::number(value));
  }
}

template <class T>
void exchangeDecimal(CDataExchange* dx, int controlId, T& value) {
  QWidget* w = controlOf(dx, controlId);
  if (!w) return;
  if (!saving(dx)) {
    setWidgetText(w, exactText(value));
    return;
  }
  double v;
  if (!readDouble(dx, w, &v)) return;
  if (std::fabs(v) > (double)std::numeric_limits<T>::max()) {
    refuse(dx, qori18n::tr("введите число от %1 до %2.", "enter a number from %1 to %2.")
                   .arg(numberText(-(double)std::numeric_limits<T>::max()), numberText((double)std::numeric_limits<T>::max())));
    return;
  }
  value = (T)v;
}

QList<QAbstractButton*> groupOrder(QAbstractButton* first, QButtonGroup* group) {
  QList<QAbstractButton*> buttons;
  QWidget* w = first;
  for (int step = 0; w && step < 4096; ++step) {
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (b && b->group() == group && !buttons.contains(b)) buttons.append(b);
    w = w->nextInFocusChain();
    if (w == first) break;
  }
  for (QAbstractButton* b : group->buttons())
    if (!buttons.contains(b)) buttons.append(b);
  return buttons;
}

void checkExactly(const QList<QAbstractButton*>& buttons, int index) {
  // An exclusive button refuses to be unchecked; for a moment none of them is exclusive.
  for (int i = 0; i < buttons.size(); ++i) {
    QAbstractButton* b = buttons[i];
    const bool autoExclusive = b->autoExclusive();
    b->setAutoExclusive(false);
    b->setChecked(i == index);
    b->setAutoExclusive(autoExclusive);
  }
}
}  // namespace

void CDataExchange::Fail(const QString& message) {
  if (m_bFailed) return;
  m_bFailed = TRUE;
  QWidget* w = m_pDlgWnd ? findControl(m_pDlgWnd->qorDialog(), m_idLastControl) : nullptr;
  // A field on a tab that is not shown (a property page, a tabbed form) is brought forward
  // before the message, so that the user sees which field it is about.
  for (QWidget* p = w; p && p->parentWidget(); p = p->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
    if (!stack) continue;
    if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
      tabs->setCurrentWidget(p);
    else
      stack->setCurrentWidget(p);
  }
  qorMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
  if (!w) return;
  w->setFocus();
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
}

void DDX_Control(CDataExchange* dx, int controlId, CWndCtrl& control) {
  QWidget* w = nullptr;
  if (dx && dx->m_pDlgWnd) w = dx->m_pDlgWnd->GetDlgItem(controlId)->qorWidget();
  control.qorSetWidget(w);
}

void DDX_Check(CDataExchange* dx, int controlId, int& value) {
  auto* b = qobject_cast<QAbstractButton*>(controlOf(dx, controlId));
  if (!b) return;
  if (saving(dx))
    value = b->isChecked() ? 1 : 0;
  else
    b->setChecked(value != 0);
}

void DDX_Radio(CDataExchange* dx, int firstControlId, int& value) {
  auto* first = qobject_cast<QAbstractButton*>(controlOf(dx, firstControlId));
  if (!first) return;
  if (QButtonGroup* group = first->group()) {
    const QList<QAbstractButton*> buttons = groupOrder(first, group);
    if (saving(dx)) {
      value = -1;
      for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked()) value = i;
    } else {
      const bool exclusive = group->exclusive();
      group->setExclusive(false);
      checkExactly(buttons, value);
      group->setExclusive(exclusive);
    }
    return;
  }
  QList<QAbstractButton*> buttons;
  for (int id = firstControlId; id < firstControlId + 66; ++id) {
    auto* b = qobject_cast<QAbstractButton*>(dx->m_pDlgWnd->GetDlgItem(id)->qorWidget());
    if (!b) break;
    buttons.append(b);
  }
  if (saving(dx)) {
    for (int i = 0; i < buttons.size(); ++i)
      if (buttons[i]->isChecked()) value = i;
  } else {
    checkExactly(buttons, value);
  }
}

void DDX_Text(CDataExchange* dx, int controlId, int& value) { exchangeWholeNumber(dx, controlId, value); }

void DDX_Text(CDataExchange* dx, int controlId, long& value) { exchangeWholeNumber(dx, controlId, value); }

void DDX_Text(CDataExchange* dx, int controlId, unsigned& value) { exchangeWholeNumber(dx, controlId, value); }

void DDX_Text(CDataExchange* dx, int controlId, double& value) { exchangeDecimal(dx, controlId, value); }

void DDX_Text(CDataExchange* dx, int controlId, float& value) { exchangeDecimal(dx, controlId, value); }

void DDX_Text(CDataExchange* dx, int controlId, CString& value) {
  QWidget* w = controlOf(dx, controlId);
  if (!w) return;
  if (saving(dx))
    value = CString(qorTextTo8Bit(widgetText(w)).constData());
  else
    setWidgetText(w, qorTextFrom8Bit(value));
}

void DDX_Text(CDataExchange* dx, int controlId, char* buffer, int size) {
  QWidget* w = controlOf(dx, controlId);
  if (!w || !buffer) return;
  if (saving(dx)) {
    if (size < 1) return;
    const QByteArray bytes = qorTextTo8Bit(widgetText(w));
    const int n = qorCut8Bit(bytes.constData(), (int)bytes.size(), size - 1);
    std::memcpy(buffer, bytes.constData(), (size_t)n);
    buffer[n] = 0;
  } else {
    const size_t length = size > 0 ? strnlen(buffer, (size_t)size) : std::strlen(buffer);
    setWidgetText(w, qorTextFrom8Bit(std::string(buffer, length).c_str()));
  }
}

void DDV_MaxChars(CDataExchange* dx, CString& value, int count) {
  if (!dx || !saving(dx) || dx->m_bFailed) return;
  const int length = value.GetLength();
  const int n = qorCut8Bit(value, length, count);
  if (n < length) value = CString(std::string(value.GetString(), (size_t)n).c_str());
}

void DDV_MaxChars(CDataExchange* dx, char* buffer, int count) {
  if (!dx || !buffer || !saving(dx) || dx->m_bFailed) return;
  const int length = (int)std::strlen(buffer);
  const int n = qorCut8Bit(buffer, length, count);
  if (n < length) buffer[n] = 0;
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum) {
  if (!dx || !saving(dx) || dx->m_bFailed) return;
  if (value < minimum || value > maximum)
    refuse(dx, qori18n::tr("введите целое число от %1 до %2.", "enter a whole number from %1 to %2.")
                   .arg(minimum)
                   .arg(maximum));
}

void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double minimum, double maximum) {
  if (!dx || !saving(dx) || dx->m_bFailed) return;
  if (!(value >= minimum && value <= maximum))
    refuse(dx, qori18n::tr("введите число от %1 до %2.", "enter a number from %1 to %2.")
                   .arg(numberText(minimum), numberText(maximum)));
}
