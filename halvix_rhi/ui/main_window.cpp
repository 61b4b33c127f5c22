/*
 * Holds the viewer's main window: a multi-document area of field panes, plus the commands, menus,
 * toolbars, status bar and levels dock around it. Each command is a QAction registered by id. Pane
 * commands act on the active pane and may carry enabled and checked predicates, which
 * updateActions evaluates after every change. Only one pane at a time is connected to the window's
 * slots, and the connection switches when the active sub-window changes. Geometry, dock state, the
 * last directory and up to seven recent files are kept in QSettings.
 */
#include "main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDockWidget>
#include <QDir>
#include <QUrl>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QPrinter>
#include <QProgressDialog>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>

#include <cmath>
#include <QToolBar>

#include "about.h"
#include "command_icons.h"
#include "field_pane.h"
#include "parameters_dialog.h"
#include "qori18n.h"

namespace halvix {

namespace {

// Filters are separated by ";;". fileOpen splits them there and translates each one separately, so
// each entry must remain a complete name-and-patterns filter.
const char* const kFilter =
    "Файлы поля (*.ex *.ey *.hz *.em *.tf *.AMP *.FAZ *.frames *.tt);;Поле в такт (*.ex *.tf);;"
    "Амплитуда и фаза (*.AMP *.FAZ);;Серия тактов (*.ex.frames);;Все файлы (*.*)";

}  // namespace

// A command's tips in the interface language. The tool tip names a shortcut after the tip, which
// would hide the tip from the dictionary, so the tips are kept in Russian on the action and
// translated here, also after every change of the language.
void applyCommandTips(QAction* action) {
  // When halvixTipArg is set, its translated text fills the %1 of the translated tip; the four
  // ε-type commands work this way.
  QString base = qori18n::translate(action->property("halvixTip").toString());
  const QString arg = action->property("halvixTipArg").toString();
  if (!arg.isEmpty()) base = base.arg(qori18n::translate(arg));
  const QString keys = action->property("halvixKeys").toString();
  action->setStatusTip(base);
  // The status tip is the bare text. The tool tip adds the first shortcut in parentheses, for
  // example "tip  (Alt+P)".
  action->setToolTip(keys.isEmpty() ? base : base + QStringLiteral("  (") + keys + QLatin1Char(')'));
}

// The build order matters: menus and toolbars take the actions made by buildActions, and the
// closing updateActions uses widgets created by the build steps.
MainWindow::MainWindow() {
  setWindowTitle(QStringLiteral("Halvix — просмотр полей"));
  setWindowIcon(appIcon());
  setAcceptDrops(true);
  // One high-resolution printer for the whole window, landscape by default.
  printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setPageOrientation(QPageLayout::Landscape);
  mdi = new QMdiArea(this);
  mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi->setBackground(QColor(0x0a, 0x0e, 0x16));
  setCentralWidget(mdi);
  // Activating another sub-window moves the signal connection to its pane and refreshes the
  // command states, the status bar and the levels readout.
  connect(mdi, &QMdiArea::subWindowActivated, this, [this] {
    FieldPane* pane = activePane();
    if (pane != connectedPane) connectPane(pane);
    updateActions();
    updateStatus();
    updateLevels();
  });
  buildActions();
  buildMenus();
  buildToolbars();
  buildStatusBar();
  buildLevelsDock();
  // Without saved geometry, the window opens at 1500 x 920.
  QSettings settings;
  if (settings.contains(QStringLiteral("QOR_GraphicsOutputFieldFile/INIWND")))
    restoreGeometry(settings.value(QStringLiteral("QOR_GraphicsOutputFieldFile/INIWND")).toByteArray());
  else
    resize(1500, 920);
  // Version 0 here must match saveState(0) in closeEvent, or the saved state is rejected.
  restoreState(settings.value(QStringLiteral("QOR_GraphicsOutputFieldFile/WindowState")).toByteArray(), 0);
  updateActions();
  updateStatus();
}

MainWindow::~MainWindow() {
  // The panes go with the area after this object's members: they must not call back into it.
  disconnect(mdi, nullptr, this, nullptr);
  // The levels dock and the connected pane's view are also cut off, so nothing they emit during
  // teardown reaches this half-destroyed window.
  disconnect(levelsDock, nullptr, this, nullptr);
  if (connectedPane) {
    disconnect(connectedPane, nullptr, this, nullptr);
    disconnect(connectedPane->view, nullptr, this, nullptr);
  }
}

// Every command passes through here. Its id is the icon key, the object name and the key in
// actionsById, and the tip falls back to the menu text. Only the first shortcut is named in the
// tool tip.
QAction* MainWindow::newCommand(const QString& id, const QString& text, const QString& tip,
                                const QList<QKeySequence>& keys) {
  auto* action = new QAction(commandIcon(id), text, this);
  action->setObjectName(id);
  action->setProperty("halvixTip", tip.isEmpty() ? text : tip);
  if (!keys.isEmpty()) action->setProperty("halvixKeys", keys.first().toString(QKeySequence::NativeText));
  applyCommandTips(action);
  action->setShortcuts(keys);
  actionsById.insert(id, action);
  // Held by the window, the shortcuts work wherever the focus is in it.
  addAction(action);
  return action;
}

// Pane commands run only when there is an active pane. A checked predicate makes the action
// checkable, and updateActions combines the enabled predicate, if any, with "a pane exists".
QAction* MainWindow::cmd(const QString& id, const QString& text, const QString& tip, const QList<QKeySequence>& keys,
                         std::function<void(FieldPane*)> run, std::function<bool(FieldPane*)> checked,
                         std::function<bool(FieldPane*)> enabled) {
  QAction* action = newCommand(id, text, tip, keys);
  if (checked) {
    action->setCheckable(true);
    checkedPredicates.insert(action, checked);
  }
  if (enabled) enabledPredicates.insert(action, enabled);
  connect(action, &QAction::triggered, this, [this, run] {
    // A command never runs while updateActions is setting states.
    if (updatingActions) return;
    if (FieldPane* pane = activePane()) run(pane);
    // The states are refreshed right after the command, so checks and enabled flags show the
    // settings it changed.
    updateActions();
  });
  // Only actions in paneActions are enabled, disabled and checked by updateActions.
  paneActions << action;
  return action;
}

// Window commands are not in paneActions, so they stay enabled and run without a pane.
QAction* MainWindow::appCmd(const QString& id, const QString& text, const QString& tip,
                            const QList<QKeySequence>& keys, std::function<void()> run) {
  QAction* action = newCommand(id, text, tip, keys);
  connect(action, &QAction::triggered, this, [run] { run(); });
  return action;
}

void MainWindow::buildActions() {
  // many(n) makes an enabled predicate that is true when the pane has more than n frames; many(1)
  // means animation is possible.
  auto many = [](int frames) { return [frames](FieldPane* p) { return p->frameCount() > frames; }; };
  appCmd("ID_FILE_OPEN", "&Открыть…", "Открыть файл поля (File → Open)", {QKeySequence::Open}, [this] { fileOpen(); });
  cmd("ID_FILE_CLOSE", "&Закрыть", "Закрыть окно документа (File → Close)", {QKeySequence("Ctrl+F4")},
      [this](FieldPane*) { mdi->closeActiveSubWindow(); });
  cmd("ID_FILE_SAVE_IMAGE", "Сохранить &изображение…",
      "Сохранить картинку вида в файл PNG/JPEG (вместо File → Save)", {QKeySequence("Ctrl+S")},
      [this](FieldPane*) { saveImage(); });
  cmd("ID_FILE_SAVE_AS", "Сохранить &такты серией…",
      "Записать все такты в файл .ex.frames (вместо File → Save As)", {}, [this](FieldPane*) { saveSeries(); });
  cmd("ID_EXPORT_ANIMATION", "&Экспорт анимации (GIF / PNG)…", "Записать такты анимацией GIF или кадрами PNG",
      {QKeySequence("Ctrl+Shift+E")}, [this](FieldPane*) { exportAnimation(); });
  cmd("ID_EDIT_COPY", "&Копировать изображение", "Картинка вида — в буфер обмена (Edit → Copy)",
      {QKeySequence::Copy, QKeySequence("Ctrl+Ins")}, [this](FieldPane*) { copyImage(); });
  cmd("ID_FILE_PRINT", "&Печать…", "Напечатать изображение (File → Print)", {QKeySequence::Print},
      [this](FieldPane*) { print(false); });
  cmd("ID_FILE_PRINT_PREVIEW", "Предварительный про&смотр", "Как будет выглядеть страница (File → Print Preview)", {},
      [this](FieldPane*) { print(true); });
  appCmd("ID_FILE_PRINT_SETUP", "Пара&метры страницы…", "Принтер и страница (File → Print Setup)", {},
         [this] { pageSetup(); });
  appCmd("ID_APP_EXIT", "В&ыход", "Закрыть программу (File → Exit)", {QKeySequence("Alt+F4")}, [this] { close(); });
  cmd("ID_VIEW_PARAMETERS", "&Параметры…", "Параметры вида (View → Parameters)", {QKeySequence("Alt+P")},
      [this](FieldPane*) { showParameters(); });
  // Flags of the pane's own settings, each flipped by one command.
  using Flag = bool ViewSettings::*;
  using LayerFlag = bool LayerSettings::*;
  // The topology detail commands are enabled only while topology contours or fill are drawn.
  auto topo = [](FieldPane* p) { return p->model.settings.topoLines || p->model.settings.topoSurface; };
  auto fieldDrawn = [](FieldPane* p) { return p->model.settings.fieldLayer.lines || p->model.settings.fieldLayer.surface; };
  auto epsDrawn = [](FieldPane* p) { return p->model.settings.epsLayer.lines || p->model.settings.epsLayer.surface; };
  // Makes a checkable command for one bool of ViewSettings through a member pointer; running it
  // flips the flag through FieldPane::toggle. An empty key string means no shortcut.
  auto flag = [this](const char* id, const char* text, const char* tip, const char* key, Flag f,
                     std::function<bool(FieldPane*)> enabled = {}) {
    cmd(id, QString::fromUtf8(text), QString::fromUtf8(tip),
        key[0] ? QList<QKeySequence>{QKeySequence(QString::fromUtf8(key))} : QList<QKeySequence>{},
        [f](FieldPane* p) { p->toggle(p->model.settings.*f); }, [f](FieldPane* p) { return p->model.settings.*f; },
        enabled);
  };
  // The same for a LayerSettings flag; field set to true selects the field layer and false the ε
  // layer.
  auto layerFlag = [this](const char* id, const char* text, const char* tip, const char* key, bool field, LayerFlag f,
                          std::function<bool(FieldPane*)> enabled = {}) {
    auto layer = [field](FieldPane* p) -> LayerSettings& {
      return field ? p->model.settings.fieldLayer : p->model.settings.epsLayer;
    };
    cmd(id, QString::fromUtf8(text), QString::fromUtf8(tip),
        key[0] ? QList<QKeySequence>{QKeySequence(QString::fromUtf8(key))} : QList<QKeySequence>{},
        [layer, f](FieldPane* p) { p->toggle(layer(p).*f); }, [layer, f](FieldPane* p) { return layer(p).*f; },
        enabled);
  };
  flag("ID_FLAGDRAWLINETOP", "&Контуры", "Топология: контуры блоков (Topology → Line)", "Shift+L", &ViewSettings::topoLines);
  flag("ID_FLAGDRAWSURFACETOP", "&Заливка", "Топология: заливка блоков (Topology → Surface)", "Shift+S",
       &ViewSettings::topoSurface);
  flag("ID_DIMENSION23SWITCHTOP", "&Объёмно (2D/3D)",
       "Топология: плоско или объёмными блоками (Topology → Dimension 2/3)", "Shift+D", &ViewSettings::topoRelief, topo);
  flag("ID_VIEW_TOPOLOGY_DIMENSIONS_ALONGANXAXIES", "Размер по оси &X",
       "Размерная линия вдоль оси X (Topology → Size → along an X axies)", "Ctrl+J", &ViewSettings::dimX);
  flag("ID_VIEW_TOPOLOGY_DIMENSIONS_ALONGANYAXIES", "Размер по оси &Y",
       "Размерная линия вдоль оси Y (Topology → Size → along an Y axies)", "Shift+J", &ViewSettings::dimY);
  flag("ID_VIEW_TOPOLOGY_SIZE_BLOCK", "Размеры &блоков", "Размеры блоков топологии (Topology → Dimensions → Block)", "K",
       &ViewSettings::sizesBlock, topo);
  flag("ID_VIEW_TOPOLOGY_SIZE_LINKLIST", "&Привязки блоков",
       "Привязка блоков X0, Y0 (Topology → Dimensions → Link_List)", "Alt+K", &ViewSettings::sizesLinkList, topo);
  flag("ID_VIEW_TOPOLOGY_BOUNDARY_EPS", "&Диэлектрик (Eps)", "Показывать блоки диэлектрика (Boundary → Eps)", "E",
       &ViewSettings::showEps, topo);
  flag("ID_VIEW_TOPOLOGY_BOUNDARY_METAL", "&Металл", "Показывать металл (Boundary → Metal)", "M",
       &ViewSettings::showMetal, topo);
  flag("ID_VIEW_TOPOLOGY_BOUNDARY_MAGNETIC", "Ма&гнитная стенка", "Показывать магнитные стенки (Boundary → Magnetic)",
       "N", &ViewSettings::showMagnetic, topo);
  flag("ID_VIEW_TOPOLOGY_BOUNDARY_ABSORBER", "П&оглотитель", "Показывать поглотитель (Boundary → Absorber)", "A",
       &ViewSettings::showAbsorber, topo);
  flag("ID_VIEW_TOPOLOGY_BOUNDARY_INPUT", "&Входы (порты)", "Показывать входы и их номера «Inp N» (Boundary → Input)",
       "I", &ViewSettings::showInput, topo);
  flag("ID_VIEW_TOPOLOGY_BOUNDARY_PLASMA", "П&лазма (контуры)",
       "Новое: контуры плазменных блоков X-моды (RECT_STAT_N/_B/_Y …)", "", &ViewSettings::showPlasma, topo);
  layerFlag("ID_FLAGDRAWLINEEPS", "&Сетка", "Слой ε: сетка (Eps → Line)", "Alt+L", false, &LayerSettings::lines);
  layerFlag("ID_FLAGDRAWSURFACEEPS", "&Заливка", "Слой ε: заливка (Eps → Surface)", "Alt+S", false,
            &LayerSettings::surface);
  layerFlag("ID_DIMENSION23SWITCHEPS", "&Рельеф (2D/3D)", "Слой ε: плоско или рельефом (Eps → Dimension 2/3)", "Alt+D",
            false, &LayerSettings::relief, epsDrawn);
  layerFlag("ID_VIEW_EPS_SIZE", "&Шкала Z", "Слой ε: шкала по оси Z в сцене (Eps → Size)", "Alt+J", false,
            &LayerSettings::zScale);
  const char* const epsTexts[4] = {"ε — проницаемость (Eps+)", "N — концентрация электронов", "Y — потери",
                                   "B — магнитное поле"};
  const char* const epsIds[4] = {"ID_EPS_TYPE_EPS", "ID_EPS_TYPE_N", "ID_EPS_TYPE_Y", "ID_EPS_TYPE_B"};
  // The four ε types act as a choice: a command is checked when epsType equals its index, and
  // types 1 to 3 are enabled only when the pane has plasma.
  for (int t = 0; t < 4; ++t) {
    QAction* a = cmd(epsIds[t], QString::fromUtf8(epsTexts[t]), QStringLiteral("Слой ε показывает: %1 (Eps → Type)"),
                     {}, [t](FieldPane* p) { p->setEpsType(t); },
                     [t](FieldPane* p) { return p->model.settings.epsType == t; },
                     t == 0 ? std::function<bool(FieldPane*)>() : [](FieldPane* p) { return p->hasPlasma(); });
    // newCommand set the tips before this property existed, so they are applied again to fill %1
    // with the type's text.
    a->setProperty("halvixTipArg", QString::fromUtf8(epsTexts[t]));
    applyCommandTips(a);
  }
  layerFlag("ID_FLAGDRAWLINE", "&Сетка", "Поле: сетка (Field → Line)", "L", true, &LayerSettings::lines);
  layerFlag("ID_FLAGDRAWSURFACE", "&Заливка", "Поле: заливка (Field → Surface)", "S", true, &LayerSettings::surface);
  layerFlag("ID_DIMENSION23SWITCH", "&Рельеф (2D/3D)", "Поле: плоско или рельефом (Field → Dimension 2/3)", "D", true,
            &LayerSettings::relief, fieldDrawn);
  layerFlag("ID_VIEW_FIELD_SIZE", "Шкала &Z", "Поле: шкала по оси Z в сцене (Field → Size)", "J", true,
            &LayerSettings::zScale);
  // The dock is shown or hidden regardless of the pane, but as a pane command it is disabled when
  // no pane is open.
  cmd("ID_FIELD_L", "&Уровни цвета (значения)", "Окно значений для уровней цвета (Field → Level)",
      {QKeySequence("Alt+E")}, [this](FieldPane*) { levelsDock->setVisible(levelsDock->isHidden()); },
      [this](FieldPane*) { return !levelsDock->isHidden(); });
  flag("ID_FIELD_VALUE", "&Значение в точке",
       "Метка и значение поля в точке; стрелки двигают точку, Shift+щелчок ставит её (Field → Value)", "Alt+A",
       &ViewSettings::probe);
  flag("ID_FIELD_MODUL", "&Модуль", "Поле: показывать модуль |E| (Field → Modul)", "Alt+M", &ViewSettings::modulus);
  flag("ID_FIELD_ZPERFRAME", "Пределы по текущему такту",
       "Новое: пределы шкалы по текущему такту (иначе — по всем показанным)", "", &ViewSettings::rangePerFrame);
  const char* const scaleIds[4] = {"ID_FIELD_SCALE_AUTO", "ID_FIELD_SCALE_WAVE", "ID_FIELD_SCALE_GLOW",
                                   "ID_FIELD_SCALE_CUSTOM"};
  const char* const scaleTexts[4] = {"Шкала: авто", "Шкала «Волна»", "Шкала «Свечение»", "Шкала: 20 цветов уровней"};
  // The index k is cast to ScaleKind, so these arrays must keep ScaleKind's order. The whole
  // settings copy is applied at once.
  for (int k = 0; k < 4; ++k)
    cmd(scaleIds[k], QString::fromUtf8(scaleTexts[k]), QStringLiteral("Новое: цветовая шкала поля"), {},
        [k](FieldPane* p) {
          ViewSettings s = p->model.settings;
          s.fieldLayer.scale = ScaleKind(k);
          p->applySettings(s);
        },
        [k](FieldPane* p) { return int(p->model.settings.fieldLayer.scale) == k; });
  layerFlag("ID_FIELD_SMOOTH", "Плавная шкала (256 уровней)", "Плавная шкала или 20 уровней цвета (256 Resolution)", "",
            true, &LayerSettings::smooth);
  const struct {
    const char* id;
    const char* text;
    const char* tip;
    const char* keys;
    int kind;
  } zooms[] = {{"ID_VIEW_ZOOM_P", "Увеличить", "Увеличить: окно данных вдвое меньше (Zoom +)", "+", 0},
               {"ID_VIEW_ZOOM_PX", "Увеличить по X", "Увеличить по оси X (Zoom +X)", "X", 1},
               {"ID_VIEW_ZOOM_PY", "Увеличить по Y", "Увеличить по оси Y (Zoom +Y)", "Y", 2},
               {"ID_VIEW_ZOOM_M", "Уменьшить", "Уменьшить: окно данных вдвое больше (Zoom −)", "-", 3},
               {"ID_VIEW_ZOOM_MX", "Уменьшить по X", "Уменьшить по оси X (Zoom −X)", "Shift+X", 4},
               {"ID_VIEW_ZOOM_MY", "Уменьшить по Y", "Уменьшить по оси Y (Zoom −Y)", "Shift+Y", 5}};
  // Zoom kinds 0..5 go to FieldPane::zoom; zoom in (kind 0) also answers to "=".
  for (const auto& z : zooms) {
    QList<QKeySequence> keys{QKeySequence(QString::fromUtf8(z.keys))};
    if (z.kind == 0) keys << QKeySequence(QStringLiteral("="));
    const int kind = z.kind;
    cmd(z.id, QString::fromUtf8(z.text), QString::fromUtf8(z.tip), keys, [kind](FieldPane* p) { p->zoom(kind); });
  }
  const struct {
    const char* id;
    const char* text;
    const char* tip;
    const char* keys;
    int axis;
    double step;
    bool rotation;
  } moves[] = {
      {"ID_ROTATE_LEFT", "Влево", "Поворот вокруг Y на −2° (Rotate → Left)", "Ctrl+Num+4", 1, -2.0, true},
      {"ID_ROTATE_RIGHT", "Вправо", "Поворот вокруг Y на +2° (Rotate → Right)", "Ctrl+Num+6", 1, 2.0, true},
      {"ID_ROTATE_TOP", "Вверх", "Поворот вокруг X на −2° (Rotate → Top)", "Ctrl+Num+8", 0, -2.0, true},
      {"ID_ROTATE_BOTTOM", "Вниз", "Поворот вокруг X на +2° (Rotate → Bottom)", "Ctrl+Num+2", 0, 2.0, true},
      {"ID_ROTATE_LEFTY", "Против часовой (Z)", "Поворот вокруг Z на −2° (Rotate → Left_y)", "Ctrl+Num+1,Ctrl+Num+3", 2,
       -2.0, true},
      {"ID_ROTATE_RIGHTY", "По часовой (Z)", "Поворот вокруг Z на +2° (Rotate → Right_y)", "Ctrl+Num+7,Ctrl+Num+9", 2,
       2.0, true},
      {"ID_TRANSLATE_XT", "X вправо", "Сдвиг сцены по X + (Translate → X top)", "Alt+Num+6", 0, 0.04, false},
      {"ID_TRANSLATE_XB", "X влево", "Сдвиг сцены по X − (Translate → X bottom)", "Alt+Num+4", 0, -0.04, false},
      {"ID_TRANSLATE_YT", "Ближе", "Сцена ближе к наблюдателю (Translate → Y top)", "Alt+Num+7,Alt+Num+9", 2, 0.04, false},
      {"ID_TRANSLATE_YB", "Дальше", "Сцена дальше от наблюдателя (Translate → Y bottom)", "Alt+Num+1,Alt+Num+3", 2, -0.04,
       false},
      {"ID_TRANSLATE_ZT", "Вверх", "Сдвиг сцены вверх (Translate → Z top)", "Alt+Num+8", 1, 0.04, false},
      {"ID_TRANSLATE_ZB", "Вниз", "Сдвиг сцены вниз (Translate → Z bottom)", "Alt+Num+2", 1, -0.04, false}};
  // A key string with commas gives several shortcuts, so "Ctrl+Num+1,Ctrl+Num+3" binds both keys
  // to one command. Rotations step by ±2 degrees and translations by ±0.04.
  for (const auto& m : moves) {
    QList<QKeySequence> keys;
    for (const QString& k : QString::fromUtf8(m.keys).split(QLatin1Char(','))) keys << QKeySequence(k);
    const int axis = m.axis;
    const double step = m.step;
    if (m.rotation)
      cmd(m.id, QString::fromUtf8(m.text), QString::fromUtf8(m.tip), keys, [axis, step](FieldPane* p) { p->rotate(axis, step); });
    else
      cmd(m.id, QString::fromUtf8(m.text), QString::fromUtf8(m.tip), keys,
          [axis, step](FieldPane* p) { p->translate(axis, step); });
  }
  const struct {
    const char* id;
    const char* text;
    const char* tip;
    Qt::Key key;
    int dx, dy;
  } arrows[] = {{"ID_STRELKLEFT", "Окно данных влево", "Xmin, Xmax − Δ (или точка — влево в режиме Value)", Qt::Key_Left, -1, 0},
                {"ID_STRELKRIGHT", "Окно данных вправо", "Xmin, Xmax + Δ (или точка — вправо)", Qt::Key_Right, 1, 0},
                {"ID_STRELKDOWN", "Окно данных вниз", "Ymin, Ymax − Δ (или точка — вниз)", Qt::Key_Down, 0, -1},
                {"ID_STRELKUP", "Окно данных вверх", "Ymin, Ymax + Δ (или точка — вверх)", Qt::Key_Up, 0, 1}};
  // Each arrow passes a unit step (dx, dy) to FieldPane::arrow.
  for (const auto& a : arrows) {
    const int dx = a.dx, dy = a.dy;
    cmd(a.id, QString::fromUtf8(a.text), QString::fromUtf8(a.tip), {QKeySequence(a.key)},
        [dx, dy](FieldPane* p) { p->arrow(dx, dy); });
  }
  cmd("ID_VIEW_DEFAULT12", "Вид по &умолчанию", "Все параметры вида — по умолчанию (View → Default)",
      {QKeySequence("Ctrl+D")}, [](FieldPane* p) { p->setDefault(); });
  // Only the three rotation angles are reset; zoom, shift and the other settings stay.
  cmd("ID_VIEW_TOP", "Вид &сверху",
      "Новое: смотреть на поле сверху (углы поворота 0, как в Windows-версии по умолчанию)", {QKeySequence("Ctrl+T")},
      [](FieldPane* p) {
        ViewSettings s = p->model.settings;
        s.rotX = s.rotY = s.rotZ = 0;
        p->applySettings(s);
      });
  cmd("ID_VIEW_RESET_CAMERA", "Сбросить &камеру", "Новое: только поворот, сдвиг и масштаб — по умолчанию",
      {QKeySequence(Qt::Key_Home)}, [](FieldPane* p) { p->resetView(); });
  flag("ID_VIEW_PROPORTIONALLY", "&Пропорционально", "Одинаковый масштаб осей X и Y (View → Proportionally)", "P",
       &ViewSettings::proportional);
  // The z range is reset before rereading, so the scale limits come from the data read again.
  cmd("ID_VIEW_REREAD", "Перечитать файл", "Перечитать файл и пределы шкалы (двойной щелчок по виду)",
      {QKeySequence(Qt::Key_F5)}, [](FieldPane* p) {
        p->resetZRange();
        p->reread();
      });
  // Play is checked while playing and, like the frame steps below, needs more than one frame.
  cmd("ID_ANIM_PLAY", "Пуск / пауза", "Проигрывать такты", {QKeySequence(Qt::Key_Space)},
      [](FieldPane* p) { p->setPlaying(!p->playing); }, [](FieldPane* p) { return p->playing; }, many(1));
  cmd("ID_ANIM_PREV", "Предыдущий такт", "Шаг назад", {QKeySequence(",")},
      [](FieldPane* p) {
        // Playback stops first, so a manual step is not followed by further automatic frames.
        p->setPlaying(false);
        p->stepFrame(-1);
      },
      {}, many(1));
  cmd("ID_ANIM_NEXT", "Следующий такт", "Шаг вперёд", {QKeySequence(".")},
      [](FieldPane* p) {
        p->setPlaying(false);
        p->stepFrame(1);
      },
      {}, many(1));
  cmd("ID_ANIM_FIRST", "Первый такт", "К первому такту", {QKeySequence("Ctrl+Home")},
      [](FieldPane* p) {
        p->setPlaying(false);
        p->setFrame(0);
      },
      {}, many(1));
  cmd("ID_ANIM_LAST", "Последний такт", "К последнему такту (и дальше — за расчётом)", {QKeySequence("Ctrl+End")},
      [](FieldPane* p) {
        p->setPlaying(false);
        p->setFrame(p->frameCount() - 1);
      },
      {}, many(1));
  // Sync and recording are flags of the shared document, so toggling them affects every window of
  // that document.
  cmd("ID_SYNC_KERNEL", "Следить за расчётом",
      "Синхронизация с работающим ядром: читать каждый новый кадр поля (зелёный — включено)", {},
      [](FieldPane* p) { p->model.doc->setSyncEnabled(!p->model.doc->syncEnabled); },
      [](FieldPane* p) { return p->model.doc->syncEnabled; });
  // This starting icon is replaced in updateActions by the active pane's sync state.
  actionsById.value(QStringLiteral("ID_SYNC_KERNEL"))->setIcon(syncIcon(true));
  cmd("ID_SYNC_RECORD", "Запоминать такты", "Сохранять в памяти каждый кадр от ядра, чтобы потом проиграть", {},
      [](FieldPane* p) { p->model.doc->setRecordHistory(!p->model.doc->recordHistory); },
      [](FieldPane* p) { return p->model.doc->recordHistory; });
  // Enabled only with more than one frame and not for a series file.
  cmd("ID_SYNC_CLEAR", "Забыть такты", "Удалить из памяти все такты, кроме последнего", {},
      [](FieldPane* p) { p->model.doc->clearHistory(); },
      {}, [](FieldPane* p) { return p->frameCount() > 1 && !p->model.doc->isSeries; });
  appCmd("ID_WINDOW_NEW", "&Новое окно", "Ещё одно окно того же документа (Window → New Window)", {},
         [this] { newWindow(); });
  appCmd("ID_WINDOW_CASCADE", "&Каскадом", "Окна каскадом (Window → Cascade)", {}, [this] { mdi->cascadeSubWindows(); });
  appCmd("ID_WINDOW_TILE_HORZ", "&Мозаикой", "Окна мозаикой (Window → Tile)", {}, [this] { mdi->tileSubWindows(); });
  appCmd("ID_WINDOW_NEXT", "Следующее окно", "Следующее окно (F6)", {QKeySequence(Qt::Key_F6), QKeySequence("Ctrl+Tab")},
         [this] { mdi->activateNextSubWindow(); });
  appCmd("ID_WINDOW_PREV", "Предыдущее окно", "Предыдущее окно (Shift+F6)", {QKeySequence("Shift+F6")},
         [this] { mdi->activatePreviousSubWindow(); });
  appCmd("ID_HELP_MANUAL", "&Руководство пользователя", "Открыть руководство пользователя", {QKeySequence(Qt::Key_F1)},
         [this] { openManual(); });
  appCmd("ID_APP_ABOUT", "&О программе Halvix…", "Версия и сведения о программе (Help → About)", {},
         [this] { about(); });
}

// When no sub-window is active, the last created one stands in, so commands still reach a pane.
// The result is null only when there are no sub-windows or the widget is not a FieldPane.
FieldPane* MainWindow::activePane() const {
  QMdiSubWindow* sub = mdi->activeSubWindow();
  if (!sub) {
    const QList<QMdiSubWindow*> all = mdi->subWindowList(QMdiArea::CreationOrder);
    if (all.isEmpty()) return nullptr;
    sub = all.last();
  }
  return qobject_cast<FieldPane*>(sub->widget());
}

void MainWindow::addPaneWindow(FieldPane* pane, const QString& title, bool maximise) {
  QMdiSubWindow* sub = mdi->addSubWindow(pane);
  sub->setWindowTitle(title);
  sub->setWindowIcon(appIcon());
  if (maximise)
    sub->showMaximized();
  else
    sub->showNormal();
  // Activation emits subWindowActivated, which connects the pane and refreshes the commands.
  mdi->setActiveSubWindow(sub);
}

// A file already shown in any window is only brought forward, compared by absolute path through
// QFileInfo.
FieldPane* MainWindow::openFile(const QString& path) {
  const QString p = QFileInfo(path).absoluteFilePath();
  for (QMdiSubWindow* sub : mdi->subWindowList(QMdiArea::CreationOrder)) {
    auto* pane = qobject_cast<FieldPane*>(sub->widget());
    if (pane && QFileInfo(pane->model.doc->path) == QFileInfo(p)) {
      mdi->setActiveSubWindow(sub);
      return pane;
    }
  }
  auto doc = std::make_shared<FieldDocument>();
  doc->open(p);
  // A series still being indexed gets a progress dialog; the pane is created right after without
  // waiting.
  if (doc->seriesIndexing()) showIndexProgress(doc.get());
  auto* pane = new FieldPane(doc, ViewSettings::load());
  QMdiSubWindow* active = mdi->activeSubWindow();
  // The first window opens maximised, and so does a new one when the active window is maximised,
  // so they match.
  const bool maximise = mdi->subWindowList().isEmpty() || (active && active->isMaximized());
  addPaneWindow(pane, pane->title(), maximise);
  // Connects the new pane if activation has not already done so.
  if (connectedPane != pane) connectPane(pane);
  addRecent(p);
  updateActions();
  updateStatus();
  return pane;
}

void MainWindow::showIndexProgress(FieldDocument* doc) {
  // Not modal: the series' first frames are already shown, and the other windows stay usable.
  auto* progress = new QProgressDialog(
      qori18n::translate(QStringLiteral("Индексирование серии %1…")).arg(doc->fileName()),
      qori18n::translate(QStringLiteral("Прервать")), 0, 1000, this);
  progress->setObjectName(QStringLiteral("seriesIndexProgress"));
  progress->setWindowTitle(QStringLiteral("Halvix"));
  // The dialog appears only if indexing lasts longer than half a second.
  progress->setMinimumDuration(500);
  progress->setMinimumWidth(380);
  // The dialog neither closes nor resets by itself; update deletes it once indexing has ended.
  progress->setAutoClose(false);
  progress->setAutoReset(false);
  progress->setValue(0);
  auto update = [progress, doc] {
    if (!doc->seriesIndexing()) {
      progress->deleteLater();
      return;
    }
    // Progress runs in thousandths: 250 of 1000 bytes gives 250. It is capped at 999 so the bar
    // never looks finished while indexing runs, and a total of 0 gives 0.
    const double part = doc->indexTotal > 0 ? double(doc->indexedBytes) / double(doc->indexTotal) : 0;
    progress->setValue(std::clamp(int(part * 1000), 0, 999));
  };
  connect(doc, &FieldDocument::indexChanged, progress, update);
  // The dialog goes away with the document, and cancelling stops the indexing.
  connect(doc, &QObject::destroyed, progress, &QObject::deleteLater);
  connect(progress, &QProgressDialog::canceled, doc, [doc] { doc->cancelSeriesIndex(); });
  // A first update right away, in case indexing has already finished.
  update();
}

void MainWindow::fileOpen() {
  QSettings settings;
  // The file dialog's texts are translated here: it may be the platform's own dialog.
  QStringList filters = QString::fromUtf8(kFilter).split(QStringLiteral(";;"));
  for (QString& filter : filters) filter = qori18n::translate(filter);
  const QStringList files = QFileDialog::getOpenFileNames(
      this, qori18n::translate(QStringLiteral("Открыть файл поля")), settings.value(QStringLiteral("LastDir")).toString(),
      filters.join(QStringLiteral(";;")));
  for (const QString& file : files) {
    // Each opened file updates LastDir, so the directory of the last one in the selection is kept.
    QSettings().setValue(QStringLiteral("LastDir"), QFileInfo(file).absolutePath());
    openFile(file);
  }
}

// Opens the most recent entry that still exists. Nothing is opened when none exists or the list is
// empty.
void MainWindow::openLastRecent() {
  for (const QString& entry : QSettings().value(QStringLiteral("RecentFiles")).toStringList())
    if (QFileInfo::exists(entry)) {
      openFile(entry);
      return;
    }
}

// Opens a second view of the active document, sharing its document and copying its current
// settings, and never maximised. The suffix counts the new window: with one window open, the title
// gets ":2".
void MainWindow::newWindow() {
  FieldPane* active = activePane();
  if (!active) return;
  auto* pane = new FieldPane(active->model.doc, active->model.settings);
  addPaneWindow(pane, pane->title() + QStringLiteral(":%1").arg(mdi->subWindowList().size() + 1), false);
}

// Only one pane at a time sends signals to the window, so the previous pane and its view are first
// cut off from all of this window's slots. A null pane leaves nothing connected.
void MainWindow::connectPane(FieldPane* pane) {
  if (pane == connectedPane) return;
  if (connectedPane) {
    disconnect(connectedPane, nullptr, this, nullptr);
    disconnect(connectedPane->view, nullptr, this, nullptr);
  }
  connectedPane = pane;
  if (!pane) return;
  connect(pane, &FieldPane::statusChanged, this, [this] {
    updateStatus();
    updateLevels();
  });
  connect(pane, &FieldPane::stateChanged, this, [this] {
    updateActions();
    updateStatus();
  });
  connect(pane, &FieldPane::requestParameters, this, [this] { showParameters(); });
  connect(pane->view, &FieldRhiView::frameRendered, this, [this] {
    // The frame rate in the status bar: refreshed at most twice a second, however fast frames come.
    static qint64 last = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - last <= 500) return;
    last = now;
    updateStatus();
  });
}

