// The texts a pane lays over its picture and shows in the status bar, and its colour levels.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include "halvix_files.h"
#include "pane_hud.h"
#include "test_folders.h"

using namespace halvix;

namespace {

// A document with `frames` frames of nX x nY nodes, the last one shown by a fresh pane model.
PaneModel Pane(int nX, int nY, int frames = 1, qint64 bad = 0) {
  auto doc = std::make_shared<FieldDocument>();
  doc->path = QDir::temp().filePath("hud.ex");
  for (int k = 0; k < frames; ++k) {
    auto frame = std::make_shared<FieldFrame>();
    frame->nX = nX;
    frame->nY = nY;
    frame->nT = 10 + k;
    frame->time = 3e-9;
    frame->timeUnit = "ns";
    frame->timeFactor = 1e-9;
    frame->longUnit = "m";
    frame->longFactor = 1;
    frame->Delta = 0.001;
    frame->Xmin = 0.1;
    frame->Ymin = 0.2;
    frame->bad = bad;
    frame->values.assign((size_t)nX * nY, 1.0f);
    frame->max = frame->maxAbs = 1;
    FieldDocument::Slot slot;
    static_cast<FieldHeader&>(slot) = *frame;
    slot.frame = frame;
    doc->frameSlots.push_back(slot);
  }
  doc->topologyError = "нет файла топологии";
  PaneModel m;
  m.doc = doc;
  m.settings = ViewSettings::defaults();
  m.frameIndex = frames - 1;
  m.rebuildScene();
  return m;
}

TEST(PaneHud, InformationBoxLines) {
  // A grid too large to show whole: subsampled along X only, and the window line says so.
  PaneModel big = Pane(10000, 300, 1, 7);
  HudInfo info = hudInfo(big);
  EXPECT_EQ(info.title, "hud.ex");
  ASSERT_GE(info.lines.size(), 4);
  EXPECT_EQ(info.lines[0], "nT = 10    t = 3 ns");
  EXPECT_EQ(info.lines[1], "10000×300  ·  Δ = 0.001 m  ·  окно 3334×300");
  EXPECT_EQ(info.lines[2], "топология: нет файла топологии");  // no frame line for a single frame
  EXPECT_TRUE(info.lines.contains("значения: 7 узл. nan/inf — в шкалу не входят"));
  EXPECT_EQ(info.lines.last(), "значения: показан каждый 3-й узел по X (окно велико, уменьшите его для всех узлов)");

  PaneModel series = Pane(4, 3, 5);
  series.frameIndex = 2;
  series.updateFieldValues();
  info = hudInfo(series);
  EXPECT_EQ(info.lines[1], "4×3  ·  Δ = 0.001 m");
  EXPECT_EQ(info.lines[2], "такт 3 из 5");
  EXPECT_EQ(hudLineColor(2, info.lines[2]), QColor("#34e3c4"));
  EXPECT_EQ(hudLineColor(3, "значения: x"), QColor("#e3b341"));
  EXPECT_EQ(hudLineColor(0, "значения: x"), QColor("#9fb0c8"));  // the first line is never a warning
  EXPECT_EQ(hudLineColor(4, "Значения"), QColor("#6c7d97"));     // prefixes are case-sensitive

  series.doc->error = "file is too large";
  EXPECT_EQ(hudInfo(series).lines.last(), "ошибка чтения: file is too large — показан последний прочитанный кадр");
}

TEST(PaneHud, MessageCardCases) {
  // A file not yet written, followed.
  PaneModel none;
  none.doc = std::make_shared<FieldDocument>();
  qortest::TempDir dir;
  none.doc->path = dir.filePath("run.ex");
  none.settings = ViewSettings::defaults();
  HudCard card = hudCard(none);
  EXPECT_EQ(card.title, "Файл поля ещё не создан");
  EXPECT_EQ(card.body, "run.ex\nв папке " + QDir::toNativeSeparators(dir.path()) +
                           "\n\nHalvix следит за файлом и покажет поле, как только ядро его запишет.");
  EXPECT_TRUE(card.warning);
  EXPECT_TRUE(hudInfo(none).title.isEmpty());
  QString status, time = "old";
  paneStatusTexts(none, &status, &time);
  EXPECT_EQ(status, "Нет данных");
  EXPECT_TRUE(time.isEmpty());

  // The file is there but unreadable.
  ASSERT_TRUE(WriteFile(none.doc->path, "x"));
  none.doc->error = "file is too large";
  none.doc->syncEnabled = false;
  card = hudCard(none);
  EXPECT_EQ(card.title, "Ошибка чтения файла поля");
  EXPECT_TRUE(card.body.startsWith("Error : file is too large\nrun.ex\nв папке "));
  paneStatusTexts(none, &status, &time);
  EXPECT_EQ(status, "Error : file is too large");

  // Every layer off and no topology: a calm card; the field back on: no card.
  PaneModel m = Pane(4, 3);
  m.settings.fieldLayer.surface = m.settings.fieldLayer.lines = false;
  m.rebuildScene();
  card = hudCard(m);
  EXPECT_EQ(card.title, "Все слои выключены");
  EXPECT_FALSE(card.warning);
  m.settings.fieldLayer.lines = true;
  EXPECT_TRUE(hudCard(m).title.isEmpty());
  m.windowError = "number of point along X axies < 2";
  EXPECT_EQ(hudCard(m).title, "Ошибка: number of point along X axies < 2");
}

// Each file that gives no frame is called what it is: a file that is no frame file is not
// "watched", while an empty or damaged one a kernel may still write is.
TEST(PaneHud, MessageCardSaysWhatTheFileIs) {
  qortest::TempDir dir;
  auto put = [&](const char* name, const std::string& bytes) {
    EXPECT_TRUE(WriteFile(dir.filePath(name), bytes));
    return dir.filePath(name);
  };
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.ex")).constData(), 0600), 0);
  put("picture.ex", "\x89PNG\r\n\x1a\n");
  put("run.tt", "#QOR_TopologyOutputFile FormVer2.0 2000\r\n");
  put("empty.ex", "");
  put("short.ex", Frame(std::vector<double>(6, 1.0), 3, 2).substr(0, 300));
  const QString watching = "Halvix следит за файлом и покажет поле, как только ядро его запишет.";
  const struct {
    const char* name;
    const char* title;
    const char* firstLine;
    bool watched;
  } cases[] = {
      {"pipe.ex", "Это не файл кадра поля", "Это устройство, канал или папка, а не файл.", false},
      {"picture.ex", "Это не файл кадра поля", "Он не начинается со строки файлов кадров «#QOR_GraphicsOutputFieldFile».",
       false},
      {"run.tt", "Это не файл кадра поля", "Это файл топологии; файла поля с тем же именем рядом нет.", false},
      {"empty.ex", "Ждём первый кадр от ядра", "Файл поля пока пуст.", true},
      {"short.ex", "Ошибка чтения файла поля", "Error : when read data file", true},
      {"gone.ex", "Файл поля ещё не создан", "gone.ex", true},
  };
  for (const auto& c : cases) {
    PaneModel m;
    m.doc = std::make_shared<FieldDocument>();
    m.settings = ViewSettings::defaults();
    m.doc->open(dir.filePath(c.name));
    const HudCard card = hudCard(m);
    EXPECT_EQ(card.title, QString::fromUtf8(c.title)) << c.name;
    EXPECT_EQ(card.body.section('\n', 0, 0), QString::fromUtf8(c.firstLine)) << c.name;
    EXPECT_EQ(card.body.endsWith(watching), c.watched) << c.name;
    EXPECT_TRUE(card.warning);
    // Only the empty file is waited for; the status bar then says so, as the card does.
    QString status, time;
    paneStatusTexts(m, &status, &time);
    EXPECT_EQ(status == card.title, std::string(c.name) == "empty.ex") << c.name << ": " << status.toStdString();
  }
}

TEST(PaneHud, StatusTextsAndLevels) {
  PaneModel m = Pane(21, 11);
  QString status, time;
  paneStatusTexts(m, &status, &time);
  EXPECT_EQ(status, "Xmin = 0.1 m; Xmax = 0.12 m; Ymin = 0.2 m; Ymax = 0.21 m; Delta = 0.001 m;");
  EXPECT_EQ(time, "nT = 10 ; t = 3 ns;");
  m.settings.probe = true;
  m.settings.probeX = 0.01;
  m.settings.probeY = 0.02;
  m.probeValid = true;
  m.probeValue = 1.5;
  paneStatusTexts(m, &status, &time);
  EXPECT_EQ(status, "X = 0.11 m; Y = 0.22 m; Field = 1.5;");

  m.zMin = -2;
  m.zMax = 4;
  std::vector<LevelInfo> levels = paneFieldLevels(m);
  ASSERT_EQ(levels.size(), 20u);
  EXPECT_DOUBLE_EQ(levels.front().value, -2);
  EXPECT_DOUBLE_EQ(levels.back().value, 4);
  EXPECT_EQ(levels.back().color, scaleColor(ScaleKind(m.fieldScaleKind), 1, m.settings.fieldLayer.colors));
  m.settings.modulus = true;
  levels = paneFieldLevels(m);
  EXPECT_DOUBLE_EQ(levels.front().value, 0);
  EXPECT_DOUBLE_EQ(levels.back().value, 4);

  EXPECT_DOUBLE_EQ(scaleBarHeight(500), 275);
  EXPECT_DOUBLE_EQ(scaleBarHeight(100), 120);
  EXPECT_DOUBLE_EQ(scaleBarHeight(1000), 360);
  EXPECT_EQ(unitSuffix(""), "");
  EXPECT_EQ(unitSuffix("mm"), " mm");
}

}  // namespace
