/*
 * Shows message boxes and the standard file, colour and font dialogs on Qt, and converts between
 * LOGFONTA and QFont. Boxes work only on the GUI thread of a widget application; elsewhere the
 * text goes to standard error and a message box answers with its no-commit choice. CColorDialog
 * uses the picker stored by qor_set_color_picker when one is set, else QColorDialog. CFontDialog
 * converts m_lf to a QFont for the dialog and converts the chosen font back.
 */
#include "common_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QIcon>
#include <QMessageBox>
#include <QThread>

#include <cstdio>
#include <cstring>

#include "dialog.h"
#include "win_app.h"

namespace {
// A box can be shown only by the GUI thread of a widget application.
bool boxesPossibleHere() {
  // qobject_cast gives null both when there is no application and when it is only a
  // QCoreApplication, so a console program never tries to build a widget.
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app && QThread::currentThread() == app->thread();
}

void toConsole(const QString& text) {
  // The text is converted to the layer's 8-bit code page, like the program's other output, and
  // flushed so it is written before anything that follows.
  const QByteArray line = qorTextTo8Bit(text) + '\n';
  std::fwrite(line.constData(), 1, (size_t)line.size(), stderr);
  std::fflush(stderr);
}

QString appTitle() { return qorTextFrom8Bit(qorprofile::appName().c_str()); }

QorColorPicker g_colorPicker = nullptr;
}  // namespace

int qorMessageBox(const QString& text, UINT type) {
  // The low nibble picks the buttons and the next nibble the icon; for example, MB_YESNO |
  // MB_ICONQUESTION = 0x24 gives buttons 0x4 and icon 0x20.
  const UINT buttons = type & 0x0F;
  // Without an answer from the user nothing is agreed on the user's behalf.
  const int safeChoice = buttons == MB_YESNO ? IDNO : buttons == MB_OKCANCEL ? IDCANCEL : IDOK;
  if (!boxesPossibleHere()) {
    toConsole(text);
    return safeChoice;
  }
  QMessageBox::Icon icon = QMessageBox::Information;
  switch (type & 0xF0) {
    case MB_ICONSTOP: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    default: break;
  }
  QMessageBox::StandardButtons shown = QMessageBox::Ok;
  if (buttons == MB_OKCANCEL) shown = QMessageBox::Ok | QMessageBox::Cancel;
  if (buttons == MB_YESNO) shown = QMessageBox::Yes | QMessageBox::No;
  QMessageBox box(icon, appTitle(), text, shown, nullptr);
  qorRunModal(&box);
  // Closing with Escape or the title bar leaves no clicked button, so standardButton yields
  // NoButton and the default branch applies.
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::Ok: return IDOK;
    default: return safeChoice;  // closed without a button
  }
}

int AfxMessageBox(const char* text, UINT type, UINT) { return qorMessageBox(qorTextFrom8Bit(text), type); }

void qorDefaultMessage(const char* text) {
  const QString t = qorTextFrom8Bit(text);
  if (!boxesPossibleHere()) {
    toConsole(t);
    return;
  }
  QMessageBox box(QMessageBox::Information, appTitle(), t, QMessageBox::Ok, QApplication::activeWindow());
  qorRunModal(&box);
}

QorMessageHandler& qor_message_handler_slot() {
  // A function-local static is initialised on first use, and the reference lets a program replace
  // the handler.
  static QorMessageHandler slot = qorDefaultMessage;
  return slot;
}

void qor_set_color_picker(QorColorPicker picker) { g_colorPicker = picker; }

QorColorPicker qor_color_picker() { return g_colorPicker; }

QString qorQtFileFilter(const char* classicFilter) {
  QString result;
  if (!classicFilter || !*classicFilter) return result;
  const QStringList pieces = qorTextFrom8Bit(classicFilter).split(QLatin1Char('|'));
  // Pieces come in description/pattern pairs, and the empty piece from the closing "||" ends the
  // list; "Text (*.txt)|*.txt|All (*.*)|*.*||" gives "Text (*.txt) (*.txt);;All (*.*) (*.*)". An
  // unpaired last piece is ignored.
  for (int i = 0; i + 1 < pieces.size(); i += 2) {
    if (pieces[i].isEmpty()) break;
    if (!result.isEmpty()) result += QStringLiteral(";;");
    result += pieces[i] + QStringLiteral(" (") + pieces[i + 1] + QLatin1Char(')');
  }
  return result;
}

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD,
                         const char* filter, CWnd* parent)
    : m_bOpenFileDialog(openFileDialog),
      m_strDefExt(defaultExtension ? defaultExtension : ""),
      m_strFileName(fileName ? fileName : ""),
      m_strFilter(filter ? filter : ""),
      m_pParentWnd(parent) {}