// The list runs most recent first, without duplicates and with at most 7 entries. Adding b to [a,
// b] gives [b, a].
void MainWindow::addRecent(const QString& path) {
  QSettings settings;
  QStringList list = settings.value(QStringLiteral("RecentFiles")).toStringList();
  list.removeAll(path);
  list.prepend(path);
  while (list.size() > 7) list.removeLast();
  settings.setValue(QStringLiteral("RecentFiles"), list);
  updateRecentMenu();
}

void MainWindow::updateRecentMenu() {
  recentMenu->clear();
  const QStringList list = QSettings().value(QStringLiteral("RecentFiles")).toStringList();
  for (int n = 0; n < list.size(); ++n) {
    const QString entry = list[n];
    // Entries are numbered from 1 with "&", so the digit is the menu mnemonic.
    QAction* a = recentMenu->addAction(QStringLiteral("&%1 %2").arg(n + 1).arg(QDir::toNativeSeparators(entry)));
    connect(a, &QAction::triggered, this, [this, entry] { openFile(entry); });
  }
  recentMenu->setEnabled(!list.isEmpty());
}

// The dialog takes units, length factor and origin from the first frame. A document without frames
// gets metres and seconds and keeps the other defaults of ParametersContext.
void MainWindow::showParameters() {
  FieldPane* pane = activePane();
  if (!pane) return;
  ParametersContext c;
  const FieldDocument& doc = *pane->model.doc;
  if (doc.frameCount() > 0) {
    const FieldHeader s = doc.frameHeader(0);
    c.lengthUnit = s.longUnit;
    c.timeUnit = s.timeUnit;
    // A length factor that is not positive becomes 1.
    c.lengthFactor = s.longFactor > 0 ? s.longFactor : 1;
    c.Xmin = s.Xmin;
    c.Ymin = s.Ymin;
  } else {
    c.lengthUnit = QStringLiteral("m");
    c.timeUnit = QStringLiteral("s");
  }
  c.hasPlasma = pane->hasPlasma();
  c.epsAvailable = pane->epsAvailable();
  c.epsReason = pane->epsUnavailableReason();
  c.fieldRangeMin = pane->model.zMin;
  c.fieldRangeMax = pane->model.zMax;
  c.epsRangeMin = pane->model.epsMin;
  c.epsRangeMax = pane->model.epsMax;
  // The pane may close while the modal dialog runs, so both the live callback and the final apply
  // check that it still exists.
  QPointer<FieldPane> guard(pane);
  ParametersDialog dialog(pane->model.settings, c,
                          [guard](const ViewSettings& s) {
                            if (guard) guard->applySettings(s);
                          },
                          this);
  if (dialog.exec() == QDialog::Accepted && guard) guard->applySettings(dialog.result());
  updateActions();
}

