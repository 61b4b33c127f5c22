// The designer's whole window, as the program builds it, on laptop screens and on half of one:
// every page, with a bundled sample in the wizard and with none, in both languages; and a port's
// full properties dialog reached from the scrolled property panel.
#include "catalogue.h"
#include "designer_app.h"
#include "dtheme.h"
#include "editors.h"
#include "elided_combo.h"
#include "geometry_view.h"
#include "main_window.h"
#include "memory_chart.h"
#include "port_dialog.h"
#include "prompts.h"
#include "qori18n.h"
#include "samples_page.h"
#include "seams.h"
#include "start_window.h"
#include "test_folders.h"
#include "theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace {

QApplication* app()
{
    static int argc = 1;
    static char name[] = "test_window_fit";
    static char* argv[] = {name, nullptr};
    // One application object for the whole test program, whichever test makes it.
    static QApplication* a = qobject_cast<QApplication*>(QCoreApplication::instance())
                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                 : new QApplication(argc, argv);
    QCoreApplication::setOrganizationName("QOR Suite tests");
    QCoreApplication::setApplicationName("test_samples_ui");
    return a;
}

// The program's fonts, dictionary, look and editors as it starts, its settings and user samples
// in `tmp`; the tests undo it with finish().
void startAsTheProgram(const QTemporaryDir& tmp)
{
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toUtf8());
    qputenv("QUZD_USER_SAMPLES", (tmp.path() + "/mine").toUtf8());
    app();
    theme::uiFontFamily();
    qori18n::install();
    qApp->setStyleSheet(dtheme::styleSheet());
    quz::editors::registerEditors();
}

void finish()
{
    quz::seams::hooks() = quz::seams::Hooks();
    qori18n::setSetting(qori18n::LangEnglish);
    quz::setEnglish(true);
    qApp->setStyleSheet(QString());
    qunsetenv("QUZD_USER_SAMPLES");
}

// The window's client area under a window manager (about 10 px of side borders, 30 px of title
// bar) on a 1366 x 768 and a 1280 x 720 screen with a 28 px panel, and on half of the first
// (a window snapped to one side).
const QSize kClients[] = {{673, 710}, {1356, 710}, {1270, 662}};

// Word-wrapped labels shown shorter than their text needs, by object name or text.
QStringList cutLabels(QWidget* window)
{
    QStringList cut;
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(window) || !l->wordWrap() || l->text().isEmpty())
            continue;
        if (l->height() < l->heightForWidth(l->width()))
            cut << (l->objectName().isEmpty() ? l->text().left(40) : l->objectName());
    }
    return cut;
}

// The hint of an empty canvas on the page, when it shows one: cut by its box, or not shown whole
// although the window is as wide as a laptop's screen.
bool hintCut(QWidget* window, MainWindow* wizard)
{
    GeometryView* canvas = wizard->canvas();
    if (!canvas || !canvas->isVisibleTo(window) || !canvas->currentProject() ||
        !canvas->currentProject()->shapes.isEmpty() || !canvas->currentProject()->ports.isEmpty())
        return false;
    const GeometryView::EmptyHint h = canvas->emptyHint();
    return !h.box.contains(QFontMetrics(h.font).boundingRect(h.box, h.flags, h.shown)) ||
           (window->width() >= 1270 && h.shown != h.text);
}

// Combo boxes whose current entry is wider than the box and not elided with the whole entry in
// the tool tip.
QStringList cutCombos(QWidget* window)
{
    QStringList cut;
    for (QComboBox* c : window->findChildren<QComboBox*>()) {
        if (!c->isVisibleTo(window) || c->isEditable() || c->currentText().isEmpty())
            continue;
        if (auto* elided = dynamic_cast<ElidedCombo*>(c)) {
            if (elided->shownText() != c->currentText() && !elided->tipText().startsWith(c->currentText()))
                cut << c->currentText();
            continue;
        }
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.frame = c->hasFrame();
        opt.subControls = QStyle::SC_All;
        opt.currentText = c->currentText();
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        if (c->fontMetrics().horizontalAdvance(c->currentText()) > field.width() - 2)
            cut << c->currentText();
    }
    return cut;
}

