// The wizard's geometry page: canvas edits as undo steps, the object list in step with the
// canvas selection, the palette, the join button of the property panel and the join command.
#include "designer_app.h"
#include "editors.h"
#include "geometry_view.h"
#include "import3ddialog.h"
#include "test_folders.h"
#include "ui_fixtures.h"

#include <QLabel>
#include <QPaintEngine>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <QTest>
#include <QToolButton>

namespace {

// A paint device that keeps each text painted on it with the box it takes on the device: what a
// widget paints, without comparing pixels.
class TextRecorder : public QPaintDevice {
public:
    struct Painted {
        QString text;
        QRectF box;
    };
    explicit TextRecorder(const QSize& size) : area(size), engine(this) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    QList<Painted> texts;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return area.width();
        case PdmHeight: return area.height();
        case PdmWidthMM: return area.width() * 254 / 960;
        case PdmHeightMM: return area.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        default: return int(devicePixelRatioFScale());
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* to) : QPaintEngine(QPaintEngine::AllFeatures), to(to) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                transform = state.transform();
        }
        // Only the texts are kept.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawEllipse(const QRect&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPoints(const QPoint*, int) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            to->texts.append({item.text(), transform.mapRect(box)});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder* to;
        QTransform transform;
    };
    QSize area;
    mutable Engine engine;
};

// A property panel of the test that records what the page tells it.
class FakePanel : public quz::seams::PropertyPanelBase {
public:
    static inline FakePanel* last = nullptr;
    FakePanel() { last = this; }
    void setProject(quz::Project* p) override { project = p; }
    void showSelection(const Selection& s) override { shown = s; }
    void setMergeEnabled(bool enabled, const QString& reason) override
    {
        mergeEnabled = enabled;
        mergeReason = reason;
    }
    quz::Project* project = nullptr;
    Selection shown;
    bool mergeEnabled = false;
    QString mergeReason;
};

quz::Shape line(int id, const QList<QPointF>& pts)
{
    quz::Shape s;
    s.id = id;
    s.name = QStringLiteral("Line %1").arg(id);
    s.kind = quz::Polyline;
    s.points = pts;
    return s;
}

class GeometryPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::app();
        quz::setEnglish(true);
        quz::seams::hooks().propertyPanel = [] { return new FakePanel; };
        w = std::make_unique<MainWindow>();
        panel = FakePanel::last;
        w->resize(1280, 820);
        w->show();
        w->onSectionChanged(1);
        view = w->canvas();
        legend = w->findChild<QListWidget*>("legend");
    }
    void TearDown() override { quz::seams::hooks().propertyPanel = nullptr; }
    void selectRows(const QList<int>& rows)
    {
        legend->clearSelection();
        for (int r : rows)
            legend->item(r)->setSelected(true);
    }

    std::unique_ptr<MainWindow> w;
    FakePanel* panel = nullptr;
    GeometryView* view = nullptr;
    QListWidget* legend = nullptr;
};

TEST_F(GeometryPage, ACanvasDrawingIsOneUndoStepAndAppearsInTheList)
{
    ASSERT_EQ(panel->project, &w->currentProject());
    view->setTool(Tool::Rectangle);
    const QPoint a = view->mapFromScene(QPointF(20, 20)), b = view->mapFromScene(QPointF(60, 50));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, a);
    QTest::mouseMove(view->viewport(), b);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, b);
    ASSERT_EQ(w->currentProject().shapes.size(), 1);
    EXPECT_EQ(w->undoCount(), 1);
    ASSERT_EQ(legend->count(), 1);
    EXPECT_EQ(legend->item(0)->text(), "Rectangle 1 — metal");
    EXPECT_TRUE(legend->item(0)->isSelected());
    EXPECT_EQ(panel->shown, (Selection{1, 1, -1}));
    EXPECT_EQ(w->findChild<QLabel*>("cursor")->text(), "X 60.00   Y 50.00 mm");

    w->undo();
    EXPECT_TRUE(w->currentProject().shapes.isEmpty());
    EXPECT_EQ(legend->count(), 0);
}

