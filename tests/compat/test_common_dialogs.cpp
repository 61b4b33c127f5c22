// File, colour and font dialogs and message boxes, each answered by a script.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QProcess>

#include <cstring>
#include <thread>

#include "common_dialogs.h"
#include "dialog_forms.h"
#include "test_capture.h"
#include "test_folders.h"
#include "win_app.h"

using namespace testforms;

// Each description|pattern pair becomes "description (pattern)", and the pairs are joined with
// ";;". A description with no pattern is dropped, "||" ends the list so any later pair is ignored,
// and 8-bit descriptions are converted like the suite's other CP1251 text.
TEST(FileDialog, ClassicFiltersBecomeQtFilters) {
  const struct {
    const char* classic;
    const char* qt;
  } cases[] = {
      {"Task files (*.quz)|*.quz|All files (*.*)|*.*||", "Task files (*.quz) (*.quz);;All files (*.*) (*.*)"},
      {"Only a description", ""},
      {"Signals|*.sig|Lone description", "Signals (*.sig)"},
      {"Signals|*.sig||Hidden|*.h|", "Signals (*.sig)"},
      {"", ""},
      {"\xD1\xE8\xE3\xED\xE0\xEB\xFB|*.sig|", "Сигналы (*.sig)"},
  };
  for (const auto& c : cases) EXPECT_EQ(qorQtFileFilter(c.classic), QString::fromUtf8(c.qt)) << c.classic;
  // A null filter gives a null QString, not merely an empty one.
  EXPECT_EQ(qorQtFileFilter(nullptr), QString());
}

