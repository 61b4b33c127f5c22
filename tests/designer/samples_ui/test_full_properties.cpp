// The full properties dialog of a port, reached as a user reaches it: a bundled sample in the
// editor, the port picked in the object list, the property panel scrolled with the mouse wheel
// until "All properties..." shows, the button clicked and the dialog closed with Escape.
#include "catalogue.h"
#include "designer_app.h"
#include "dtheme.h"
#include "editors.h"
#include "main_window.h"
#include "port_dialog.h"
#include "prompts.h"
#include "qori18n.h"
#include "seams.h"
#include "theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFormLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace {

QApplication* app()
{
    static int argc = 1;
    static char name[] = "test_full_properties";
    static char* argv[] = {name, nullptr};
    static QApplication* a = qobject_cast<QApplication*>(QCoreApplication::instance())
                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                 : new QApplication(argc, argv);
    return a;
}

// One notch of the wheel, down, over the widget at pos (in its coordinates).
void wheelDown(QWidget* w, const QPoint& pos)
{
    QWheelEvent e(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

// Rows that a form of the widget keeps while they are hidden. Qt 6.4's form layout keeps such a row
// with the place it had when it was last shown and, measuring the form's word-wrapped rows at a new
// width, writes past the end of its table: the heap corruption behind the crash of the dialog.
QStringList hiddenFormRows(QWidget* w)
{
    QStringList hidden;
    for (QFormLayout* form : w->findChildren<QFormLayout*>())
        for (int r = 0; r < form->rowCount(); ++r) {
            bool shown = false;
            for (const auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                if (QLayoutItem* item = form->itemAt(r, role))
                    shown = shown || !item->widget() || !item->widget()->isHidden();
            if (!shown || !form->isRowVisible(r))
                hidden << form->parentWidget()->objectName() + QStringLiteral(" row %1").arg(r);
        }
    return hidden;
}

// The program's look, language walk and wheel filter, as it starts, for both languages; at a
// laptop's size the panel's buttons are below the fold and the wheel over the panel's fields
// scrolls the panel. Opening and closing the dialog repeatedly must leave the window whole
// (a sanitized build reports any use of freed memory here).
TEST(FullProperties, PortDialogOpensAndClosesAfterTheWheelScrolledThePanel)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toUtf8());
    qputenv("QUZD_USER_SAMPLES", (tmp.path() + "/mine").toUtf8());
    app();
    theme::uiFontFamily();
    qori18n::install();
    qApp->setStyleSheet(dtheme::styleSheet());
    WheelGuard::install();
    quz::editors::registerEditors();
    const quz::samples::Sample* sample = quz::samples::find(QStringLiteral("ms_tdr"));
    ASSERT_NE(sample, nullptr);
    int shown = 0;
    prompt::setAnswerer([&shown](QDialog* d) {
        if (!qobject_cast<PortDialog*>(d))
            return;
        ++shown;
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        const QStringList hidden = hiddenFormRows(d);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(", ").toStdString();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "en" : "ru");
        qori18n::setSetting(english ? qori18n::LangEnglish : qori18n::LangRussian);
        quz::setEnglish(english);
        const quz::samples::Build built = quz::samples::make(*sample, quz::samples::defaults(*sample));
        Pages pages;
        std::unique_ptr<QMainWindow> window(createMainWindow(&pages));
        pages.wizard->openSample(built.project, built.files);
        static_cast<QStackedWidget*>(window->centralWidget())->setCurrentWidget(pages.wizard);
        window->resize(1270, 662);
        window->show();
        pages.wizard->onSectionChanged(1);
        QCoreApplication::processEvents();
        auto* legend = window->findChild<QListWidget*>(QStringLiteral("legend"));
        ASSERT_NE(legend, nullptr);
        const QString portName = built.project.ports.first().name;
        const QList<QListWidgetItem*> items = legend->findItems(portName, Qt::MatchContains);
        ASSERT_FALSE(items.isEmpty()) << portName.toStdString();
        legend->setCurrentItem(items.first());
        QCoreApplication::processEvents();
        auto* all = window->findChild<QPushButton*>(QStringLiteral("allProperties"));
        ASSERT_NE(all, nullptr);
        QScrollArea* scroll = nullptr;
        for (QWidget* p = all->parentWidget(); p && !scroll; p = p->parentWidget())
            scroll = qobject_cast<QScrollArea*>(p);
        ASSERT_NE(scroll, nullptr);
        QWidget* viewport = scroll->viewport();
        auto buttonShows = [&] {
            const QRect r(all->mapTo(viewport, QPoint(0, 0)), all->size());
            return viewport->rect().contains(r);
        };
        for (int round = 0; round < 3; ++round) {
            scroll->verticalScrollBar()->setValue(0);
            QCoreApplication::processEvents();
            ASSERT_FALSE(buttonShows()) << "the button should start below the fold";
            for (int notch = 0; notch < 40 && !buttonShows(); ++notch) {
                wheelDown(viewport, viewport->rect().center());
                QCoreApplication::processEvents();
            }
            ASSERT_TRUE(buttonShows());
            const QStringList hidden = hiddenFormRows(scroll->widget());
            EXPECT_TRUE(hidden.isEmpty()) << hidden.join(", ").toStdString();
            QTest::mouseClick(all, Qt::LeftButton);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        }
    }
    EXPECT_EQ(shown, 6);
    prompt::setAnswerer({});
    quz::seams::hooks() = quz::seams::Hooks();
    qori18n::setSetting(qori18n::LangEnglish);
    quz::setEnglish(true);
    qApp->setStyleSheet(QString());
    qunsetenv("QUZD_USER_SAMPLES");
}

}  // namespace
