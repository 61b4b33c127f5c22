#include "task_status.h"

#include <atomic>

namespace {
// Each hook is replaced whole, so a reader on another thread sees the old or the new one.
std::atomic<void (*)(const char*)> g_trace{nullptr};
std::atomic<void (*)(const char*)> g_statistics{nullptr};
std::atomic<void (*)(int, int, int)> g_flags{nullptr};
}  // namespace

void QorSetTaskStatusSink(const QorTaskStatusSink& sink) {
  g_trace = sink.trace;
  g_statistics = sink.statistics;
  g_flags = sink.outputFlags;
}

void QorTaskPutTrace(const char* text) {
  if (auto f = g_trace.load()) f(text);
}

void QorTaskPutStatistics(const char* text) {
  if (auto f = g_statistics.load()) f(text);
}

void QorTaskPutSinchronizFlag(int topology, int fieldOutput, int synchronisation) {
  if (auto f = g_flags.load()) f(topology, fieldOutput, synchronisation);
}