void MainWindow::openManual() {
  QString path = qorabout::manualPath();
  if (path.isEmpty()) {
    QDir dir(QCoreApplication::applicationDirPath());
    // Searches the executable's directory and up to five parent directories; within each, the
    // names are tried in the order listed. cdUp fails at the root, which ends the search.
    for (int level = 0; level <= 5 && path.isEmpty(); ++level) {
      for (const char* name : {"QOR_Suite_User_Manual.pdf", "docs/user-manual/halvix.md", "halvix.md"})
        if (QFileInfo::exists(dir.filePath(QLatin1String(name)))) {
          path = dir.filePath(QLatin1String(name));
          break;
        }
      if (!dir.cdUp()) break;
    }
  }
  // Without a local manual the maker's online one (a placeholder address) is opened.
  QDesktopServices::openUrl(path.isEmpty() ? QUrl(QStringLiteral("https://example.org/docs/user-manual/index.html"))
                                           : QUrl::fromLocalFile(path));
}

void MainWindow::about() { qorabout::show(this, QStringLiteral("About Halvix"), QStringLiteral("Halvix"), QString()); }

// A pane action is enabled when a pane exists and its predicate, if any, holds; with no pane,
// checkable actions are unchecked.
void MainWindow::updateActions() {
  updatingActions = true;
  FieldPane* pane = activePane();
  for (QAction* a : paneActions) {
    const auto enabled = enabledPredicates.constFind(a);
    a->setEnabled(pane && (enabled == enabledPredicates.constEnd() || enabled.value()(pane)));
    const auto checked = checkedPredicates.constFind(a);
    if (checked != checkedPredicates.constEnd()) a->setChecked(pane && checked.value()(pane));
  }
  // The sync and play icons follow the active pane: the play command shows the pause icon while
  // playing.
  if (QAction* sync = actionsById.value(QStringLiteral("ID_SYNC_KERNEL")))
    sync->setIcon(syncIcon(pane && pane->model.doc->syncEnabled));
  if (QAction* play = actionsById.value(QStringLiteral("ID_ANIM_PLAY")))
    play->setIcon(commandIcon(pane && pane->playing ? QStringLiteral("ID_ANIM_PAUSE") : QStringLiteral("ID_ANIM_PLAY")));
  // With 10 frames the slider runs from 0 to 9 and the label reads "3 / 10" on index 2. With no
  // pane or no frames, the label shows a dash and the slider is fixed at 0.
  const int n = pane ? pane->frameCount() : 0;
  frameSlider->setEnabled(n > 1);
  frameSlider->setRange(0, std::max(n - 1, 0));
  frameSlider->setValue(pane ? pane->model.frameIndex : 0);
  frameLabel->setText(n > 0 ? QStringLiteral("%1 / %2").arg(pane->model.frameIndex + 1).arg(n) : QStringLiteral("—"));
  if (pane && speedBox->value() != pane->model.settings.speed) speedBox->setValue(pane->model.settings.speed);
  // The contrast box shows the gain rounded to an integer, so 2.6 shows as 3.
  if (pane) contrastBox->setValue(int(std::lround(pane->model.settings.gain)));
  contrastBox->setEnabled(pane != nullptr);
  updatingActions = false;
  setWindowTitle(QStringLiteral("Halvix"));
}