TEST_F(GeometryPage, ListAndCanvasSelectionFollowEachOtherAndTheJoinButton)
{
    quz::Project p;
    p.shapes << line(1, {{0, 0}, {10, 0}}) << line(2, {{10, 0}, {10, 10}});
    quz::Shape r;
    r.id = 3;
    r.name = QStringLiteral("Box");
    r.x2 = r.y2 = 5;
    p.shapes << r;
    quz::Port port;
    port.id = 4;
    port.name = QStringLiteral("In");
    port.from = 10;
    port.to = 20;
    p.ports << port;
    w->setProject(p);

    selectRows({0, 1});
    EXPECT_EQ(view->selectedShapeIds(), (QList<int>{1, 2}));
    EXPECT_TRUE(panel->mergeEnabled);
    selectRows({0, 1, 2});
    EXPECT_FALSE(panel->mergeEnabled);
    EXPECT_TRUE(panel->mergeReason.startsWith("Only lines, arcs and polygons can be merged."));
    selectRows({0});
    EXPECT_FALSE(panel->mergeEnabled);
    EXPECT_TRUE(panel->mergeReason.isEmpty());

    selectRows({3});  // a port picked in the list is selected as a click on the canvas selects it
    EXPECT_EQ(view->currentSelection(), (Selection{4, 4, -1}));
    EXPECT_EQ(panel->shown, (Selection{4, 4, -1}));
    selectRows({0, 3});  // with shapes it does not join their group
    EXPECT_EQ(view->selectedShapeIds(), (QList<int>{1}));
    view->setSelection({});
    view->setSelection({4, 4, -1});  // a port picked on the canvas is shown in the list
    EXPECT_TRUE(legend->item(3)->isSelected());
    EXPECT_EQ(legend->currentRow(), 3);

    selectRows({0, 1});
    {
        uitest::Script s;  // no gap: no box
        emit panel->mergeRequested();
        EXPECT_TRUE(s.seen.isEmpty());
    }
    EXPECT_EQ(w->currentProject().shapes.size(), 2);
    EXPECT_EQ(w->findChild<QLabel*>("hint")->text(), "Joined into one shape: 3 vertices.");
    EXPECT_EQ(w->undoCount(), 1);
    selectRows({0, 1});
    {
        uitest::Script s;
        s.click("OK");
        emit panel->mergeRequested();
        ASSERT_EQ(s.seen.size(), 1);
        EXPECT_EQ(s.seen[0].title, "Could not merge");
    }
}

TEST_F(GeometryPage, ToolKeysActOnlyOnTheCanvas)
{
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 60000));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_O);
    EXPECT_EQ(view->currentTool(), Tool::Circle);
    EXPECT_TRUE(w->findChild<QToolButton*>("tool4")->isChecked());
    EXPECT_FALSE(w->findChild<QToolButton*>("tool0")->isChecked());
    legend->setFocus();
    QTest::keyClick(legend, Qt::Key_L);
    EXPECT_EQ(view->currentTool(), Tool::Circle);
    w->findChild<QToolButton*>("tool2")->click();
    EXPECT_EQ(view->currentTool(), Tool::Line);
}

// ASCII STL of one closed box.
QByteArray boxStl(double x0, double y0, double z0, double x1, double y1, double z1)
{
    QByteArray out = "solid FR4\n";
    auto corner = [&](int k) {
        return QByteArray::number(k & 1 ? x1 : x0) + " " + QByteArray::number(k & 2 ? y1 : y0) + " " +
               QByteArray::number(k & 4 ? z1 : z0);
    };
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces)
        for (const std::array<int, 3>& t : {std::array<int, 3>{f[0], f[1], f[2]}, std::array<int, 3>{f[0], f[2], f[3]}})
            out += "facet normal 0 0 0\nouter loop\nvertex " + corner(t[0]) + "\nvertex " + corner(t[1]) + "\nvertex " +
                   corner(t[2]) + "\nendloop\nendfacet\n";
    return out + "endsolid FR4\n";
}

