// Taking the active pane's picture and frames out of the viewer: image files, the clipboard,
// ".frames" series, animated GIF files and numbered PNG frames.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QImageWriter>
#include <QMessageBox>
#include <QPointer>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>

#include "export_rules.h"
#include "field_pane.h"
#include "gif_writer.h"
#include "main_window.h"
#include "qori18n.h"
#include "user_file.h"
#include "halvix_theme.h"

namespace halvix {

namespace {

// Shared by saveImage, print and printPane; the Russian text is the dictionary key that ui() looks
// up.
const char* const kNoPicture = "Не удалось получить изображение вида (окно свёрнуто или графика не запущена).";

// Texts that are not a window's own (status messages, warnings, captions of the file dialogs,
// errors handed back) are put in the interface language here; a text with values is translated
// before they are filled in, so that a value never hides it from the dictionary.
QString ui(const char* russian) { return qori18n::translate(QString::fromUtf8(russian)); }

// Returns void, so callers can write "return warn(...)" to show the message and leave in one
// statement; the caption is not translated.
void warn(QWidget* parent, const QString& text) { QMessageBox::warning(parent, QStringLiteral("Halvix"), text); }

// Both helpers read the document path of the pane, so the pane must have a document.
// completeBaseName drops only the last suffix: "/data/run.7.frames" gives "run.7", and the folder
// is "/data".
QString baseName(const FieldPane* pane) { return QFileInfo(pane->model.doc->path).completeBaseName(); }
QString documentFolder(const FieldPane* pane) { return QFileInfo(pane->model.doc->path).absolutePath(); }

// A picture in the format its suffix names, replacing the file (never written through a link);
// reason in the interface language.
bool writeImage(const QImage& image, const QString& path, QString* reason) {
  // The picture is encoded into memory first, so the file on disk is touched only once encoding
  // has succeeded. A failed encode leaves any existing file as it was.
  QByteArray bytes;
  QBuffer buffer(&bytes);  // the encoder opens it
  // The format comes from the lower-cased suffix ("shot.JPG" gives "jpg"). With an empty or
  // unknown suffix the write fails, and the reason is the encoder's own text, left untranslated.
  QImageWriter encoder(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
  if (!encoder.write(image)) {
    *reason = encoder.errorString();
    return false;
  }
  // Only the reason from the file writer goes through the dictionary; the encoder's reason is
  // handed back as it is.
  if (QorWriteUserFile(path, bytes, reason)) return true;
  *reason = qori18n::translate(*reason);
  return false;
}

}  // namespace

void MainWindow::saveImage() {
  FieldPane* pane = activePane();
  if (!pane) return;
  // A null image means the view could not be grabbed; the user is warned and no dialog opens.
  const QImage image = pane->grabImage();
  if (image.isNull()) return warn(this, ui(kNoPicture));
  QSettings settings;
  // The last folder used is kept in the settings across runs. On first use the proposal is the
  // document's folder, e.g. "/data/run7.png" for "/data/run7.frames".
  const QString folder = settings.value(QStringLiteral("ImageDir"), documentFolder(pane)).toString();
  const QString file = QFileDialog::getSaveFileName(this, ui("Сохранить изображение"),
                                                    QDir(folder).filePath(baseName(pane) + QStringLiteral(".png")),
                                                    QStringLiteral("PNG (*.png);;JPEG (*.jpg);;BMP (*.bmp)"));
  if (file.isEmpty()) return;
  // The folder is remembered as soon as a name is chosen, even if the write below fails.
  settings.setValue(QStringLiteral("ImageDir"), QFileInfo(file).absolutePath());
  QString reason;
  if (writeImage(image, file, &reason))
    statusBar()->showMessage(ui("Сохранено: %1").arg(QDir::toNativeSeparators(file)), 4000);
  else
    warn(this, ui("Не удалось записать %1").arg(file) + QLatin1Char('\n') + reason);
}

void MainWindow::copyImage() {
  FieldPane* pane = activePane();
  if (!pane) return;
  const QImage image = pane->grabImage();
  // Copying reports failure only in the status bar, not in a message box as saving does.
  if (image.isNull()) {
    statusBar()->showMessage(ui("Не удалось получить изображение вида"), 4000);
    return;
  }
  QApplication::clipboard()->setImage(image);
  statusBar()->showMessage(ui("Изображение скопировано в буфер обмена"), 3000);
}

void MainWindow::saveSeries() {
  FieldPane* pane = activePane();
  if (!pane) return;
  const QString file = QFileDialog::getSaveFileName(this, ui("Сохранить такты серией"),
                                                    proposedSeriesPath(pane->model.doc->path),
                                                    ui("Серия тактов (*.frames)"));
  if (file.isEmpty()) return;
  QString error;
  int written = 0;
  // The count is that of the frames really in the file: unreadable frames are left out.
  if (pane->model.doc->saveSeries(file, &error, &written))
    statusBar()->showMessage(ui("Записано тактов: %1").arg(written), 4000);
  else
    warn(this, ui("Не удалось записать серию: %1").arg(error));
}

void MainWindow::exportAnimation() {
  FieldPane* pane = activePane();
  if (!pane) return;
  // The dialog numbers frames from 1 to count. With the defaults, first is 1 and last is count, so
  // the whole series is proposed.
  const int count = pane->frameCount();
  QDialog dialog(this);
  dialog.setWindowTitle(ui("Экспорт анимации"));
  auto* form = new QFormLayout(&dialog);
  auto* format = new QComboBox(&dialog);
  format->addItems({ui("Анимация GIF"), ui("Кадры PNG в папку")});
  auto spin = [&](int lo, int hi, int value) {
    auto* box = new QSpinBox(&dialog);
    box->setRange(lo, hi);
    box->setValue(value);
    return box;
  };
  QSpinBox* first = spin(1, count, 1);
  QSpinBox* last = spin(1, count, count);
  // std::max keeps the range non-empty when count is 0.
  QSpinBox* step = spin(1, std::max(count, 1), proposedFrameStep(count));
  // The playback speed is proposed as the GIF rate; setValue clamps it into 1..50, so a speed of
  // 60 shows as 50.
  QSpinBox* fps = spin(1, 50, pane->model.settings.speed);
  QSpinBox* width = spin(160, 3840, proposedExportWidth(pane->view->width()));
  form->addRow(ui("Формат"), format);
  form->addRow(ui("С такта"), first);
  form->addRow(ui("По такт"), last);
  form->addRow(ui("Каждый k-й такт"), step);
  form->addRow(ui("Кадров в секунду (GIF)"), fps);
  form->addRow(ui("Ширина, точек"), width);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(ui("Записать…"));
  buttons->button(QDialogButtonBox::Cancel)->setText(ui("Отмена"));
  // Widens each button to its text plus 40 pixels, so translated labels are not cut.
  for (QAbstractButton* b : buttons->buttons()) b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 40);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return;
  // Index 0 is the GIF entry, by the order given to addItems.
  const bool gif = format->currentIndex() == 0;
  // GIF needs a file name; PNG frames need a folder, into which numbered files are written.
  const QString answer =
      gif ? QFileDialog::getSaveFileName(this, ui("Анимация GIF"),
                                         documentFolder(pane) + QLatin1Char('/') + baseName(pane) + QStringLiteral(".gif"),
                                         QStringLiteral("GIF (*.gif)"))
          : QFileDialog::getExistingDirectory(this, ui("Папка для кадров PNG"), documentFolder(pane));
  if (answer.isEmpty()) return;
  QString error;
  // exportFrameList receives the 1-based values from the dialog. exportFrames expects 0-based
  // indices in writing order.
  if (exportFrames(pane, exportFrameList(first->value(), last->value(), step->value()), answer, gif, fps->value(),
                   width->value(), &error, this))
    statusBar()->showMessage(ui("Записано: %1").arg(QDir::toNativeSeparators(answer)), 5000);
  else
    warn(this, ui("Экспорт прерван: %1").arg(error));
}

bool MainWindow::exportFrames(FieldPane* pane, const QList<int>& frames, const QString& target, bool gif, int fps,
                              int width, QString* error, QWidget* progressParent) {
  // The shown frame is saved here and restored at the end. Playback is stopped so that only
  // setFrame moves the pane between grabs, and it stays stopped afterwards.
  const int before = pane->model.frameIndex;
  pane->setPlaying(false);
  std::unique_ptr<QProgressDialog> progress;
  // With a null parent the export runs without a dialog and cannot be cancelled.
  if (progressParent) {
    progress = std::make_unique<QProgressDialog>(ui("Запись тактов…"), ui("Прервать"), 0,
                                                 int(frames.size()), progressParent);
    progress->setWindowModality(Qt::WindowModal);
  }
  GifWriter writer;
  bool opened = false, wrote = false, ok = true;
  QString reason;
  const QString base = baseName(pane);
  // The loop also stops on ok: the PNG branch clears ok without a break.
  for (int i = 0; i < frames.size() && ok; ++i) {
    if (progress) {
      // Since the dialog is window-modal, setValue processes events, which is how a click on the
      // cancel button is noticed before frame i is drawn.
      progress->setValue(i);
      if (progress->wasCanceled()) {
        reason = ui("прервано");
        ok = false;
        break;
      }
    }
    pane->setFrame(frames[i]);
    QImage image = pane->grabImage();
    if (image.isNull()) {
      reason = ui("не удалось снять кадр");
      ok = false;
      break;
    }
    // scaledToWidth keeps the aspect ratio, so 800x600 at width 640 gives 640x480. Every frame is
    // converted to one pixel format before writing.
    image = image.scaledToWidth(width, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    if (gif) {
      if (!opened) {
        // The GIF is opened at the first frame, using the size of the scaled image.
        if (!writer.open(target, image.width(), image.height())) {
          reason = qori18n::translate(writer.error);
          ok = false;
          break;
        }
        opened = true;
      }
      if (!writer.addFrame(image, gifDelay(fps))) {
        reason = qori18n::translate(writer.error);
        ok = false;
        break;
      }
      wrote = true;
    } else {
      // Files are numbered by position in the list, not by frame index: frames 0, 10, 20 of "run7"
      // become run7_0001.png, run7_0002.png and run7_0003.png.
      const QString file = QDir(target).filePath(QStringLiteral("%1_%2.png").arg(base).arg(i + 1, 4, 10, QLatin1Char('0')));
      QString why;
      if (!writeImage(image, file, &why)) {
        reason = file + QStringLiteral(": ") + why;
        ok = false;
      }
    }
  }
  if (gif && opened) {
    // Whatever ends the export, a GIF that holds frames gets its trailer.
    const bool closed = writer.close();
    // A close error is reported only if nothing failed earlier, so the first reason is kept.
    if (ok && !closed) {
      reason = qori18n::translate(writer.error);
      ok = false;
    }
  }
  Q_UNUSED(wrote);
  // Setting the maximum closes the progress dialog.
  if (progress) progress->setValue(int(frames.size()));
  pane->setFrame(before);
  // error may be null; on success it is set empty.
  if (error) *error = ok ? QString() : reason;
  return ok;
}

void MainWindow::print(bool preview) {
  FieldPane* pane = activePane();
  if (!pane) return;
  // Checked before any dialog, so none opens for a pane that cannot be grabbed.
  if (pane->grabImage().isNull()) return warn(this, ui(kNoPicture));
  // The pane can be closed while a modal dialog runs its event loop. The guard then goes null and
  // nothing is printed.
  QPointer<FieldPane> guard(pane);
  if (preview) {
    // The printer is the window's own, so choices made in pageSetup and earlier prints carry over.
    QPrintPreviewDialog dialog(printer.get(), this);
    dialog.setWindowTitle(ui("Предварительный просмотр"));
    dialog.resize(1000, 760);
    // The preview may ask for pages again, for example after a layout change; each request grabs
    // and draws afresh.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [guard](QPrinter* p) {
      if (guard) printPane(p, guard, nullptr);
    });
    dialog.exec();
    return;
  }
  QPrintDialog dialog(printer.get(), this);
  dialog.setWindowTitle(ui("Печать"));
  if (dialog.exec() == QDialog::Accepted && guard) printPane(printer.get(), guard, nullptr);
}

