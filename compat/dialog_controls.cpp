/*
 * Moves text and state between 8-bit caller buffers and Qt widgets. qorTextFrom8Bit and
 * qorTextTo8Bit convert encodings, widgetText and setWidgetText pick the text property by widget
 * class, and copyText joins them with qorCut8Bit to fill fixed-size buffers. CWndCtrl and
 * CProgressCtrl act on a wrapped widget that may be null. GetDC and ReleaseDC pair up through a
 * table keyed by the CDC pointer: drawing goes into an offscreen pixmap that appears only when
 * released on a label.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStringDecoder>
#include <QTextEdit>

#include <cstring>
#include <map>
#include <memory>

#include "dialog.h"
#include "qori18n.h"

QString qorTextFrom8Bit(const char* text) {
  // Null and empty both give an empty string.
  if (!text || !*text) return QString();
  const QByteArray bytes(text);
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString s = utf8.decode(bytes);
  // Text that decodes as UTF-8 without error is kept; any invalid sequence makes the whole text be
  // read as CP1251.
  if (!utf8.hasError()) return s;
  return qorFromCp1251(text, -1);
}

QByteArray qorTextTo8Bit(const QString& text) { return text.toUtf8(); }

int qorCut8Bit(const char* text, int length, int maxBytes) {
  // A negative limit counts as 0; a length within the limit comes back unchanged, and a negative
  // length as 0.
  if (maxBytes < 0) maxBytes = 0;
  if (!text || length <= maxBytes) return length < 0 ? 0 : length;
  // Back to the lead byte of the character the cut falls into; bytes that do not form
  // UTF-8 (CP1251 punctuation looks like continuation bytes) are cut where asked.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  int lead = maxBytes;
  while (lead > 0 && maxBytes - lead < 3 && (bytes[lead] & 0xC0) == 0x80) --lead;
  // lead equal to maxBytes means the cut falls on a character start; no lead byte within reach
  // means the bytes are cut where asked.
  if (lead < maxBytes && bytes[lead] >= 0xC0) {
    const int size = bytes[lead] >= 0xF0 ? 4 : bytes[lead] >= 0xE0 ? 3 : 2;
    if (lead + size > maxBytes) return lead;
  }
  return maxBytes;
}

// Widgets without a text property give an empty string.
QString widgetText(const QWidget* w) {
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
  if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText();
  if (auto* t = qobject_cast<const QTextEdit*>(w)) return t->toPlainText();
  return QString();
}

void setWidgetText(QWidget* w, const QString& text) {
  if (!w) return;
  auto* lineEdit = qobject_cast<QLineEdit*>(w);
  auto* plain = qobject_cast<QPlainTextEdit*>(w);
  // Display-only means disabled, or a read-only line or plain edit; only those show translated
  // text, while editable fields keep the caller's text exactly so values read back unchanged.
  // Labels are always translated, buttons, combos and rich edits never.
  const bool displayOnly = !w->isEnabled() || (lineEdit && lineEdit->isReadOnly()) || (plain && plain->isReadOnly());
  if (lineEdit)
    lineEdit->setText(displayOnly ? qori18n::translate(text) : text);
  else if (plain)
    plain->setPlainText(displayOnly ? qori18n::translate(text) : text);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(qori18n::translate(text));
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(text);
  else if (auto* c = qobject_cast<QComboBox*>(w))
    c->setCurrentText(text);
  else if (auto* t = qobject_cast<QTextEdit*>(w))
    t->setPlainText(text);
}

namespace {
// A widget's text into a caller's buffer, cut to the buffer without splitting a character.
int copyText(const QWidget* w, char* buffer, int size) {
  // A buffer of size n takes at most n-1 bytes plus the terminating zero, so size 1 gives an empty
  // string; the count excludes the zero.
  if (!buffer || size < 1) return 0;
  const QByteArray bytes = qorTextTo8Bit(widgetText(w));
  const int n = qorCut8Bit(bytes.constData(), (int)bytes.size(), size - 1);
  std::memcpy(buffer, bytes.constData(), (size_t)n);
  buffer[n] = 0;
  return n;
}

// The pixmap is declared before the painter, so the painter is destroyed first and never outlives
// its device.
struct ControlPainting {
  std::unique_ptr<QPixmap> pixmap;
  std::unique_ptr<QPainter> painter;
  QPointer<QWidget> widget;
};

// Entries live from GetDC until the matching ReleaseDC.
std::map<CDC*, ControlPainting>& paintings() {
  static std::map<CDC*, ControlPainting> table;
  return table;
}
}  // namespace

BOOL CWndCtrl::EnableWindow(BOOL enable) {
  if (!m_pWidget) return FALSE;
  // Reports the earlier state: enabling a disabled control returns TRUE; a null widget gives
  // FALSE.
  const BOOL wasDisabled = m_pWidget->isEnabled() ? FALSE : TRUE;
  m_pWidget->setEnabled(enable != 0);
  return wasDisabled;
}

void CWndCtrl::SetFocus() {
  if (m_pWidget) m_pWidget->setFocus();
}

int CWndCtrl::GetWindowTextA(char* buffer, int size) const { return copyText(m_pWidget, buffer, size); }

void CWndCtrl::SetWindowTextA(const char* text) { setWidgetText(m_pWidget, qorTextFrom8Bit(text)); }

void CWndCtrl::SetFont(CFont* font, int) {
  if (!m_pWidget || !font) return;
  const LOGFONTA& lf = font->m_logFont;
  QFont f = m_pWidget->font();
  // strnlen keeps the read inside the array when the face name fills it without a terminating
  // zero.
  const QString face = qorTextFrom8Bit(std::string(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName)).c_str());
  // Any face containing "Courier" becomes a fixed family list with a monospace hint, the face kept
  // last; an empty face keeps the widget's family.
  if (face.contains(QStringLiteral("Courier"), Qt::CaseInsensitive)) {
    f.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("Consolas"), face});
    f.setStyleHint(QFont::Monospace);
  } else if (!face.isEmpty()) {
    f.setFamily(face);
  }
  // The sign is dropped: -12 and 12 both give 12 pixels, and 0 keeps the size; weight 700 or more
  // sets bold, and lower weights never clear it.
  if (lf.lfHeight != 0) f.setPixelSize(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight);
  if (lf.lfWeight >= 700) f.setBold(true);
  m_pWidget->setFont(f);
}

CDC* CWndCtrl::GetDC() {
  if (!m_pWidget) return nullptr;
  const QSize size = m_pWidget->size();
  ControlPainting p;
  // A zero-size widget still gets a 1x1 pixmap to paint on, filled with the widget's window
  // colour.
  p.pixmap = std::make_unique<QPixmap>(size.width() > 0 && size.height() > 0 ? size : QSize(1, 1));
  const QPalette& pal = m_pWidget->palette();
  p.pixmap->fill(pal.color(pal.currentColorGroup(), QPalette::Window));
  p.painter = std::make_unique<QPainter>(p.pixmap.get());
  p.widget = m_pWidget;
  auto* dc = new CDC;
  dc->Attach(p.painter.get(), p.pixmap.get());
  // The table owns pixmap and painter; the CDC holds raw pointers to them, valid until ReleaseDC.
  paintings()[dc] = std::move(p);
  return dc;
}

void CWndCtrl::ReleaseDC(CDC* dc) {
  auto it = paintings().find(dc);
  if (it != paintings().end()) {
    // Painting ends before the pixmap is used; the QPointer is null when the widget has died, and
    // then nothing is shown.
    it->second.painter->end();
    // Only a label can show a picture; drawing into any other control stays invisible.
    if (auto* label = qobject_cast<QLabel*>(it->second.widget.data())) label->setPixmap(*it->second.pixmap);
    paintings().erase(it);
  }
  // Every CDC passed in is deleted, even one not in the table.
  delete dc;
}

int CProgressCtrl::SetPos(int position) {
  auto* bar = qobject_cast<QProgressBar*>(m_pWidget.data());
  // A control that is not a progress bar is left unchanged.
  if (!bar) return 0;
  const int old = bar->value();
  bar->setValue(position);
  return old;
}

int CDialog::GetDlgItemTextA(int controlId, char* buffer, int size) {
  // Looks the widget up on each call instead of using the wrapper cache.
  return copyText(findControl(m_pQtDialog.data(), (UINT)controlId), buffer, size);
}

void CDialog::SetDlgItemTextA(int controlId, const char* text) {
  setWidgetText(findControl(m_pQtDialog.data(), (UINT)controlId), qorTextFrom8Bit(text));
}

void CDialog::SetWindowTextA(const char* text) {
  // The title is set as given, without the interface translation.
  if (m_pQtDialog) m_pQtDialog->setWindowTitle(qorTextFrom8Bit(text));
}