// The dialog is not shown: its OpenGL model view needs a real display.
TEST_F(GeometryPage, TheImportSeamPreviewsTheTaskOnTheCanvas)
{
    registerImport3D();
    qortest::TempDir dir;
    QFile f(dir.filePath("board.stl"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(boxStl(20, 20, 0, 60, 50, 1));
    f.close();
    MainWindow wizard;
    auto* import = wizard.findChild<QPushButton*>("import3d");
    ASSERT_NE(import, nullptr);
    EXPECT_FALSE(import->isHidden());

    Import3DDialog dialog(wizard.currentProject());
    ASSERT_TRUE(dialog.loadFile(f.fileName(), nullptr));
    dialog.choosePlane(quz::XY);
    auto* preview = qobject_cast<GeometryView*>(dialog.findChild<QWidget*>("import3dPreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->currentProject(), &dialog.preview);
    EXPECT_EQ(preview->focusPolicy(), Qt::NoFocus);  // read-only
    EXPECT_EQ(dialog.preview.shapes.size(), 1);

    // A model that cannot be read is reported by the wizard and changes nothing.
    {
        uitest::Script s;
        s.click("OK");
        wizard.onImport3D(dir.filePath("missing.stl"));
        ASSERT_EQ(s.seen.size(), 1);
        EXPECT_EQ(s.seen[0].title, "Model not read");
    }
    EXPECT_EQ(wizard.undoCount(), 0);
    quz::seams::hooks().import3D = nullptr;
    quz::seams::hooks().meshFileFilter = nullptr;
}


// At a laptop's sizes, in both languages, with the real property panel: the palette's help is
// whole and nothing of the palette hides below its edge; at half a 1366-px screen the canvas
// stands above the object column and the page is narrow enough for the wizard beside it.
TEST(GeometryPageFit, LaptopSizesInBothLanguages)
{
    uitest::app();
    quz::editors::registerEditors();
    const uitest::HooksReset unhook;
    qApp->setStyleSheet(dtheme::styleSheet());
    const struct {
        QSize wizard;  // the wizard's part of the window: the menu bar and a title bar off the screen
        bool sideBySide;
    } sizes[] = {{{1366, 715}, true}, {{1280, 667}, true}, {{683, 715}, false}};
    for (const bool english : {true, false}) {
        quz::setEnglish(english);
        MainWindow w;
        w.show();
        w.onSectionChanged(1);
        QWidget* page = w.findChild<QStackedWidget*>()->widget(1);
        auto* help = w.findChild<QLabel*>("paletteHelp");
        ASSERT_TRUE(help);
        auto* palette = qobject_cast<QScrollArea*>(help->parentWidget()->parentWidget()->parentWidget());
        ASSERT_TRUE(palette);
        auto* splitter = w.canvas()->parentWidget()->parentWidget();
        ASSERT_TRUE(qobject_cast<QSplitter*>(splitter));
        // The wizard's own column (task steps and buttons) takes 232 px beside the page.
        EXPECT_LE(page->minimumSizeHint().width(), 683 - 232);
        for (const auto& size : sizes) {
            SCOPED_TRACE(QStringLiteral("%1 x %2 %3").arg(size.wizard.width()).arg(size.wizard.height()).arg(english ? "en" : "ru").toStdString());
            w.resize(size.wizard);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(palette->verticalScrollBar()->maximum(), 0);
            EXPECT_GE(help->height(), help->heightForWidth(help->width()));
            EXPECT_EQ(static_cast<QSplitter*>(splitter)->orientation(), size.sideBySide ? Qt::Horizontal : Qt::Vertical);
        }
    }
    quz::setEnglish(true);
    qApp->setStyleSheet(QString());
}

// On a laptop's screen, at every zoom, each ruler label stands whole inside its ruler, clear of the
// corner and of its neighbours, or is left out: a label cut at the canvas's edge would read as
// another number ("100" for "-100"). Most ticks keep their labels. The canvas paints exactly the
// whole labels, each in its box. With QOR_RENDER_DIR set, the rulers of the domain about the
// origin are saved there as a picture to look at.
TEST(GeometryPageFit, RulerLabelsAreWholeOrLeftOut)
{
    const QString pictures = uitest::renderFolder();
    uitest::app();
    quz::editors::registerEditors();
    const uitest::HooksReset unhook;
    qApp->setStyleSheet(dtheme::styleSheet());
    quz::setEnglish(true);
    const quz::Box domains[] = {{-150, 150, -100, 100}, {0, 200, 0, 100}, {-40, 40, -300, 20}, {-1000, 1000, -50, 50}};
    int labelled = 0, left = 0;
    for (const QSize size : {QSize(1366, 715), QSize(1280, 667)}) {
        MainWindow w;
        w.resize(size);
        w.show();
        w.onSectionChanged(1);
        GeometryView* view = w.canvas();
        for (const quz::Box& box : domains) {
            quz::Project p;
            p.box = box;
            w.setProject(p);
            QCoreApplication::processEvents();
            view->zoomToFit();
            if (!pictures.isEmpty() && box.xMin == -150 && size.width() == 1366)
                w.grab().save(pictures + "/geometry_rulers.png");
            for (int zoom = 0; zoom < 12; ++zoom) {
                const QSize port = view->viewport()->size();
                const double before[2] = {0, 0};
                double last[2] = {before[0], before[1]};
                TextRecorder painted(port);
                view->viewport()->render(&painted);
                QList<TextRecorder::Painted> onRulers;
                for (const TextRecorder::Painted& t : painted.texts)
                    if ((t.box.top() < 22 || t.box.left() < 22) && !QRectF(0, 0, 22, 22).contains(t.box))
                        onRulers << t;
                int whole = 0;
                for (const GeometryView::RulerMark& m : view->rulerMarks()) {
                    if (!m.labelled)
                        continue;
                    ++whole;
                    // Painted once, centred in its box and no longer than it along the ruler.
                    const auto in = std::count_if(onRulers.cbegin(), onRulers.cend(), [&m](const TextRecorder::Painted& t) {
                        const QPointF off = t.box.center() - m.box.center();
                        const double along = m.vertical ? t.box.height() - m.box.height() : t.box.width() - m.box.width();
                        return t.text == m.text && std::abs(off.x()) <= 1.5 && std::abs(off.y()) <= 1.5 && along <= 1;
                    });
                    EXPECT_EQ(in, 1) << m.text.toStdString() << " at " << m.at;
                }
                EXPECT_EQ(onRulers.size(), whole) << "labels painted that are not whole";
                for (const GeometryView::RulerMark& m : view->rulerMarks()) {
                    const std::string where = QStringLiteral("%1 x %2, domain y %3...%4, zoom %5: %6 \"%7\" at %8")
                                                  .arg(size.width())
                                                  .arg(size.height())
                                                  .arg(box.yMin)
                                                  .arg(box.yMax)
                                                  .arg(zoom)
                                                  .arg(m.vertical ? "vertical" : "horizontal", m.text)
                                                  .arg(m.at)
                                                  .toStdString();
                    if (!m.labelled) {
                        ++left;
                        continue;
                    }
                    ++labelled;
                    const QRectF band = m.vertical ? QRectF(0, 22, 22, port.height() - 22)
                                                   : QRectF(22, 0, port.width() - 22, 22);
                    EXPECT_TRUE(band.contains(m.box)) << where;
                    const double start = m.vertical ? m.box.top() : m.box.left();
                    EXPECT_GT(start, last[m.vertical]) << where << " touches the label before it";
                    last[m.vertical] = m.vertical ? m.box.bottom() : m.box.right();
                }
                view->zoomIn();
            }
        }
    }
    EXPECT_GT(labelled, 10 * left);
    qApp->setStyleSheet(QString());
}

}  // namespace
