// Status texts of the task reader and the output model. The kernel's status panes (trace,
// statistics, output flags) are connected at start-up; until then the texts go nowhere.
#pragma once

struct QorTaskStatusSink {
  void (*trace)(const char* text) = nullptr;
  void (*statistics)(const char* text) = nullptr;
  void (*outputFlags)(int topology, int fieldOutput, int synchronisation) = nullptr;
};

void QorSetTaskStatusSink(const QorTaskStatusSink& sink);
void QorTaskPutTrace(const char* text);
void QorTaskPutStatistics(const char* text);
void QorTaskPutSinchronizFlag(int topology, int fieldOutput, int synchronisation);
