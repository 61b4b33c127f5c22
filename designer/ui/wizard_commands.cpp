// Moving a task between the wizard and the disk: load, generate, save as a user sample.
#include "main_window.h"

#include "dtheme.h"
#include "cp1251.h"
#include "emit.h"
#include "epsfile.h"
#include "geometry.h"
#include "issue_dialog.h"
#include "prompts.h"
#include "read_quz.h"
#include "reader_preprocess.h"
#include "settings.h"
#include "validate.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// Reads the task at path into the editor. It returns false only when the file itself cannot be
// read. A task that loads but fails validation still returns true, after the user is shown its
// errors. On success the project, task folder, base name and companion grid files are all
// replaced, so nothing from the previously open task survives.
bool MainWindow::loadFromFile(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    // The first read leaves a unit written after its value as written. Passing true, below, is the
    // reread that applies such a unit to its whole section.
    quz::ReadResult r = quz::readQuzFile(path, false);
    // The lambda captures r by reference, so after the reread it reports the errors of the second
    // read, not the first.
    auto fail = [&] {
        IssueDialog::report(this, quz::tr("Не удалось прочитать файл", "Could not read the file"),
                            quz::tr("Файл %1 прочитать не получилось.", "File %1 could not be read.").arg(fileName), r.errors,
                            r.warnings);
        return false;
    };
    if (!r.errors.isEmpty())
        return fail();
    if (!r.unitAfterValueLines.isEmpty()) {
        QStringList lines;
        for (int l : r.unitAfterValueLines)
            lines << QString::number(l);
        const auto answer = prompt::ask(
            this, QMessageBox::Question, quz::tr("Единица после величины", "Unit after its value"),
            quz::tr("Здесь единица стоит после величины (строки %1 файла %2) — исправить?\n\n«Да» — единица действует на "
               "всю свою секцию #PARM, как будто её строка стоит первой. «Нет» — как написано: величина выше читается "
               "в прежней единице. Ядра с 29.10.2026 такое задание отвергают; при сохранении программа всё равно "
               "запишет единицы первыми.",
               "Here a unit is written after its value (lines %1 of %2) - fix it?\n\n\"Yes\" - the unit acts on its "
               "whole #PARM section, as if its line came first. \"No\" - as written: the value above is read in the "
               "previous unit. Kernels since 29.10.2026 reject such a task; on saving the program writes the units "
               "first anyway.")
                .arg(lines.join(QStringLiteral(", ")), fileName),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // Only Yes rereads the file. No keeps the first result, in which the values stay in the
        // unit that preceded them.
        if (answer == QMessageBox::Yes) {
            r = quz::readQuzFile(path, true);
            if (!r.errors.isEmpty())
                return fail();
        }
    }
    // setProject runs before taskFolder and taskFileBase change, and sideFileNames below takes the
    // grid names from the new project.
    setProject(r.project);
    const QFileInfo info(path);
    taskFolder = info.absolutePath();
    taskFileBase = info.completeBaseName();
    // Grids of the previous task must not be written out with this one, so the map is emptied
    // before it is refilled from this folder.
    companions.clear();
    const QDir dir(taskFolder);
    // A task from someone else may name a device, a pipe or a file outside its folder: such a
    // grid is not read, and the user is told which one and why.
    for (const QString& name : quz::sideFileNames(project)) {
        const QString file = dir.filePath(name);
        // There are two checks. The name itself must stay inside the folder, and a file that
        // exists must also resolve to a path inside it. Either failure becomes a warning and the
        // grid is skipped.
        if (!quz::reader::staysInTaskFolder(name)
            || (QFileInfo::exists(file) && !quz::reader::resolvesInsideFolder(file, taskFolder))) {
            r.warnings << quz::tr("файл распределения «%1» лежит вне папки задания (ядро берёт такие файлы только из "
                                  "папки задания и её подпапок) — он не взят",
                                  "distribution file '%1' lies outside the task folder (the kernel takes such files "
                                  "only from the task folder and its subfolders) - it is not taken")
                              .arg(name);
            continue;
        }
        QByteArray bytes;
        QString error;
        bool notOpened = false;
        // Reading is capped at kMaxEpsFileBytes. A grid that could not be opened at all is skipped
        // without a warning; any other failure is reported with the reader's error text.
        if (quz::readRegularFile(file, quz::kMaxEpsFileBytes, &bytes, &error, &notOpened))
            companions.insert(name, bytes);
        else if (!notOpened)
            r.warnings << quz::tr("файл распределения «%1» не прочитан: %2", "distribution file '%1' was not read: %2")
                              .arg(name, error);
    }

    // The summary counts shapes, ports and frequencies of the loaded project. Geometry variants
    // are listed only when there are some.
    QString t = quz::tr("Прочитано из %1:\n\n", "Read from %1:\n\n").arg(fileName);
    t += quz::tr("  фигур: %1\n  портов: %2\n  частот: %3\n", "  shapes: %1\n  ports: %2\n  frequencies: %3\n")
             .arg(project.shapes.size())
             .arg(project.ports.size())
             .arg(project.freqs.size());
    if (!project.variants.isEmpty())
        t += quz::tr("  вариантов геометрии: %1\n", "  geometry variants: %1\n").arg(project.variants.size());
    if (r.macrosExpanded) {
        t += quz::tr("\nФайл был макро-версией", "\nThe file was a macro version");
        if (!r.includedFiles.isEmpty())
            t += quz::tr(" (подключено: %1)", " (included: %1)").arg(r.includedFiles.join(QStringLiteral(", ")));
        t += quz::tr(". Макросы раскрыты — правите геометрию, а не текст.\n",
                ". Macros are expanded — you edit the geometry, not the text.\n");
    }
    // Validation judges the project as the editor now holds it. This is separate from the read
    // warnings, which describe how the file differs from that model.
    const quz::Diagnostics d = quz::validate(project);
    if (!r.warnings.isEmpty())
        t += quz::tr("\nЧасть задания модель редактора выражает не так, как в файле. Если сохранить поверх — написанное ниже "
                "изменится.",
                "\nThe editor model expresses part of the task differently from the file. If you save over it, what is "
                "written below will change.");
    // With neither validation errors nor read warnings, a plain information box is enough and the
    // load is done.
    if (d.errors.isEmpty() && r.warnings.isEmpty()) {
        prompt::tell(this, QMessageBox::Information, quz::tr("Файл прочитан", "File read"), t);
        return true;
    }
    QString title;
    // Warnings alone give the incomplete-read title. Any validation error switches to the error
    // title and adds the note that generation is blocked.
    if (d.errors.isEmpty()) {
        title = quz::tr("Файл прочитан не полностью", "File read incompletely");
    } else {
        t += quz::tr("\nКак задание файл неверен: сгенерировать его программа не даст, пока ошибки не исправлены.",
                "\nAs a task the file is invalid: the program will not generate it until the errors are fixed.");
        title = quz::tr("В задании есть ошибки", "The task has errors");
    }
    IssueDialog::report(this, title, t, d.errors, r.warnings);
    // Returns true even with errors: the task is open and editable, and generate refuses it until
    // validate passes.
    return true;
}

// The menu action never closes the window, so it asks generate for the variant that offers a
// return to the start page.
void MainWindow::onGenerate() { generate(false); }

// Writes the project into a folder the user picks and returns true only when the files were
// written. closing is true when called from confirmClose; the final message then offers no choice
// to go home. Returning false leaves every member as it was, including savedProject.
bool MainWindow::generate(bool closing)
{
    const quz::Diagnostics d = quz::validate(project);
    if (!d.errors.isEmpty()) {
        IssueDialog::report(this, quz::tr("Нельзя создать файл", "Cannot create the file"),
                            quz::tr("Ядро отвергло бы такое задание. Сначала исправьте:",
                               "The kernel would reject such a task. Fix these first:"),
                            d.errors, {});
        return false;
    }
    // The folder dialog starts in the folder of the open task. An empty result means the user
    // cancelled.
    const QString folder = prompt::directory(this, quz::tr("Куда положить задание", "Where to put the task"), taskFolder);
    if (folder.isEmpty())
        return false;
    const QDir dir(folder);
    // The task file name comes from project.name, not from the file that was opened, so renaming
    // the task writes a new file.
    const QString path = dir.filePath(project.name + QStringLiteral(".quz"));
    // Every file the writing would replace is named, not only the task file itself.
    QStringList existing;
    // Each existing path is listed once, even if the name list yields it twice.
    for (const QString& name : quz::taskFileNames(project, companions))
        if (QFileInfo::exists(dir.filePath(name)) && !existing.contains(dir.filePath(name)))
            existing << dir.filePath(name);
    // The question is asked only when something would be replaced and the setting asks for
    // confirmation. Otherwise writing goes ahead silently.
    if (!existing.isEmpty() && settings::values().confirmOverwrite) {
        // "Same" means overwriting the opened file itself. For example, after opening foo.quz from
        // folder A, keeping the task name foo and choosing folder A selects this text.
        // taskFileBase is empty before any load or save, which rules this case out.
        const bool same = QFileInfo::exists(path) && !taskFileBase.isEmpty() &&
                          QFileInfo(taskFolder) == QFileInfo(folder) && taskFileBase == project.name;
        QString text;
        if (same) {
            // The task file is named in the first paragraph, so it is removed from the list of
            // other files replaced beside it.
            existing.removeAll(path);
            text = quz::tr("Это тот самый файл, который вы открыли. Он будет перезаписан целиком:\n\n%1\n\nЧтобы сохранить "
                      "рядом новый, смените имя задания на вкладке «Расчёт».",
                      "This is the very file you opened. It will be overwritten entirely:\n\n%1\n\nTo save a new one "
                      "next to it, change the task name on the «Calculation» page.")
                       .arg(path);
            if (!existing.isEmpty())
                text += quz::tr("\n\nЗаменятся и файлы рядом с ним:\n\n%1", "\n\nThe files next to it are replaced as well:\n\n%1")
                            .arg(existing.join(QLatin1Char('\n')));
        } else {
            text = (existing.size() == 1
                        ? quz::tr("Файл уже существует и будет перезаписан:\n\n%1", "The file already exists and will be overwritten:\n\n%1")
                        : quz::tr("Эти файлы уже существуют и будут перезаписаны:\n\n%1",
                             "These files already exist and will be overwritten:\n\n%1"))
                       .arg(existing.join(QLatin1Char('\n')));
        }
        const auto answer = prompt::ask(this, QMessageBox::Warning, quz::tr("Перезаписать файл?", "Overwrite the file?"), text,
                                        QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel);
        // Anything but Save, including closing the box, ends without writing.
        if (answer != QMessageBox::Save)
            return false;
    }
    // Only a successful write goes on. On failure the writer's error text is shown and no member
    // changes.
    const quz::WriteResult w = quz::writeTask(folder, project, companions);
    if (!w.ok) {
        prompt::tell(this, QMessageBox::Critical, quz::tr("Не удалось записать", "Could not write"), w.error);
        return false;
    }
    QString m = quz::tr("Записано в %1:\n\n  %2\n", "Written to %1:\n\n  %2\n").arg(folder, w.files.join(QStringLiteral("\n  ")));
    const QStringList sFiles = quz::sMatrixFiles(project);
    // With fewer than two chunks the user runs the kernel directly and must delete the .s files by
    // hand. Batch files delete them themselves, which is what the else branch says.
    if (!sFiles.isEmpty() && project.chunkCount() < 2)
        m += quz::tr("\nПеред прогоном удалите %1 — ядро ДОПИСЫВАЕТ файл .s, а не перезаписывает, и старые данные "
                     "подмешаются к новым.\n",
                     "\nBefore the run delete %1 — the kernel APPENDS to an .s file, not overwrites it, and old data "
                     "will mix with the new.\n")
                 .arg(sFiles.join(quz::tr(" и ", " and ")));
    else if (!sFiles.isEmpty())
        m += quz::tr("\nПакетные файлы сами удаляют старые файлы .s перед каждым заданием: ядро их дописывает.\n",
                     "\nThe batch files delete the old .s files themselves before each task: the kernel appends to "
                     "them.\n");
    if (project.chunkCount() < 2) {
        // The second written file is the one the kernel looks for beside the task, so it is named
        // in the note.
        if (w.files.size() > 1)
            m += quz::tr("\nОба файла должны лежать РЯДОМ: ядро ищет %1 только в папке задания. Запускать с путём до .quz.\n",
                    "\nBoth files must lie NEXT TO each other: the kernel looks for %1 only in the task folder. Run with the "
                    "path to the .quz.\n")
                     .arg(w.files.at(1));
        m += quz::tr("\nЗапуск: %1", "\nLaunch: %1")
                 .arg(quz::kernelRunLine(project, folder, QCoreApplication::applicationDirPath()));
    } else {
        // Every file a part reads from the task folder: the includes of all parts and the side files.
        const QStringList scripts = quz::writer::scriptNames(project);
        QStringList beside;
        // Files that are neither tasks nor batch scripts are the ones every part reads from the
        // folder, and only these are listed.
        for (const QString& f : w.files)
            if (!f.endsWith(QLatin1String(".quz")) && !scripts.contains(f))
                beside << f;
        if (!beside.isEmpty())
            m += quz::tr("\nФайлы должны лежать РЯДОМ с заданиями: ядро ищет %1 только в папке задания.\n",
                         "\nThe files must lie NEXT TO the tasks: the kernel looks for %1 only in the task folder.\n")
                     .arg(beside.join(QStringLiteral(", ")));
        // Both run lines are given: the call with true supplies the Windows line, the call with
        // false the Linux and macOS line.
        m += quz::tr("\nЗапуск всей пачки из любой папки: %1 (Windows) или %2 (Linux, macOS). Задания независимы, так что "
                "их можно считать и одновременно.",
                "\nRun the whole batch from any folder: %1 (Windows) or %2 (Linux, macOS). The tasks are independent, "
                "so they can also be run simultaneously.")
                 .arg(quz::batchRunLine(project, folder, true), quz::batchRunLine(project, folder, false));
    }
    if (w.replacedChars)
        m += quz::tr("\n\nЧасть символов описания заменена на '?': в кодировке задания их нет.",
                "\n\nSome characters of the description were replaced with '?': the task encoding does not have them.");
    // Remembering the written folder, name and project has three effects. The next generate starts
    // in that folder, the written file is treated as the opened one, and hasUnsavedChanges becomes
    // false.
    taskFolder = folder;
    taskFileBase = project.name;
    savedProject = project;
    if (closing) {
        prompt::tell(this, QMessageBox::Information, quz::tr("Задание создано", "Task created"), m);
        return true;
    }
    // Choosing the first button emits backToStartRequested; the second keeps the task open. Either
    // way the write has already succeeded.
    const bool home = prompt::choose(this, QMessageBox::Information, quz::tr("Задание создано", "Task created"), m,
                                     quz::tr("В начало", "Home"), quz::tr("Остаться в задании", "Stay in the task"), false);
    if (home)
        emit backToStartRequested();
    return true;
}

// The comparison is against the project as last loaded or written.
bool MainWindow::hasUnsavedChanges()
{
    // A value typed but not yet confirmed is part of the task the user sees.
    pullFromForm();
    return project != savedProject;
}

// Returns true when the window may close. The answer is the index of the pressed button in the
// list: 0 for Save, 1 for Discard, 2 for Cancel.
bool MainWindow::confirmClose()
{
    if (!hasUnsavedChanges())
        return true;
    const int answer = prompt::pick(
        this, QMessageBox::Question, quz::tr("Сохранить задание?", "Save the task?"),
        quz::tr("Задание изменено после того, как его открыли или сохранили.\n\nСохранить его перед выходом? "
                "Несохранённое будет потеряно.",
                "The task has changed since it was opened or saved.\n\nSave it before closing? Unsaved work will be "
                "lost."),
        {{quz::tr("Сохранить", "Save"), QMessageBox::AcceptRole},
         {quz::tr("Не сохранять", "Discard"), QMessageBox::DestructiveRole},
         {quz::tr("Отмена", "Cancel"), QMessageBox::RejectRole}},
        0);
    // Discard closes without writing anything.
    if (answer == 1)
        return true;
    // A save that did not happen (errors in the task, no folder chosen) keeps the window.
    return answer == 0 && generate(true);
}

// Saves the task into the user's sample library through a hook; with no hook installed the action
// does nothing. The task must validate first. After a successful save the project counts as saved,
// just as after generate.
void MainWindow::onSaveAsSample()
{
    const quz::seams::Hooks& hooks = quz::seams::hooks();
    if (!hooks.saveUserSample)
        return;
    // Pulled before validating, so the sample holds what the form shows.
    pullFromForm();
    const quz::Diagnostics d = quz::validate(project);
    if (!d.errors.isEmpty()) {
        IssueDialog::report(this, quz::tr("Нельзя сохранить образец", "Cannot save the sample"),
                            quz::tr("В образцы кладутся только задания, которые ядро примет. Сначала исправьте:",
                               "Only tasks the kernel will accept go into samples. Fix these first:"),
                            d.errors, {});
        return;
    }
    QDialog dialog(this);
    dialog.setWindowTitle(quz::tr("Сохранить как образец", "Save as sample"));
    auto* form = new QFormLayout(&dialog);
    // The proposed title is the first line of the description, trimmed and cut to 80 characters.
    // An empty first line falls back to project.name.
    QString title = project.description.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (title.size() > 80)
        title = title.left(80);
    if (title.isEmpty())
        title = project.name;
    auto* titleEdit = new QLineEdit(title, &dialog);
    titleEdit->setObjectName(QStringLiteral("sampleTitle"));
    titleEdit->setMinimumWidth(420);
    form->addRow(quz::tr("Название:", "Title:"), titleEdit);
    auto* descEdit = new QPlainTextEdit(&dialog);
    descEdit->setObjectName(QStringLiteral("sampleDescription"));
    descEdit->setMaximumHeight(110);
    descEdit->setPlaceholderText(quz::tr("Что это за задание и на что смотреть в результатах",
                                    "What this task is and what to look at in the results"));
    form->addRow(quz::tr("Описание:", "Description:"), descEdit);
    // The target folder is shown only if the hook that reports it exists; otherwise the label
    // shows an empty path.
    auto* where = new QLabel(quz::tr("Ляжет в: %1", "Will be saved to: %1")
                                 .arg(hooks.userSamplesRoot ? hooks.userSamplesRoot() : QString()),
                             &dialog);
    where->setProperty("mute", true);
    where->setWordWrap(true);
    form->addRow(where);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(quz::tr("Сохранить", "Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(quz::tr("Отмена", "Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    dtheme::fitToScreen(&dialog);
    // Cancel, or a title cleared to blanks, ends the action without saving and without a message.
    if (prompt::runModal(&dialog) != QDialog::Accepted || titleEdit->text().trimmed().isEmpty())
        return;
    QString sampleFolder;
    // The hook fills sampleFolder with where it wrote, and the confirmation below shows that path.
    const quz::WriteResult w = hooks.saveUserSample(titleEdit->text().trimmed(), descEdit->toPlainText(), project,
                                                    companions, &sampleFolder);
    if (!w.ok) {
        prompt::tell(this, QMessageBox::Critical, quz::tr("Не удалось сохранить образец", "Could not save the sample"), w.error);
        return;
    }
    // Marks the task saved, so closing after saving a sample does not ask again.
    savedProject = project;
    prompt::tell(this, QMessageBox::Information, quz::tr("Образец сохранён", "Sample saved"),
                 quz::tr("Задание лежит в «Моих образцах»:\n\n%1\n\nЕго видно в библиотеке образцов, раздел «Мои образцы».",
                         "The task is in «My samples»:\n\n%1\n\nIt is visible in the sample library, section «My samples».")
                     .arg(sampleFolder));
}
