// Worker-thread entries of the kernel program, the texts of the three status panes of its main
// window (0 trace, 1 statistics, 2 output flags), the model label, the two end-of-step melodies
// with the beeper, and the point-in-triangle test of block placement. All state is process-wide.
#pragma once

#include "core_types.h"
#include "wnd.h"

// What the worker entries need of the kernel document; the kernel program installs it.
struct QorKernelDocumentOps {
  int (*isReadData)(void* document) = nullptr;
  int (*isRun)(void* document) = nullptr;
  void (*runStep)(void* document) = nullptr;
  void (*runAll)(void* document) = nullptr;
};
void QorSetKernelDocumentOps(const QorKernelDocumentOps& ops);

unsigned int RunStepGlobal(void* document);
unsigned int RunAllGlobal(void* document);

// The host of the main frame's status bar; the kernel main window sets it (none detaches).
void QorSetStatusPaneHost(MfcQtHost* host);
MfcQtHost* QorGetStatusPaneHost();

void PutTrace(const char* text);
void PutTrace(CString text);
void PutStatistics(const char* text);
void PutStatistics(CString text);
void PutSinchronizFlag(int topology, int field, int synchronisation);
// The text of pane 2 for the three switches.
CString QorOutputFlagsText(int topology, int field, int synchronisation);
void PutModel();
const char* GetModel();

void SetMelody1Interval(int ms);
int GetMelody1Interval();
void SetMelody1(int* codes);
void GetMelody1(int* codes);
void SetMelody2Interval(int ms);
int GetMelody2Interval();
void SetMelody2(int* codes);
void GetMelody2(int* codes);

int ReadSystemType();
void BeepStepEnd(int);
void BeepAllEnd();
void s_alarm(int i);
void s_play(int* entries);
int s_tone(int frequency, int ms);
// Where the notes go (tests count them); none restores the system beeper.
void QorSetToneSink(void (*sink)(int frequency, int ms));

int IsPointInTr(double x1, double y1, double x2, double y2, double x3, double y3, double x, double y);

// Connects the task reader's status texts to the status panes; called when a kernel object is
// created (no static registration).
void QorConnectKernelServices();
