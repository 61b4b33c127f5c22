/*
 * Holds the process-wide services of the kernel program: status-pane texts, worker entries,
 * melodies with their beeper, and a triangle test. Texts go to a status host held in an atomic
 * pointer; when no host is set they are dropped. The document operations are copied under a mutex,
 * and each worker call works on its own copy. A melody is a row of play_dat: a negative entry sets
 * the note length, positive entries are played with that length, and 0 ends the row.
 * QorConnectKernelServices routes the task reader's status texts to panes 0, 1 and 2.
 */
#include "status_panes.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "task_status.h"

namespace {

std::mutex g_opsLock;
QorKernelDocumentOps g_ops;
std::atomic<MfcQtHost*> g_statusHost{nullptr};

// Code k of a melody plays the frequency kSemitones[k]; 12 stands for no note.
const int kSemitones[12] = {262, 277, 294, 311, 330, 349, 370, 392, 415, 440, 466, 494};

// Each row begins with a negative note length in milliseconds and ends with 0; the other entries
// are frequencies.
int play_dat[2][20] = {{-20, 262, 277, 294, 311, 330, 349, 370, 392, 415, 440, 466, 494, 523, 0},
                       {-100, 494, 466, 440, 415, 392, 370, 349, 330, 311, 294, 277, 262, 0}};
int bIsSound = 1;
int bIsSysten_W95 = 1;
int bIsSysten_WNT = 0;
std::atomic<void (*)(int, int)> g_toneSink{nullptr};

void SetInterval(int melody, int ms) {
  // The length is held between 1 and 60000 ms, so SetInterval(0, 0) stores -1.
  if (ms < 1) ms = 1;
  if (ms > 60000) ms = 60000;
  play_dat[melody][0] = -ms;
}

int GetInterval(int melody) { return std::abs(play_dat[melody][0]); }

void SetMelody(int melody, const int* codes) {
  if (!codes) return;
  int* m = play_dat[melody];
  int i = 0;
  // The first code outside 0 to 11 ends the melody; the 0 end mark goes at most to index 13 of the
  // row.
  for (; i < 12; ++i) {
    int c = codes[i];
    if (c < 0 || c > 11) break;
    m[1 + i] = kSemitones[c];
  }
  m[1 + i] = 0;
}

void GetMelody(int melody, int* codes) {
  const int* m = play_dat[melody];
  bool ended = false;
  for (int i = 0; i < 12; ++i) {
    // After the end mark every code reads as 12, and a frequency not in the table also reads as
    // 12.
    int v = ended ? 0 : m[1 + i];
    if (v == 0) ended = true;
    int code = 12;
    for (int k = 0; k < 12; ++k)
      if (v == kSemitones[k]) code = k;
    codes[i] = code;
  }
}

// There is no system beeper on this platform: a note goes to the installed sink, else nowhere
// (the calculation thread does not wait for silent notes).
void Beep(int frequency, int ms) {
  // The sink is read once, so a sink replaced at that moment is not called half-set.
  if (auto sink = g_toneSink.load()) sink(frequency, ms);
}

void SetPane(int pane, const char* text) {
  if (MfcQtHost* host = g_statusHost.load()) host->hostSetStatusText(pane, text ? text : "");
}

void SinkTrace(const char* t) { PutTrace(t); }
void SinkStatistics(const char* t) { PutStatistics(t); }

}  // namespace

void QorSetKernelDocumentOps(const QorKernelDocumentOps& ops) {
  std::lock_guard<std::mutex> lock(g_opsLock);
  g_ops = ops;
}

static QorKernelDocumentOps Ops() {
  // A copy is returned so that the document's functions run without the lock held.
  std::lock_guard<std::mutex> lock(g_opsLock);
  return g_ops;
}

// A worker entry: the document's body runs unless it is reading a task or already running.
static unsigned int RunWorker(void* document, void (*QorKernelDocumentOps::*body)(void*)) {
  QorKernelDocumentOps ops = Ops();
  if (!document || !(ops.*body)) return 0;
  // A document that is still reading its task or is already running is left alone.
  if ((ops.isReadData && ops.isReadData(document)) || (ops.isRun && ops.isRun(document))) return 0;
  (ops.*body)(document);
  return 0;
}

unsigned int RunStepGlobal(void* document) { return RunWorker(document, &QorKernelDocumentOps::runStep); }
unsigned int RunAllGlobal(void* document) { return RunWorker(document, &QorKernelDocumentOps::runAll); }

