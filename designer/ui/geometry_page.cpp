// The wizard's geometry page: tool bar, tool palette, the canvas with its hint and cursor bar,
// the list of task objects kept in step with the canvas selection, and the property panel.
#include "main_window.h"

#include "geometry.h"
#include "fit_panes.h"
#include "geometry_view.h"
#include "numberformat.h"
#include "prompts.h"
#include "settings.h"

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One palette entry: the tool, its label and tip in two languages, and the single key that selects
// it. buildToolPalette makes one button per entry.
struct PaletteRow {
    Tool tool;
    const char* ru;
    const char* en;
    const char* tipRu;
    const char* tipEn;
    const char* key;
};

// The order here is the order of the buttons and of toolButtons. In the compact grid PaletteFit
// puts entry i at row i / 4, column i % 4, so these eight entries become two rows of four.
const PaletteRow kPalette[8] = {
    {Tool::Select, "Выбор", "Select", "Выделять, двигать, менять размер", "Select, move, resize", "V"},
    {Tool::Line, "Линия", "Line", "Ломаная: клик за кликом, Enter — закончить", "Polyline: click after click, Enter — finish",
     "L"},
    {Tool::Rectangle, "Прямоугольник", "Rectangle", "Нажать и протянуть", "Press and drag", "R"},
    {Tool::Polygon, "Контур", "Polygon", "Замкнутый многоугольник", "Closed polygon", "C"},
    {Tool::Circle, "Круг", "Circle", "Из центра протянуть радиус", "Drag the radius from the center", "O"},
    {Tool::Sector, "Сектор", "Sector", "Центр, радиус, затем раскрыв", "Center, radius, then opening angle", "A"},
    {Tool::Arc, "Дуга", "Arc", "Два конца, потом выгиб: круглая стенка", "Two ends, then the bulge: a curved wall", "G"},
    {Tool::Port, "Порт", "Port", "Протянуть вдоль границы области", "Drag along the domain boundary", "P"},
};

// Paints a 22×22 icon on a transparent pixmap with one light pen 1.8 wide. Each case draws a small
// picture of what the tool makes; the Port case switches to a green pen.
QIcon toolIcon(Tool tool)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0xe7, 0xee, 0xf7);
    p.setPen(QPen(ink, 1.8));
    p.setBrush(Qt::NoBrush);
    switch (tool) {
    case Tool::Select: {
        const QPointF pts[7] = {{6, 3}, {6, 18}, {10, 14}, {13, 19.5}, {15.5, 18.5}, {12.5, 13}, {17, 12.5}};
        p.setBrush(ink);
        p.drawPolygon(pts, 7);
        break;
    }
    case Tool::Rectangle: p.drawRect(QRectF(3.5, 5.5, 15, 11)); break;
    case Tool::Line:
        p.drawLine(QPointF(3.5, 18), QPointF(10, 7));
        p.drawLine(QPointF(10, 7), QPointF(18.5, 13));
        break;
    case Tool::Polygon: {
        const QPointF pts[4] = {{4, 15}, {8, 5}, {18, 8}, {15, 18}};
        p.drawPolygon(pts, 4);
        break;
    }
    case Tool::Circle: p.drawEllipse(QRectF(3.5, 3.5, 15, 15)); break;
    case Tool::Sector:
        // Qt arc angles are in sixteenths of a degree, so 110 * 16 spans 110° starting from the 3
        // o'clock direction; the two lines from the center (11, 11) draw the sector's straight
        // sides.
        p.drawArc(QRectF(3, 3, 16, 16), 0, 110 * 16);
        p.drawLine(QPointF(11, 11), QPointF(19, 11));
        p.drawLine(QPointF(11, 11), QPointF(8.3, 18.5));
        break;
    case Tool::Arc: {
        // A cubic curve between the two ends, with both control points raised to y = 4.5, gives
        // the bulge. The filled dots then mark the two ends the Arc tool asks for first.
        QPainterPath path(QPointF(3.5, 17));
        path.cubicTo(QPointF(6, 4.5), QPointF(16, 4.5), QPointF(18.5, 17));
        p.drawPath(path);
        p.setBrush(ink);
        p.drawEllipse(QRectF(1.7, 15.2, 3.6, 3.6));
        p.drawEllipse(QRectF(16.7, 15.2, 3.6, 3.6));
        break;
    }
    // A thick vertical bar stands for the domain boundary, and a thinner arrow points away from
    // it.
    case Tool::Port: {
        const QColor green(0x5c, 0xe0, 0x8a);
        p.setPen(QPen(green, 3));
        p.drawLine(QPointF(6, 4), QPointF(6, 18));
        p.setPen(QPen(green, 1.6));
        p.drawLine(QPointF(8, 11), QPointF(18, 11));
        p.drawLine(QPointF(18, 11), QPointF(14, 7.5));
        p.drawLine(QPointF(18, 11), QPointF(14, 14.5));
        break;
    }
    }
    return QIcon(pm);
}