int CFileDialog::DoModal() {
  QFileDialog dialog(nullptr, qorTextFrom8Bit(m_strTitle.c_str()), qorTextFrom8Bit(m_strFileName.c_str()),
                     qorQtFileFilter(m_strFilter.c_str()));
  if (m_bOpenFileDialog) {
    dialog.setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  if (qorRunModal(&dialog) != QDialog::Accepted) return IDCANCEL;
  // value(0) gives an empty string when nothing was selected, which is then treated as a cancel.
  const QString path = dialog.selectedFiles().value(0);
  if (path.isEmpty()) return IDCANCEL;
  // encodeName gives the path in the local file-name encoding, which the 8-bit file functions
  // expect.
  m_strPathName = QFile::encodeName(path).toStdString();
  return IDOK;
}

int CColorDialog::DoModal() {
  const QColor initial(GetRValue(m_clrColor), GetGValue(m_clrColor), GetBValue(m_clrColor));
  QColor chosen;
  bool ok = false;
  if (QorColorPicker picker = g_colorPicker) {
    // The installed picker gets an empty title.
    ok = picker(qorOwnerWindow(), initial, &chosen, QString());
  } else {
    QColorDialog dialog(initial, qorOwnerWindow());
    ok = qorRunModal(&dialog) == QDialog::Accepted;
    chosen = dialog.selectedColor();
  }
  if (!ok || !chosen.isValid()) return IDCANCEL;
  // toRgb converts a colour given in another spec, such as HSV, before its channels are read.
  const QColor rgb = chosen.toRgb();
  m_clrColor = RGB(rgb.red(), rgb.green(), rgb.blue());
  return IDOK;
}

CFontDialog::CFontDialog(const LOGFONTA* initial, DWORD, CDC*, CWnd* parent) : m_pParentWnd(parent) {
  if (initial)
    m_lf = *initial;
  else
    std::memset(&m_lf, 0, sizeof m_lf);
}

QFont qorFontFromLogFont(const LOGFONTA& lf) {
  QFont font;
  // A face name filling all 32 bytes has no terminator, so strnlen bounds the copy.
  const QString face = qorTextFrom8Bit(std::string(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName)).c_str());
  if (!face.isEmpty()) font.setFamily(face);
  // Either sign of height becomes a pixel size (-12 gives 12 px); zero keeps the default size.
  if (lf.lfHeight != 0) font.setPixelSize(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight);
  font.setWeight(lf.lfWeight >= 700 ? QFont::Bold : QFont::Normal);
  font.setItalic(lf.lfItalic != 0);
  return font;
}

LOGFONTA qorLogFontFromFont(const QFont& font) {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  // The face name in the local code page, like every 8-bit text of the layer; a name longer
  // than the field is cut without splitting a character.
  const QByteArray face = qorTextTo8Bit(font.family());
  const int n = qorCut8Bit(face.constData(), (int)face.size(), (int)sizeof lf.lfFaceName - 1);
  std::memcpy(lf.lfFaceName, face.constData(), (size_t)n);
  // pixelSize is -1 for a font sized in points, so the point size is used instead; 10 pt gives
  // lfHeight -10.
  lf.lfHeight = -(font.pixelSize() > 0 ? font.pixelSize() : font.pointSize());
  lf.lfWeight = font.weight() > QFont::Medium ? 700 : 400;
  lf.lfItalic = font.style() != QFont::StyleNormal ? 1 : 0;
  lf.lfUnderline = font.underline() ? 1 : 0;
  lf.lfCharSet = 1;
  return lf;
}

int CFontDialog::DoModal() {
  QFontDialog dialog(qorFontFromLogFont(m_lf), nullptr);
  if (qorRunModal(&dialog) != QDialog::Accepted) return IDCANCEL;
  m_lf = qorLogFontFromFont(dialog.selectedFont());
  return IDOK;
}

// The list owns the icon list it points to, which is why copying is deleted.
CImageList::~CImageList() { delete m_pIcons; }