TEST(FileDialog, ChosenPathsAreLocalBytesAndCancelKeepsTheLastOne) {
  qorTestApp();
  qortest::TempDir dir;
  // The name mixes Cyrillic, a numero sign, a space and an accented letter, so the path has to
  // pass through as local 8-bit bytes.
  const QString existing = dir.path() + QString::fromUtf8("/задача №2 é.quz");
  {
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QByteArray start = QFile::encodeName(dir.path() + QStringLiteral("/start.quz"));
  // Open mode with default extension "quz". The folder of the start file becomes the dialog's
  // directory.
  CFileDialog open(TRUE, "quz", start.constData(), OFN_FILEMUSTEXIST, "Task files (*.quz)|*.quz|All files (*.*)|*.*||");
  open.SetTitle("Change *.s file name");
  QStringList filters;
  QString directory, title;
  bool openMode = false;
  {
    // The Answerer callback receives the dialog once it is shown. It records how the dialog was
    // set up, picks the existing file and accepts.
    Answerer answerer([&](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      ASSERT_NE(fd, nullptr);
      title = fd->windowTitle();
      filters = fd->nameFilters();
      directory = fd->directory().absolutePath();
      // OFN_FILEMUSTEXIST shows as an open dialog that accepts only an existing file.
      openMode = fd->acceptMode() == QFileDialog::AcceptOpen && fd->fileMode() == QFileDialog::ExistingFile;
      fd->selectFile(existing);
      d->accept();  // QFileDialog::accept through the public base
    });
    ASSERT_EQ(open.DoModal(), IDOK);
  }
  EXPECT_EQ(filters, (QStringList{QStringLiteral("Task files (*.quz) (*.quz)"), QStringLiteral("All files (*.*) (*.*)")}));
  EXPECT_EQ(directory, QDir(dir.path()).absolutePath());
  EXPECT_TRUE(openMode);
  EXPECT_EQ(title, QStringLiteral("Change *.s file name"));
  // The chosen path comes back as QFile::encodeName bytes, so fopen below can use it unchanged.
  EXPECT_EQ(QByteArray(open.GetPathName()), QFile::encodeName(existing));
  // The bytes open the file as they are.
  FILE* f = std::fopen(open.GetPathName(), "rb");
  EXPECT_NE(f, nullptr);
  if (f) std::fclose(f);

  {
    Answerer answerer([](QDialog* d) { d->reject(); });
    // Cancelling returns IDCANCEL and leaves the previously chosen path in place.
    EXPECT_EQ(open.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(QByteArray(open.GetPathName()), QFile::encodeName(existing));

  // Save mode with OFN_OVERWRITEPROMPT, no initial name, and a filter that yields no Qt filters.
  CFileDialog save(FALSE, "quz", nullptr, OFN_OVERWRITEPROMPT, "Only a description");
  const QString target = dir.path() + QString::fromUtf8("/новый.quz");
  {
    Answerer answerer([&](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      ASSERT_NE(fd, nullptr);
      EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
      // A caller that sets no title leaves Qt's own caption.
      EXPECT_NE(fd->windowTitle(), QStringLiteral("Change *.s file name"));
      fd->selectFile(target);
      d->accept();  // QFileDialog::accept through the public base
    });
    ASSERT_EQ(save.DoModal(), IDOK);
  }
  EXPECT_EQ(QByteArray(save.GetPathName()), QFile::encodeName(target));
}

namespace {
// Set by scriptedPicker, so the test can check which colour the dialog started from.
QColor g_pickerStart;
// When false, the picker cancels and leaves *result untouched.
bool g_pickerAnswers = true;
// Installed through qor_set_color_picker in place of Qt's dialog. It receives the starting colour,
// expects no title, and its return value says whether a colour was chosen.
bool scriptedPicker(QWidget*, const QColor& initial, QColor* result, const QString& title) {
  g_pickerStart = initial;
  EXPECT_TRUE(title.isEmpty());
  if (g_pickerAnswers) *result = QColor(255, 0, 0);
  return g_pickerAnswers;
}
}  // namespace

TEST(ColorDialog, RunsTheInstalledPickerFromTheGivenColour) {
  qorTestApp();
  qor_set_color_picker(&scriptedPicker);
  // COLORREF 0 starts the picker at black.
  CColorDialog dialog(0);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(g_pickerStart, QColor(0, 0, 0));
  // Red comes back as COLORREF 0x0000FF, with red in the lowest byte.
  EXPECT_EQ(dialog.GetColor(), 0x0000FFu);

  CColorDialog blue(RGB(0, 0, 255));
  g_pickerAnswers = false;
  // A cancelled picker leaves the dialog's starting colour as its result.
  EXPECT_EQ(blue.DoModal(), IDCANCEL);
  EXPECT_EQ(g_pickerStart, QColor(0, 0, 255));
  EXPECT_EQ(blue.GetColor(), RGB(0, 0, 255));
  g_pickerAnswers = true;

  // Without the suite's picker Qt's own dialog serves.
  qor_set_color_picker(nullptr);
  // With no picker installed, Qt's dialog opens at the dialog's current colour, blue, and the
  // green it is given comes back as 0x00FF00.
  Answerer answerer([](QDialog* d) {
    auto* cd = qobject_cast<QColorDialog*>(d);
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(cd->currentColor(), QColor(0, 0, 255));
    cd->setCurrentColor(QColor(0, 255, 0));
    cd->accept();
  });
  EXPECT_EQ(blue.DoModal(), IDOK);
  EXPECT_EQ(blue.GetColor(), 0x00FF00u);
}

TEST(FontDialog, ChosenFontsBecomeLogFonts) {
  qorTestApp();
  // Builds an Inter font of a given point size and weight.
  auto pointFont = [](int points, int weight) {
    QFont f(QStringLiteral("Inter"));
    f.setPointSize(points);
    f.setWeight(QFont::Weight(weight));
    return f;
  };
  QFont pixel(QStringLiteral("JetBrains Mono"));
  pixel.setPixelSize(16);
  pixel.setItalic(true);
  pixel.setUnderline(true);
  const struct {
    QFont font;
    LONG height, weight;
    BYTE italic, underline;
  } cases[] = {
      {pointFont(10, 400), -10, 400, 0, 0},
      {pointFont(10, 600), -10, 700, 0, 0},
      {pointFont(12, 500), -12, 400, 0, 0},
      {pixel, -16, 400, 1, 1},
  };
  // Point sizes become negative heights with the same number. Weight 600 becomes 700 and 500
  // becomes 400, so the result is either bold or normal. A pixel-sized font keeps its 16 as -16,
  // and italic and underline become 1.
  for (const auto& c : cases) {
    const LOGFONTA lf = qorLogFontFromFont(c.font);
    EXPECT_EQ(lf.lfHeight, c.height);
    EXPECT_EQ(lf.lfWeight, c.weight);
    EXPECT_EQ(lf.lfItalic, c.italic);
    EXPECT_EQ(lf.lfUnderline, c.underline);
    // The character set is 1 in every case, and every other field checked here stays 0.
    EXPECT_EQ(lf.lfCharSet, 1);
    EXPECT_EQ(lf.lfWidth | lf.lfEscapement | lf.lfOrientation | lf.lfStrikeOut | lf.lfOutPrecision |
                  lf.lfClipPrecision | lf.lfQuality | lf.lfPitchAndFamily,
              0);
    EXPECT_EQ(QString::fromUtf8(lf.lfFaceName), c.font.family());
  }
  // A long face name is cut to the field without splitting a character.
  const LOGFONTA cut = qorLogFontFromFont(QFont(QString::fromUtf8("Шрифт с очень длинным именем")));
  // The face field holds 31 bytes plus the terminator. Cyrillic letters take two UTF-8 bytes each,
  // so the cut has to fall between characters.
  EXPECT_LE(std::strlen(cut.lfFaceName), 31u);
  EXPECT_TRUE(QString::fromUtf8(cut.lfFaceName).startsWith(QString::fromUtf8("Шрифт с очень")));
  EXPECT_FALSE(QString::fromUtf8(cut.lfFaceName).contains(QChar::ReplacementCharacter));

  LOGFONTA initial{};
  initial.lfHeight = -13;
  initial.lfWeight = 700;
  initial.lfItalic = 1;
  std::strcpy(initial.lfFaceName, "Inter");
  // The reverse mapping reads a negative height as a pixel size: -13 gives 13 px.
  const QFont start = qorFontFromLogFont(initial);
  EXPECT_EQ(start.pixelSize(), 13);
  EXPECT_TRUE(start.bold());
  EXPECT_TRUE(start.italic());

  CFontDialog dialog(&initial);
  {
    Answerer answerer([](QDialog* d) { d->reject(); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  // Cancelling leaves m_lf byte for byte as it was given.
  EXPECT_EQ(std::memcmp(&dialog.m_lf, &initial, sizeof initial), 0);
  {
    Answerer answerer([](QDialog* d) {
      auto* fd = qobject_cast<QFontDialog*>(d);
      ASSERT_NE(fd, nullptr);
      d->accept();  // QFileDialog::accept through the public base
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  LOGFONTA chosen;
  // Accepting returns the current font with a negative height, character set 1 and a non-empty
  // face name.
  dialog.GetCurrentFont(&chosen);
  EXPECT_LT(chosen.lfHeight, 0);
  EXPECT_EQ(chosen.lfCharSet, 1);
  EXPECT_NE(chosen.lfFaceName[0], 0);

  CFontDialog empty;
  LOGFONTA zero{};
  // A dialog built without a LOGFONT starts with an all-zero m_lf.
  EXPECT_EQ(std::memcmp(&empty.m_lf, &zero, sizeof zero), 0);
}

TEST(MessageBox, IconsButtonsAndAnswers) {
  qorTestApp();
  const struct {
    UINT type;
    QMessageBox::StandardButton press;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    int result;
  } cases[] = {
      {MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, IDYES},
      {MB_YESNO | MB_ICONQUESTION, QMessageBox::No, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, IDNO},
      {MB_OKCANCEL | MB_ICONSTOP, QMessageBox::Cancel, QMessageBox::Critical, QMessageBox::Ok | QMessageBox::Cancel, IDCANCEL},
      {MB_OKCANCEL | MB_ICONEXCLAMATION, QMessageBox::Ok, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, IDOK},
      {MB_OK, QMessageBox::Ok, QMessageBox::Information, QMessageBox::Ok, IDOK},
      {3 | MB_ICONINFORMATION, QMessageBox::Ok, QMessageBox::Information, QMessageBox::Ok, IDOK},
  };
  // For each case the box shows the converted text, its icon and buttons follow the type, the
  // pressed button becomes its ID, and the title is the application name. Type value 3 with an
  // information icon gives a single Ok button.
  for (const auto& c : cases) {
    BoxLog log;
    // answerBox presses the given button and records the box's texts, icons, buttons and title in
    // the BoxLog.
    Answerer answerer([&](QDialog* d) { answerBox(d, c.press, &log); });
    EXPECT_EQ(AfxMessageBox("\xD4\xE0\xE9\xEB \xE8\xE7\xEC\xE5\xED\xB8\xED", c.type), c.result) << c.type;
    ASSERT_EQ(log.texts.size(), 1);
    EXPECT_EQ(log.texts[0], QString::fromUtf8("Файл изменён"));
    EXPECT_EQ(log.icons[0], c.icon) << c.type;
    EXPECT_EQ(log.buttons, c.buttons) << c.type;
    EXPECT_EQ(log.title, QString::fromStdString(qorprofile::appName()));
  }
  // Escape on a question is No.
  Answerer escape([](QDialog* d) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &esc);
  });
  // Escape on a yes/no box gives IDNO.
  EXPECT_EQ(AfxMessageBox("Save?", MB_YESNO), IDNO);
  // A box ended without any button agrees to nothing.
  Answerer none([](QDialog* d) { d->done(0); });
  // done(0) matches no button: a yes/no box gives IDNO, an ok/cancel box gives IDCANCEL, and a
  // plain box gives IDOK.
  EXPECT_EQ(AfxMessageBox("Overwrite?", MB_YESNO), IDNO);
  EXPECT_EQ(AfxMessageBox("Start?", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(AfxMessageBox("Done."), IDOK);
}

TEST(MessageBox, PlainMessagesShowABoxInTheGuiThread) {
  qorTestApp();
  // The message handler slot holds qorDefaultMessage unless something replaces it.
  EXPECT_EQ(qor_message_handler_slot(), &qorDefaultMessage);
  BoxLog log;
  Answerer answerer([&](QDialog* d) { answerBox(d, QMessageBox::Ok, &log); });
  // A plain message shows an information box with only an Ok button.
  qor_message_handler_slot()("Step finished");
  ASSERT_EQ(log.texts, QStringList{QStringLiteral("Step finished")});
  EXPECT_EQ(log.icons[0], QMessageBox::Information);
  EXPECT_EQ(log.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(MessageBox, AWorkerThreadGetsTheSafeAnswerAndTheConsole) {
  qorTestApp();
  Answerer answerer([](QDialog* d) { answerBox(d, QMessageBox::Yes, nullptr); });
  int yesNo = 0, okCancel = 0, ok = 0;
  // Captures stderr while the worker thread runs.
  qortest::StreamCapture console(stderr);
  // Off the GUI thread no box is shown. Each text goes to stderr on its own line, each call gets
  // the answer that agrees to nothing, and the Answerer is never called.
  std::thread worker([&] {
    yesNo = AfxMessageBox("Overwrite the results?", MB_YESNO | MB_ICONQUESTION);
    okCancel = AfxMessageBox("Start?", MB_OKCANCEL);
    ok = AfxMessageBox("Done.");
    qorDefaultMessage("Worker note");
  });
  worker.join();
  EXPECT_EQ(console.Take(), "Overwrite the results?\nStart?\nDone.\nWorker note\n");
  EXPECT_EQ(yesNo, IDNO);
  EXPECT_EQ(okCancel, IDCANCEL);
  EXPECT_EQ(ok, IDOK);
  EXPECT_EQ(answerer.calls, 0);
}

TEST(MessageBox, AProgramWithoutWindowsNeverAnswersYes) {
  QProcess probe;
  // Runs qor_dialog_probe as a separate process that opens no windows. It should print its three
  // answers as numbers, 7 2 1 being IDNO, IDCANCEL and IDOK, and write its messages to stderr.
  probe.start(QStringLiteral(QOR_TEST_BIN_DIR "/qor_dialog_probe"), QStringList());
  ASSERT_TRUE(probe.waitForFinished(60000));
  EXPECT_EQ(probe.exitCode(), 0);
  EXPECT_EQ(probe.readAllStandardOutput(), QByteArray("7 2 1\n"));
  EXPECT_EQ(probe.readAllStandardError(), QByteArray("Overwrite the results?\nStart the calculation?\n\nStep finished\n"));
}