void QorSetStatusPaneHost(MfcQtHost* host) { g_statusHost = host; }
MfcQtHost* QorGetStatusPaneHost() { return g_statusHost.load(); }

void PutTrace(const char* text) { SetPane(0, text); }
void PutTrace(CString text) { SetPane(0, text); }
void PutStatistics(const char* text) { SetPane(1, text); }
void PutStatistics(CString text) { SetPane(1, text); }

CString QorOutputFlagsText(int topology, int field, int synchronisation) {
  std::string s = "Output: Signal";
  // Topology and synchronisation are shown only together with Field; (1, 0, 1) gives just "Output:
  // Signal".
  if (field) {
    if (topology) s += " + Topology";
    s += " + Field";
    if (synchronisation) s += " + Sinchronization";
  }
  return CString(s.c_str());
}

void PutSinchronizFlag(int topology, int field, int synchronisation) {
  SetPane(2, QorOutputFlagsText(topology, field, synchronisation));
}

void PutModel() { SetPane(1, "Model: Double"); }
// Short enough for the statistics' "Data Format" field: the node scheme and the number format.
#if QOR_KERNEL_H
const char* GetModel() { return "H-polarisation, double"; }
#else
const char* GetModel() { return "X-mode, double"; }
#endif

void SetMelody1Interval(int ms) { SetInterval(0, ms); }
int GetMelody1Interval() { return GetInterval(0); }
void SetMelody1(int* codes) { SetMelody(0, codes); }
void GetMelody1(int* codes) { GetMelody(0, codes); }
void SetMelody2Interval(int ms) { SetInterval(1, ms); }
int GetMelody2Interval() { return GetInterval(1); }
void SetMelody2(int* codes) { SetMelody(1, codes); }
void GetMelody2(int* codes) { GetMelody(1, codes); }

// There is no Windows family here; sound counts as available and the NT path is taken.
int ReadSystemType() {
  // The NT path is the one s_play and s_tone check before they call Beep.
  bIsSysten_WNT = 1;
  bIsSysten_W95 = 0;
  bIsSound = 1;
  return bIsSysten_W95;
}

void QorSetToneSink(void (*sink)(int, int)) { g_toneSink = sink; }

void s_play(int* entries) {
  if (!bIsSound || !entries) return;
  int length = 0;
  // The row {-20, 262, 0} sets the length to 20 and plays 262 for 20 ms.
  for (int i = 0; entries[i] != 0; ++i) {
    if (entries[i] < 0)
      length = -entries[i];
    else if (bIsSysten_WNT || bIsSysten_W95)
      Beep(entries[i], length);
  }
}

void s_alarm(int i) {
  // Only melodies 0 and 1 exist; any other number plays nothing.
  if (i == 0 || i == 1) s_play(play_dat[i]);
}
void BeepStepEnd(int) { s_alarm(0); }
void BeepAllEnd() { s_alarm(1); }

int s_tone(int frequency, int ms) {
  // A frequency of 0 plays nothing; the result always reports whether sound is on.
  if (!bIsSound || frequency == 0) return bIsSound;
  if (bIsSysten_WNT || bIsSysten_W95) Beep(frequency, ms);
  return bIsSound;
}

int IsPointInTr(double x1, double y1, double x2, double y2, double x3, double y3, double x, double y) {
  double a = std::fabs((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1));
  double s1 = std::fabs((y2 - y) * (x1 - x) - (x2 - x) * (y1 - y));
  double s2 = std::fabs((x2 - x) * (y3 - y) - (y2 - y) * (x3 - x));
  double s3 = std::fabs((y1 - y) * (x3 - x) - (x1 - x) * (y3 - y));
  // Compares twice the triangle's area with the sum of the three sub-triangles around the point,
  // which equals it only when the point is inside or on an edge. A relative tolerance of 1e-10
  // absorbs rounding.
  return s1 + s2 + s3 <= a + 1e-10 * a ? 1 : 0;
}

void QorConnectKernelServices() {
  // The panes are fed through the wrappers, so the reader's texts land in panes 0 and 1 and its
  // output flags in pane 2.
  QorTaskStatusSink sink;
  sink.trace = SinkTrace;
  sink.statistics = SinkStatistics;
  sink.outputFlags = PutSinchronizFlag;
  QorSetTaskStatusSink(sink);
}