void MainWindow::pageSetup() {
  QPageSetupDialog dialog(printer.get(), this);
  dialog.exec();
}

bool MainWindow::printPane(QPrinter* printer, FieldPane* pane, QString* error) {
  // The picture is grabbed again at print time, so the page shows the pane's current frame.
  const QImage image = pane->grabImage();
  if (image.isNull()) {
    if (error) *error = ui(kNoPicture);
    return false;
  }
  const QString header = pane->title() + QStringLiteral("    ") + frameLine(pane);
  QPainter p(printer);
  const QRect v = p.viewport();
  QFont font = theme::uiFont(13, 400);
  font.setPointSize(10);
  p.setFont(font);
  // The header band is two line heights tall, e.g. 80 device pixels for a 40-pixel line; the
  // picture gets the rest of the viewport.
  const int L = 2 * p.fontMetrics().height();
  p.drawText(QRect(v.x(), v.y(), v.width(), L), Qt::AlignLeft | Qt::AlignVCenter, header);
  // A 1600x1200 picture in a 4000x5000 area becomes 4000x3000. It is centred across the page and
  // placed right under the header.
  const QSize size = image.size().scaled(v.width(), v.height() - L, Qt::KeepAspectRatio);
  p.drawImage(QRect(v.x() + (v.width() - size.width()) / 2, v.y() + L, size.width(), size.height()), image);
  if (error) error->clear();
  return true;
}

}  // namespace halvix