// The frame index is clamped into range. The time is divided by timeFactor, or by 1 when that is
// not positive, and printed with 6 significant digits: time 2.5e-9 with factor 1e-9 prints 2.5.
QString MainWindow::frameLine(const FieldPane* pane) {
  const FieldDocument& doc = *pane->model.doc;
  if (doc.frameCount() == 0) return QString();
  const int i = std::clamp(pane->model.frameIndex, 0, doc.frameCount() - 1);
  const FieldHeader s = doc.frameHeader(i);
  return qori18n::translate(QStringLiteral("такт %1 из %2, nT = %3, t = %4 %5"))
      .arg(i + 1)
      .arg(doc.frameCount())
      .arg(s.nT)
      .arg(QString::number(s.time / (s.timeFactor > 0 ? s.timeFactor : 1), 'g', 6), s.timeUnit);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  QSettings settings;
  // Written under the same keys the constructor reads, so the next start restores this layout.
  settings.setValue(QStringLiteral("QOR_GraphicsOutputFieldFile/INIWND"), saveGeometry());
  settings.setValue(QStringLiteral("QOR_GraphicsOutputFieldFile/WindowState"), saveState(0));
  // Sub-windows are closed while the window still exists.
  mdi->closeAllSubWindows();
  QMainWindow::closeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag with URLs is accepted; files that are not local are filtered out on drop.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  // Each local file is opened as by File → Open, so files already open are only activated.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) openFile(url.toLocalFile());
}

}  // namespace halvix