// A page too short for the tools and their help one under the other shows the tools as a grid of
// icons, their names moved into their tips, so that the help stays whole.
class PaletteFit : public QObject {
public:
    // Parented to the scroll area, so it is deleted with it. Each button's current tip (the one
    // with the text layout) is kept as "textTip" so that arrange can restore it; "iconTip" is set
    // by buildToolPalette.
    PaletteFit(QScrollArea* area, QGridLayout* grid, const QList<QToolButton*>& buttons)
        : QObject(area), area(area), grid(grid), buttons(buttons)
    {
        for (QToolButton* b : buttons)
            b->setProperty("textTip", b->toolTip());
        area->installEventFilter(this);
    }
    // Re-checks the layout on every resize and on show. It returns false so the scroll area still
    // handles these events itself.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
            arrange();
        return false;
    }

private:
    // Compact mode puts this many buttons in each grid row.
    static constexpr int kColumns = 4;

    // The palette's height with one tool per row.
    int fullHeight() const
    {
        QWidget* palette = area->widget();
        // The layout's height at the palette's current width, i.e. the height of whichever
        // arrangement is in place now.
        const int now = palette->layout()->totalHeightForWidth(palette->width());
        if (!compact)
            return now;
        // In compact mode this adds back the rows the grid saved. With 8 buttons, compactRows = (8
        // + 3) / 4 = 2, so 6 rows of one button height plus vertical spacing are added.
        const int rows = int(buttons.size()), compactRows = (rows + kColumns - 1) / kColumns;
        return now + (rows - compactRows) * (buttons.first()->sizeHint().height() + grid->verticalSpacing());
    }

    // Switches between one tool per row and the icon grid. The viewport height is always compared
    // with the one-per-row height, so the palette goes back to rows only once rows fit again, not
    // on every small resize.
    void arrange()
    {
        // Guards the call to buttons.first() in fullHeight and the layout lookups before the
        // palette is in place.
        if (buttons.isEmpty() || !area->widget() || !area->widget()->layout())
            return;
        const bool want = area->viewport()->height() < fullHeight();
        // Nothing changes unless the mode flips, so ordinary resizes do not re-insert widgets.
        if (want == compact)
            return;
        compact = want;
        grid->setSpacing(compact ? 2 : 4);
        for (int i = 0; i < buttons.size(); ++i) {
            QToolButton* b = buttons[i];
            // A widget already in a grid must be removed before it is added at its new cell.
            grid->removeWidget(b);
            if (compact)
                grid->addWidget(b, i / kColumns, i % kColumns);
            else
                grid->addWidget(b, i, 0);
            b->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
            // With the label hidden, the tip that starts with the tool's name takes its place.
            b->setToolTip(b->property(compact ? "iconTip" : "textTip").toString());
        }
    }

    // Not owned: the scroll area owns this filter.
    QScrollArea* area;
    QGridLayout* grid;
    QList<QToolButton*> buttons;
    // Starts false to match the one-per-row grid that buildToolPalette builds.
    bool compact = false;
};

}  // namespace

