// Pictures of every window of the shell in both languages, for a look by eye. Runs only when
// QOR_RENDER_DIR names a folder (under xvfb-run: the real platform with the real fonts).
#include "designer_app.h"
#include "dtheme.h"
#include "editors.h"
#include "file_maker.h"
#include "geometry_view.h"
#include "issue_dialog.h"
#include "start_window.h"
#include "test_folders.h"
#include "theme.h"
#include "ui_fixtures.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QTabWidget>
#include <QStackedWidget>

namespace {

TEST(Render, EveryWindowInBothLanguages)
{
    const QString out = uitest::renderFolder();
    if (out.isEmpty())
        GTEST_SKIP() << "QOR_RENDER_DIR is not set";
    qortest::TempDir lab;
    // runLabgen fills lab with task files, among them wide.quz, which is loaded below.
    ASSERT_TRUE(uitest::runLabgen(lab.path()));
    auto save = [&](QWidget* w, const QString& name) {
        QCoreApplication::processEvents();
        w->grab().save(out + "/" + name + ".png");
    };
    // With these hooks, saving a sample writes nothing and the sample folder shown is fixed rather
    // than the user's own.
    quz::seams::hooks().saveUserSample = [](const QString&, const QString&, const quz::Project&,
                                            const QMap<QString, QByteArray>&, QString*) { return quz::WriteResult(); };
    quz::seams::hooks().userSamplesRoot = [] { return QStringLiteral("/home/student/.config/QOR_Suite_Qt/samples"); };
    for (const bool english : {true, false}) {
        const QString lang = english ? "en" : "ru";
        uitest::speak(english);
        Pages pages;
        std::unique_ptr<QMainWindow> window(createMainWindow(&pages));
        auto* stack = static_cast<QStackedWidget*>(window->centralWidget());
        window->show();
        save(window.get(), lang + "_start");
        {
            uitest::Script s;
            // The dialog is saved as a picture when it opens.
            s.onDialog = [&](QDialog* d) { save(d, lang + "_dialog_file_read"); };
            s.click("");
            pages.wizard->loadFromFile(lab.filePath("wide.quz"));
        }
        stack->setCurrentWidget(pages.wizard);
        // The wizard has five sections, numbered 0..4; their pictures are named 1..5.
        for (int i = 0; i < 5; ++i) {
            pages.wizard->onSectionChanged(i);
            save(window.get(), QStringLiteral("%1_wizard_%2").arg(lang).arg(i + 1));
        }
        {
            // A drawn task on the canvas: walls, a profiled dielectric, a sector, a line, ports,
            // and a selection with its handles and dimensions.
            const quz::Project before = pages.wizard->currentProject();
            pages.wizard->setProject(uitest::drawnProject());
            pages.wizard->onSectionChanged(1);
            pages.wizard->canvas()->setSelection({1, 2, -1});
            save(window.get(), lang + "_geometry_drawn");
            // The loaded task is put back, so the dialogs that follow work on wide.quz.
            pages.wizard->setProject(before);
        }
        {
            uitest::Script s;
            s.onDialog = [&](QDialog* d) { save(d, lang + "_dialog_overwrite"); };
            // The generate dialog is given lab's folder and then cancelled, so nothing is written.
            s.path(lab.path()).click(english ? "Cancel" : "Отмена");
            pages.wizard->onGenerate();
        }
        {
            uitest::Script s;
            s.onDialog = [&](QDialog* d) { save(d, lang + "_dialog_sample"); };
            s.click(english ? "Cancel" : "Отмена");
            pages.wizard->onSaveAsSample();
        }
        {
            uitest::Script s;
            s.onDialog = [&](QDialog* d) { save(d, lang + "_dialog_issues"); };
            // The report holds a title, a summary, two errors and one warning, enough to show
            // every part of the dialog.
            IssueDialog::report(pages.wizard, english ? "The task has errors" : "В задании есть ошибки",
                                english ? "Read from wide.quz:\n\n  shapes: 3" : "Прочитано из wide.quz:\n\n  фигур: 3",
                                {"line 12: port 1 lies outside the domain", "line 40: port 1 lies outside the domain"},
                                {"the S window starts before the field settles"});
        }
        {
            uitest::Script s;
            s.onDialog = [&](QDialog* d) { save(d, lang + "_dialog_settings"); };
            SettingsDialog d(window.get());
            prompt::runModal(&d);
        }
        {
            uitest::Script s;
            s.onDialog = [&](QDialog* d) { save(d, lang + "_dialog_new_task"); };
            // Create on the start page, with a task already open, brings up the new-task dialog.
            // The scripted click goes back to the open task.
            s.click(english ? "Back to current task" : "Вернуться к прежнему");
            stack->setCurrentWidget(pages.start);
            pages.start->findChild<QPushButton*>("create")->click();
        }
        {
            uitest::Script s;
            s.onDialog = [&](QDialog* d) { save(d, lang + "_dialog_close"); };
            s.click(english ? "Cancel" : "Отмена");
            // Changing the task name leaves unsaved changes, so closing the window asks first;
            // Cancel keeps it open.
            pages.wizard->findChild<QLineEdit*>("taskName")->setText("wide_changed");
            window->close();
        }
    }
    // The hooks set above are cleared, so later tests get the default behaviour again.
    quz::seams::hooks().saveUserSample = nullptr;
    quz::seams::hooks().userSamplesRoot = nullptr;
    uitest::speak(true);
    qApp->setStyleSheet(QString());
}


// Every page, with the real editors, at the screen's own size with a window manager's title bar
// and at half its width, in both languages; the file maker's tabs as it opens on that screen.
// Runs only when QOR_RENDER_DIR names a folder; run it under xvfb-run with the screen size wanted
// (1366x768, 1280x720).
TEST(Render, EveryPageAtTheScreensSize)
{
    const QString out = uitest::renderFolder();
    if (out.isEmpty())
        GTEST_SKIP() << "QOR_RENDER_DIR is not set";
    quz::editors::registerEditors();
    const uitest::HooksReset unhook;
    qortest::TempDir lab;
    ASSERT_TRUE(uitest::runLabgen(lab.path()));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // 28 pixels are left for the window manager's title bar, so the window height is the available
    // height minus 28.
    const int titleBar = 28;
    // Each page is drawn at the full available width and at half of it, both times at the same
    // height.
    for (const QSize size : {QSize(area.width(), area.height() - titleBar), QSize(area.width() / 2, area.height() - titleBar)}) {
        for (const bool english : {true, false}) {
            // Each file name starts with the window size and the language, for example
            // "1366x712_en_" when 768 - 28 leaves 712 of available height.
            const QString name = QStringLiteral("%1/%2x%3_%4_").arg(out).arg(size.width()).arg(size.height()).arg(english ? "en" : "ru");
            uitest::speak(english);
            Pages pages;
            std::unique_ptr<QMainWindow> window(createMainWindow(&pages));
            auto* stack = static_cast<QStackedWidget*>(window->centralWidget());
            window->show();
            window->resize(size);
            QCoreApplication::processEvents();
            window->grab().save(name + "start.png");
            {
                uitest::Script s;
                // As in the first test, a scripted click answers the dialog that opens while the
                // file loads.
                s.click("");
                pages.wizard->loadFromFile(lab.filePath("wide.quz"));
            }
            stack->setCurrentWidget(pages.wizard);
            for (int i = 0; i < 5; ++i) {
                pages.wizard->onSectionChanged(i);
                QCoreApplication::processEvents();
                window->grab().save(name + QStringLiteral("wizard_%1.png").arg(i + 1));
            }
            pages.wizard->setProject(uitest::drawnProject());
            pages.wizard->onSectionChanged(1);
            pages.wizard->canvas()->setSelection({1, 2, -1});
            QCoreApplication::processEvents();
            window->grab().save(name + "geometry_drawn.png");
            // The file maker is drawn only at full width, as it opens on that screen.
            if (size.width() == area.width()) {
                FileMakerDialog maker(pages.wizard->currentProject(), window.get());
                maker.show();
                auto* tabs = maker.findChild<QTabWidget*>();
                // Every tab is made current in turn and saved as its own picture, numbered from 1.
                for (int t = 0; t < tabs->count(); ++t) {
                    tabs->setCurrentIndex(t);
                    QCoreApplication::processEvents();
                    maker.grab().save(name + QStringLiteral("file_maker_%1.png").arg(t + 1));
                }
            }
        }
    }
    uitest::speak(true);
    qApp->setStyleSheet(QString());
}

}  // namespace