// Scrolled pages whose content is wider than their view.
int sidewaysScrolls(QWidget* window)
{
    int n = 0;
    for (QScrollArea* a : window->findChildren<QScrollArea*>())
        if (a->isVisibleTo(window) && a->horizontalScrollBar()->maximum() > 0)
            ++n;
    return n;
}

// Every page at each size, in both languages: the window takes the size (its minimum allows it),
// every wrapped text has the height it needs and no page scrolls sideways. With QOR_RENDER_DIR set (under xvfb-run, for the
// real fonts) each page is also saved there as a picture to look at.
TEST(WindowFit, EveryPageFitsLaptopScreensAndHalfOfOneInBothLanguages)
{
    qortest::TempDir tmp;
    ASSERT_TRUE(tmp.isValid());
    startAsTheProgram(tmp);
    sysmem::setSource([] { return sysmem::Info{true, 16 * 1073741824.0, 8 * 1073741824.0}; });
    registerSamplesPage();
    const QString pictures = qEnvironmentVariable("QOR_RENDER_DIR");
    if (!pictures.isEmpty())
        QDir().mkpath(pictures);
    for (const bool english : {true, false}) {
        qori18n::setSetting(english ? qori18n::LangEnglish : qori18n::LangRussian);
        quz::setEnglish(english);
        Pages pages;
        std::unique_ptr<QMainWindow> window(createMainWindow(&pages));
        auto* stack = static_cast<QStackedWidget*>(window->centralWidget());
        window->show();
        auto fits = [&](const QString& page) {
            for (const QSize& size : kClients) {
                const QString what = QStringLiteral("%1_%2x%3_%4").arg(english ? "en" : "ru").arg(size.width()).arg(size.height()).arg(page);
                SCOPED_TRACE(what.toStdString());
                window->resize(size);
                // Each pane that changes its arrangement asks its parents for one more layout.
                for (int i = 0; i < 10; ++i)
                    QCoreApplication::processEvents();
                EXPECT_LE(window->minimumSizeHint().width(), size.width());
                EXPECT_LE(window->minimumSizeHint().height(), size.height());
                EXPECT_EQ(window->size(), size);
                const QStringList cut = cutLabels(window.get());
                EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
                EXPECT_EQ(sidewaysScrolls(window.get()), 0);
                EXPECT_FALSE(hintCut(window.get(), pages.wizard));
                const QStringList combos = cutCombos(window.get());
                EXPECT_TRUE(combos.isEmpty()) << combos.join(QStringLiteral(" | ")).toStdString();
                if (!pictures.isEmpty())
                    window->grab().save(pictures + "/" + what + ".png");
            }
        };
        stack->setCurrentWidget(pages.start);
        fits(QStringLiteral("start"));
        stack->setCurrentWidget(pages.samples);
        fits(QStringLiteral("samples"));
        pages.wizard->resetProject();
        stack->setCurrentWidget(pages.wizard);
        pages.wizard->onSectionChanged(1);
        fits(QStringLiteral("empty_step2"));
        for (const char* id : {"ms_branchline", "wg_iris"}) {
            const quz::samples::Sample* sample = quz::samples::find(QLatin1String(id));
            ASSERT_NE(sample, nullptr) << id;
            const quz::samples::Build built = quz::samples::make(*sample, quz::samples::defaults(*sample));
            pages.wizard->openSample(built.project, built.files);
            stack->setCurrentWidget(pages.wizard);
            for (int step = 0; step < 5; ++step) {
                pages.wizard->onSectionChanged(step);
                fits(QStringLiteral("%1_step%2").arg(QLatin1String(id)).arg(step + 1));
            }
        }
    }
    sysmem::setSource({});
    finish();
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
    qortest::TempDir tmp;
    ASSERT_TRUE(tmp.isValid());
    startAsTheProgram(tmp);
    WheelGuard::install();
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
    finish();
}

}  // namespace