// Builds the geometry page and wires the canvas to the tool bar, palette, legend and property
// panel. The view is created first because buildToolPalette connects its buttons and parents its
// key shortcuts to it.
QWidget* MainWindow::buildGeometryPage()
{
    const quz::seams::Hooks& hooks = quz::seams::hooks();
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    view = new GeometryView(page);
    // The property panel comes from an optional hook. When it is null, the list fills the right
    // column, and every panel connection and merge update is skipped.
    propertyPanel = hooks.propertyPanel ? hooks.propertyPanel() : nullptr;
    const settings::Values& set = settings::values();

    auto* bar = new QToolBar(page);
    // Adds a labelled action to the tool bar and gives it an object name so it can be found by
    // name.
    auto action = [bar](const char* ru, const char* en, const char* name) {
        QAction* a = bar->addAction(quz::tr(ru, en));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    undoAction = action("Отменить", "Undo", "undo");
    undoAction->setShortcuts(QKeySequence::Undo);
    redoAction = action("Вернуть", "Redo", "redo");
    // Starts from the platform's redo keys and adds Ctrl+Y only when it is missing, so the binding
    // is never listed twice.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys << QKeySequence(Qt::CTRL | Qt::Key_Y);
    redoAction->setShortcuts(redoKeys);
    connect(undoAction, &QAction::triggered, this, &MainWindow::undo);
    connect(redoAction, &QAction::triggered, this, &MainWindow::redo);
    // The wizard itself carries the keys, so they work on every page, not only beside the canvas.
    addAction(undoAction);
    addAction(redoAction);
    bar->addSeparator();
    // toggled is connected only after setChecked, so the initial state reaches the view through
    // the explicit setGridVisible call further down rather than through this signal.
    QAction* grid = action("Сетка", "Grid", "grid");
    grid->setCheckable(true);
    grid->setChecked(set.grid);
    connect(grid, &QAction::toggled, view, &GeometryView::setGridVisible);
    QAction* snap = action("Привязка", "Snap", "snap");
    snap->setCheckable(true);
    snap->setChecked(set.snap);
    snap->setToolTip(quz::tr("Прилипать к концам и вершинам нарисованного, к точкам на его линиях, к углам области — и, "
                             "если рядом ничего нет, к шагу сетки DELTA",
                             "Stick to ends and vertices of what is drawn, to points on its lines, to the domain corners "
                             "— and, if nothing is near, to the grid step DELTA"));
    connect(snap, &QAction::toggled, view, &GeometryView::setSnapEnabled);
    QAction* epsBar = action("Шкала eps", "eps scale", "epsScale");
    epsBar->setCheckable(true);
    epsBar->setChecked(set.epsColorBar);
    epsBar->setToolTip(quz::tr("Цветовая шкала значений eps у правого края. Видна только когда на сцене есть фигура с "
                               "формулой",
                               "Color scale of eps values at the right edge. Shown only when the scene has a shape with "
                               "a formula"));
    // Unlike grid and snap, this choice is written back to the settings at once, and the canvas is
    // repainted so the scale appears or disappears.
    connect(epsBar, &QAction::toggled, this, [this](bool on) {
        settings::Values v = settings::values();
        v.epsColorBar = on;
        settings::setValues(v);
        view->viewport()->update();
    });
    QAction* settingsAction = action("Настройки…", "Settings…", "settings");
    // The dialog runs modally. When it reports changed settings, the grid and snap values are
    // applied again from the stored settings and the canvas is repainted.
    connect(settingsAction, &QAction::triggered, this, [this] {
        SettingsDialog dialog(this);
        connect(&dialog, &SettingsDialog::settingsChanged, this, [this] {
            view->setGridVisible(settings::values().grid);
            view->setSnapEnabled(settings::values().snap);
            view->viewport()->update();
        });
        prompt::runModal(&dialog);
    });
    bar->addSeparator();
    QAction* fit = action("Вписать", "Fit", "fit");
    fit->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
    connect(fit, &QAction::triggered, view, &GeometryView::zoomToFit);
    // The zoom actions are only connected; no pointer to them is kept.
    connect(action("Приблизить", "Zoom in", "zoomIn"), &QAction::triggered, view, &GeometryView::zoomIn);
    connect(action("Отдалить", "Zoom out", "zoomOut"), &QAction::triggered, view, &GeometryView::zoomOut);
    bar->addSeparator();
    // Duplicate and Delete are kept as members so updateSelectionActions can enable them only
    // while something is selected.
    duplicateAction = action("Дублировать", "Duplicate", "duplicate");
    duplicateAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    connect(duplicateAction, &QAction::triggered, view, &GeometryView::duplicateSelected);
    deleteAction = action("Удалить", "Delete", "delete");
    connect(deleteAction, &QAction::triggered, view, &GeometryView::deleteSelected);
    // Applies the stored grid and snap values, which the toggled connections above did not
    // deliver.
    view->setGridVisible(set.grid);
    view->setSnapEnabled(set.snap);
    layout->addWidget(bar);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    layout->addLayout(row, 1);
    // On a laptop's screen the tools and their help can be taller than the page: they scroll
    // rather than squeeze into each other.
    auto* paletteScroll = new QScrollArea(page);
    paletteScroll->setFrameShape(QFrame::NoFrame);
    paletteScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paletteScroll->setWidgetResizable(true);
    // buildToolPalette needs view to exist, which is why the view was created at the top.
    paletteScroll->setWidget(buildToolPalette());
    // The palette has a fixed width of 168. Adding the scroll bar's width keeps the buttons from
    // narrowing when the bar appears.
    paletteScroll->setFixedWidth(paletteScroll->widget()->width() + paletteScroll->verticalScrollBar()->sizeHint().width());
    row->addWidget(paletteScroll);
    // The canvas beside the object column, or above it when the page is too narrow for both.
    constexpr int kCanvasMin = 320, kStackedMin = 240;
    auto* splitter = new FitSplitter({kCanvasMin, 300}, {kStackedMin, kStackedMin}, page);
    splitter->setHandleWidth(6);
    row->addWidget(splitter, 1);

    auto* left = new QWidget(splitter);
    // Keeps the canvas column at least kCanvasMin wide.
    left->setMinimumWidth(kCanvasMin);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(6);
    view->setParent(left);
    leftLayout->addWidget(view, 1);
    // The hint takes the canvas's whole width and as many lines as its text needs (a Russian
    // hint beside the cursor readout needed more than a fixed box held).
    hintLabel = new QLabel(left);
    hintLabel->setObjectName(QStringLiteral("hint"));
    hintLabel->setProperty("mute", true);
    hintLabel->setWordWrap(true);
    // The Ignored width stops a long hint from widening the column. With word wrap and a Minimum
    // height the label grows by whole lines, and two lines are reserved, so a hint of one or two
    // lines does not change the canvas height.
    hintLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    hintLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hintLabel->setMinimumHeight(2 * hintLabel->fontMetrics().lineSpacing());
    leftLayout->addWidget(hintLabel);
    cursorLabel = new QLabel(left);
    cursorLabel->setObjectName(QStringLiteral("cursor"));
    cursorLabel->setProperty("dim", true);
    cursorLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    leftLayout->addWidget(cursorLabel);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(6);
    auto* title = new QLabel(quz::tr("Объекты задания", "Task objects"), right);
    title->setProperty("dim", true);
    rightLayout->addWidget(title);
    legendList = new QListWidget(right);
    legendList->setObjectName(QStringLiteral("legend"));
    legendList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    legendList->setToolTip(quz::tr("Del — удалить выделенное.\nCtrl или Shift — выбрать несколько: их можно соединить, "
                                   "дублировать и удалить разом",
                                   "Del — delete the selection.\nCtrl or Shift — select several: they can be merged, "
                                   "duplicated and deleted at once"));
    // WidgetShortcut makes Delete act only while the list has focus, so the key is not taken from
    // other widgets on the page.
    auto* del = new QShortcut(QKeySequence::Delete, legendList);
    del->setContext(Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, view, &GeometryView::deleteSelected);
    auto* scroll = new QScrollArea(right);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The right column's width is at least 300, or wider if the panel's preferred width plus a
    // scroll bar and 8 pixels needs more.
    int w = 300;
    if (propertyPanel) {
        // With a panel, the list keeps a fixed height and the panel's scroll area takes the rest
        // of the column.
        legendList->setFixedHeight(176);
        rightLayout->addWidget(legendList);
        scroll->setWidget(propertyPanel);
        rightLayout->addWidget(scroll, 1);
        w = std::max(300, propertyPanel->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() + 8);
    } else {
        // Without an editor panel the object list takes the whole column.
        delete scroll;
        rightLayout->addWidget(legendList, 1);
    }
    right->setMinimumWidth(w);
    // The column may grow 40 past its width, but always up to at least 460.
    right->setMaximumWidth(std::max(w + 40, 460));
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The canvas gets the extra space, because its stretch factor is 1 and the column's is 0.
    splitter->setSizes({900, w});
    splitter->setWideWidths({kCanvasMin, w});
    // Both are null without a panel, so onArrange leaves the full-height list alone.
    QScrollArea* panelScroll = propertyPanel ? scroll : nullptr;
    QListWidget* objectList = propertyPanel ? legendList : nullptr;
    // Called with sideBySide true when the columns sit next to each other and false when they are
    // stacked. Stacked, the right part may take the full width, and the splitter splits its height
    // evenly ({1, 1}).
    splitter->onArrange = [splitter, right, w, panelScroll, objectList, canvas = view](bool sideBySide) {
        right->setMaximumWidth(sideBySide ? std::max(w + 40, 460) : QWIDGETSIZE_MAX);
        if (panelScroll)
            panelScroll->setHorizontalScrollBarPolicy(sideBySide ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        // One above the other, both give up some height to fit a laptop's screen.
        canvas->setMinimumHeight(sideBySide ? 180 : 120);
        if (objectList)
            objectList->setFixedHeight(sideBySide ? 176 : 88);
        splitter->setSizes(sideBySide ? QList<int>{900, w} : QList<int>{1, 1});
    };
    // Finds the palette's tools grid, the only grid layout that buildToolPalette creates, and uses
    // the buttons it has already filled in. The scroll area owns the helper.
    new PaletteFit(paletteScroll, paletteScroll->widget()->findChild<QGridLayout*>(), toolButtons);

    // snapshot runs before the view changes the project and refreshAll runs after, so the undo
    // state holds the project as it was before the edit.
    connect(view, &GeometryView::aboutToEdit, this, &MainWindow::snapshot);
    connect(view, &GeometryView::projectEdited, this, &MainWindow::refreshAll);
    connect(view, &GeometryView::editRequested, this, &MainWindow::onEditRequested);
    connect(view, &GeometryView::hintChanged, hintLabel, &QLabel::setText);
    // Shows the cursor position with two decimals, in millimetres.
    connect(view, &GeometryView::cursorMoved, this, [this](QPointF p) {
        cursorLabel->setText(quz::tr("X %1   Y %2 мм", "X %1   Y %2 mm")
                                 .arg(QString::number(p.x(), 'f', 2), QString::number(p.y(), 'f', 2)));
    });
    // Tool changes made by key or by the view itself also move the palette's checked button;
    // toolId was stored on each button when it was built.
    connect(view, &GeometryView::toolChanged, this, [this](Tool t) {
        for (QToolButton* b : toolButtons)
            b->setChecked(b->property("toolId").toInt() == int(t));
    });
    // One selection change updates the panel, the list, the merge button and the Duplicate and
    // Delete actions.
    connect(view, &GeometryView::selectionChanged, this, [this] {
        if (propertyPanel)
            propertyPanel->showSelection(view->currentSelection());
        syncLegendSelection();
        updateMergeButton();
        updateSelectionActions();
    });
    connect(view, &GeometryView::mergeRequested, this, &MainWindow::mergeSelectedShapes);
    if (propertyPanel) {
        using Panel = quz::seams::PropertyPanelBase;
        connect(propertyPanel, &Panel::aboutToEdit, this, &MainWindow::snapshot);
        connect(propertyPanel, &Panel::edited, this, &MainWindow::refreshAll);
        connect(propertyPanel, &Panel::fullPropertiesRequested, this, &MainWindow::onEditRequested);
        connect(propertyPanel, &Panel::duplicateRequested, view, &GeometryView::duplicateSelected);
        connect(propertyPanel, &Panel::deleteRequested, view, &GeometryView::deleteSelected);
        connect(propertyPanel, &Panel::filletRequested, view, &GeometryView::filletSelected);
        connect(propertyPanel, &Panel::mergeRequested, this, &MainWindow::mergeSelectedShapes);
    }
    // Pushes the list's selection to the view. syncingLegend stops the view's selectionChanged →
    // syncLegendSelection path from writing back into the list while this runs.
    connect(legendList, &QListWidget::itemSelectionChanged, this, [this] {
        if (syncingLegend)
            return;
        syncingLegend = true;
        const QList<int> shapes = selectedShapeIds();
        // A port has no place in a group of shapes: it is selected when it is picked alone.
        const QList<QListWidgetItem*> picked = legendList->selectedItems();
        // A port counts only when it is the single picked item. In a mixed pick selectedShapeIds
        // has already dropped the ports.
        const int port = picked.size() == 1 ? picked.first()->data(Qt::UserRole).toInt() : -1;
        if (shapes.isEmpty() && view->portById(port))
            view->setSelection({4, port, -1});
        else
            view->setSelectedIds(shapes);
        syncingLegend = false;
        updateMergeButton();
    });
    connect(legendList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { onEditRequested(item->data(Qt::UserRole).toInt()); });
    // Sets the initial enabled states and hint before the page is shown.
    updateHistoryButtons();
    updateSelectionActions();
    view->updateHint();
    return page;
}

// Builds the palette column: one checkable button per kPalette row, the 3-D import button and the
// help text. Each button is appended to the toolButtons member, and its clicks and shortcut target
// the view.
QWidget* MainWindow::buildToolPalette()
{
    auto* palette = new QWidget;
    palette->setObjectName(QStringLiteral("toolPalette"));
    palette->setFixedWidth(168);
    auto* layout = new QVBoxLayout(palette);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* title = new QLabel(quz::tr("Инструменты", "Tools"), palette);
    title->setProperty("dim", true);
    layout->addWidget(title);
    // An exclusive group keeps exactly one tool checked.
    auto* group = new QButtonGroup(palette);
    group->setExclusive(true);
    auto* tools = new QGridLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(4);
    layout->addLayout(tools);
    for (const PaletteRow& row : kPalette) {
        auto* b = new QToolButton(palette);
        b->setText(quz::tr(row.ru, row.en));
        b->setIcon(toolIcon(row.tool));
        b->setIconSize(QSize(22, 22));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setCheckable(true);
        b->setAutoRaise(false);
        b->setMinimumHeight(34);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The text-layout tip, such as "Select, move, resize  (V)".
        b->setToolTip(QStringLiteral("%1  (%2)").arg(quz::tr(row.tipRu, row.tipEn), QLatin1String(row.key)));
        // The tip a button has when the palette shows icons only: its name first.
        b->setProperty("iconTip", QStringLiteral("%1 — %2").arg(b->text(), b->toolTip()));
        b->setProperty("tool", true);
        // The handler for the view's toolChanged reads this to find the button to check.
        b->setProperty("toolId", int(row.tool));
        b->setObjectName(QStringLiteral("tool%1").arg(int(row.tool)));
        group->addButton(b);
        // One button per row in column 0, using the count so far as the row. PaletteFit rearranges
        // these later.
        tools->addWidget(b, int(toolButtons.size()), 0);
        toolButtons << b;
        const Tool t = row.tool;
        connect(b, &QToolButton::clicked, view, [this, t] { view->setTool(t); });
        // Parented to the view with WidgetShortcut, so the single-letter keys select tools only
        // while the canvas has focus and typing elsewhere is left alone.
        auto* key = new QShortcut(QKeySequence(QLatin1String(row.key)), view);
        key->setContext(Qt::WidgetShortcut);
        connect(key, &QShortcut::activated, view, [this, t] { view->setTool(t); });
    }
    // Checks the button of kPalette's first row, the Select tool.
    toolButtons.first()->setChecked(true);
    layout->addSpacing(6);
    auto* import = new QPushButton(quz::tr("Импорт из 3D…", "Import from 3D…"), palette);
    import->setObjectName(QStringLiteral("import3d"));
    import->setMinimumHeight(34);
    import->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const quz::seams::Hooks& hooks = quz::seams::hooks();
    // STEP is named in the tip only when the mesh file filter mentions *.step.
    const bool step = hooks.meshFileFilter && hooks.meshFileFilter().contains(QStringLiteral("*.step"));
    import->setToolTip(quz::tr("Взять сечение 3D-модели (%1) плоскостью XY, YZ или XZ и вставить его контуры фигурами",
                               "Take a section of a 3D model (%1) by the XY, YZ or XZ plane and insert its contours as "
                               "shapes")
                           .arg(step ? QStringLiteral("STL, OBJ, STEP") : QStringLiteral("STL, OBJ")));
    connect(import, &QPushButton::clicked, this, [this] { onImport3D(QString()); });
    // The import exists only when a 3-D reader is registered.
    import->setVisible(bool(hooks.import3D));
    layout->addWidget(import);
    layout->addSpacing(10);
    auto* help = new QLabel(quz::tr("Колесо — зум, средняя кнопка или Alt+ЛКМ — сдвиг.\nCtrl+ЛКМ — выбрать несколько "
                                    "фигур.\nShift держит угол кратным 45°.\nEsc — бросить начатое.",
                                    "Wheel — zoom, middle button or Alt+LMB — pan.\nCtrl+LMB — select several "
                                    "shapes.\nShift keeps the angle a multiple of 45°.\nEsc — drop what was started."),
                            palette);
    help->setObjectName(QStringLiteral("paletteHelp"));
    help->setWordWrap(true);
    help->setProperty("mute", true);
    layout->addWidget(help);
    layout->addStretch(1);
    return palette;
}

// Rebuilds the list from the project: shapes first, then ports, each item holding its id in
// UserRole. Signals are blocked while it is cleared and filled, so the view's selection is not
// wiped in the process. The view's selection is copied back afterwards.
void MainWindow::refreshLegend()
{
    if (!legendList)
        return;
    {
        const QSignalBlocker block(legendList);
        legendList->clear();
        for (const quz::Shape& s : project.shapes) {
            QString what;
            const quz::Plasma& pl = s.plasma;
            // The description takes the first case that matches: plasma quantities, eps from a
            // file, eps by formula, a dielectric's eps value, and otherwise the material name. For
            // example, nOn and bOn give "plasma: N+B".
            QStringList given;
            if (pl.nOn)
                given << QStringLiteral("N");
            if (pl.bOn)
                given << QStringLiteral("B");
            if (pl.sigmaOn)
                given << QStringLiteral("σ");
            if (pl.yOn)
                given << QStringLiteral("Y");
            if (!given.isEmpty())
                what = quz::tr("плазма: %1", "plasma: %1").arg(given.join(QLatin1Char('+')));
            else if (s.epsProfile.on && s.epsProfile.fromFile && !s.epsProfile.file.trimmed().isEmpty())
                what = quz::tr("eps из файла %1.eps", "eps from file %1.eps").arg(quz::epsProfileFile(s));
            else if (s.hasEpsProfile())
                what = quz::tr("eps по формуле", "eps by formula");
            else if (s.material == quz::Dielectric)
                what = QStringLiteral("eps = %1").arg(quz::formatCompact(s.eps));
            else
                what = quz::materialName(s.material);
            // Rectangles whose sides are not uniform get a note added after the description.
            if (s.kind == quz::Rect && !s.hasUniformEdges())
                what += quz::tr(", стороны разные", ", sides differ");
            auto* item = new QListWidgetItem(QStringLiteral("%1 — %2").arg(s.name, what), legendList);
            item->setData(Qt::UserRole, s.id);
        }
        for (const quz::Port& p : project.ports) {
            auto* item = new QListWidgetItem(QStringLiteral("%1 — %2").arg(p.name, p.active ? quz::tr("активный", "active")
                                                                                            : quz::tr("пассивный", "passive")),
                                             legendList);
            item->setData(Qt::UserRole, p.id);
            // Active ports are shown in green and passive ones in red.
            item->setForeground(QColor(p.active ? "#5ce08a" : "#ff6b6b"));
        }
    }
    syncLegendSelection();
    updateMergeButton();
}

// Copies the view's selection into the list. An item is selected when its id is among the selected
// shapes or equals the current selection's id, which may be a port. The guard and the blocker keep
// this from feeding back into the itemSelectionChanged handler.
void MainWindow::syncLegendSelection()
{
    if (syncingLegend || !legendList || !view)
        return;
    syncingLegend = true;
    {
        const QSignalBlocker block(legendList);
        const QList<int> ids = view->selectedShapeIds();
        const int c = view->currentSelection().id;
        for (int i = 0; i < legendList->count(); ++i) {
            QListWidgetItem* item = legendList->item(i);
            const int id = item->data(Qt::UserRole).toInt();
            item->setSelected(ids.contains(id) || id == c);
            if (id == c)
                legendList->setCurrentRow(i, QItemSelectionModel::NoUpdate);
        }
    }
    syncingLegend = false;
}

// Returns the ids of picked items that belong to shapes, in the order the list reports them. Port
// ids are dropped by the lookup in project.shapes.
QList<int> MainWindow::selectedShapeIds() const
{
    QList<int> ids;
    if (!legendList)
        return ids;
    for (QListWidgetItem* item : legendList->selectedItems()) {
        const int id = item->data(Qt::UserRole).toInt();
        for (const quz::Shape& s : project.shapes)
            if (s.id == id) {
                ids << id;
                break;
            }
    }
    return ids;
}

// Enables Duplicate and Delete when the current selection still resolves to a shape or a port, or
// when any multi-selected id is still a shape. A kind of 0 counts as no selection.
void MainWindow::updateSelectionActions()
{
    if (!view || !duplicateAction || !deleteAction)
        return;
    // A selection left over from an element that an undo or a delete took away selects nothing.
    const Selection s = view->currentSelection();
    bool any = s.kind != 0 && (view->shapeById(s.id) || view->portById(s.id));
    for (int id : view->selectedShapeIds())
        any = any || view->shapeById(id);
    duplicateAction->setEnabled(any);
    deleteAction->setEnabled(any);
}

// Merging needs at least two selected shapes, all of them polygons or polylines. A polygon and a
// polyline give j = 2 of 2, so merge is enabled; a polygon and a rectangle give j = 1 of 2, so it
// is disabled and the reason is shown.
void MainWindow::updateMergeButton()
{
    if (!propertyPanel || !view)
        return;
    const QList<int> ids = view->selectedShapeIds();
    int j = 0;
    for (const quz::Shape& s : project.shapes)
        if (ids.contains(s.id) && (s.kind == quz::Polygon || s.kind == quz::Polyline))
            ++j;
    if (ids.size() < 2)
        propertyPanel->setMergeEnabled(false, QString());
    else if (j == ids.size())
        propertyPanel->setMergeEnabled(true, QString());
    else
        propertyPanel->setMergeEnabled(false, quz::tr("Соединять можно только линии, дуги и контуры. Прямоугольник и круг "
                                                      "в языке записаны иначе.",
                                                      "Only lines, arcs and polygons can be merged. A rectangle and a "
                                                      "circle are written differently in the language."));
}

// If the view refuses the merge, its message is shown and nothing is refreshed. On success the
// project views are refreshed and the message becomes the hint.
void MainWindow::mergeSelectedShapes()
{
    QString message;
    if (!view->mergeShapes(view->selectedShapeIds(), &message)) {
        prompt::tell(this, QMessageBox::Information, quz::tr("Соединить не удалось", "Could not merge"), message);
        return;
    }
    refreshAll();
    hintLabel->setText(message);
    // When the message contains that particular character, it is also shown in a dialog so it is
    // not lost in the hint line.
    if (message.contains(QChar(0x26A0)))
        prompt::tell(this, QMessageBox::Information, quz::tr("Фигуры соединены", "Shapes merged"), message);
}
