// What field output costs an automatic run: the built kernel of the task (lamvex_h) calculates
// the inductive iris of the designer's samples (WR-90, one step at 10.3 GHz) with "-Arb", once
// as the sample
// writes it and once with FIELDS in its output, so that every time step writes a field frame
// (about 15 000 frames of 100 KB). Each repetition runs both, one after the other:
//   plain_s    wall time of the run without field output
//   fields_s   wall time of the run with field output
//   ratio      fields_s / plain_s; aim: at most 3
//   frame_KB   size of one field frame
//   frames     frames written (the time-step number of the last frame)
//   frame_us   processor time (user and system) one frame costs: the difference of the two runs'
//              processor times over the frames; steadier than wall time on a busy machine
// Run it with --benchmark_repetitions=5 and read the medians; QOR_BENCH_KERNEL names another
// build's kernel to compare with.
// BM_FieldOutputCalls runs both once more, each system call of every thread of the kernel counted
// as it enters (the runs are traced, so they are not timed):
//   calls_per_frame   system calls a frame costs: the difference of the two runs over the frames
//   <call>_per_frame  the same for the calls of the frame path (openat, openat2, write, ...)
//   <call>            how often the run with field output made that call
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <string>

#include "catalogue.h"
#include "emit.h"
#include "test_folders.h"

extern char** environ;

namespace {

struct IrisTasks {
  std::unique_ptr<qortest::PrivateDir> dir = qortest::PrivateDirOrExit("bench_field_output", "qor_bench");
  std::string plain, fields;
  std::string kernel;
  std::string error;
  IrisTasks() {
    const quz::samples::Sample* sample = quz::samples::find(QStringLiteral("wg_iris"));
    if (!sample) {
      error = "no wg_iris sample";
      return;
    }
    quz::samples::Build build = quz::samples::make(*sample, quz::samples::defaults(*sample));
    build.project.freqs = {10.3};
    build.project.outFile = QStringLiteral("iris");
    kernel = std::string(QOR_BENCH_BIN_DIR "/") + quz::kernelProgram(build.project.kernel).toStdString();
    // Another build's kernel, to compare with.
    if (const char* other = std::getenv("QOR_BENCH_KERNEL")) kernel = other;
    plain = Write("plain", build.project, 0);
    fields = Write("fields", build.project, 2);
  }
  // The task in a folder of its own, so that the two runs share no output file.
  std::string Write(const QString& name, quz::Project project, int fields) {
    project.fields = fields;
    const QString folder = QString::fromStdString(dir->Path(name.toStdString()));
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/iris.quz"));
    if (!f.open(QIODevice::WriteOnly) || f.write(quz::emitMono(project).toUtf8()) < 0) error = "cannot write the task";
    return (folder + QStringLiteral("/iris.quz")).toStdString();
  }
};

IrisTasks& Tasks() {
  static IrisTasks tasks;
  return tasks;
}

// Wall time of one automatic run in seconds, its processor time in *cpu; negative when the kernel
// did not end with 0.
double RunKernel(const std::string& kernel, const std::string& task, double* cpu) {
  const std::string folder = task.substr(0, task.rfind('/'));
  const char* argv[] = {kernel.c_str(), task.c_str(), "-Arb", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int status = -1;
  struct rusage usage {};
  if (posix_spawn(&pid, kernel.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) == 0)
    wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  auto time = [](const timeval& t) { return (double)t.tv_sec + t.tv_usec * 1e-6; };
  *cpu = time(usage.ru_utime) + time(usage.ru_stime);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The system calls of one automatic run by number, each counted at its entry in every thread; false
// when the run could not be traced or did not end with 0.
bool CountCalls(const std::string& kernel, const std::string& task, std::map<long, long long>* counts) {
  const std::string folder = task.substr(0, task.rfind('/'));
  const pid_t child = fork();
  if (child == 0) {
    const char* argv[] = {kernel.c_str(), task.c_str(), "-Arb", nullptr};
    const int null = open("/dev/null", O_WRONLY);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || chdir(folder.c_str()) != 0 || null < 0 ||
        dup2(null, 1) < 0)
      _exit(127);
    raise(SIGSTOP);
    execve(kernel.c_str(), const_cast<char**>(argv), environ);
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return false;
  ptrace(PTRACE_SETOPTIONS, child, nullptr,
         (void*)(long)(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
  ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
  std::map<pid_t, bool> known = {{child, true}};
  int result = -1;
  for (;;) {
    const pid_t tid = waitpid(-1, &status, __WALL);
    if (tid < 0) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (tid == child) result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      continue;
    }
    if (!WIFSTOPPED(status)) continue;
    const int sig = WSTOPSIG(status);
    long deliver = 0;
    if (sig == (SIGTRAP | 0x80)) {
      struct __ptrace_syscall_info info {};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, tid, (void*)sizeof info, &info) > 0 && info.op == PTRACE_SYSCALL_INFO_ENTRY)
        ++(*counts)[(long)info.entry.nr];
    } else if (sig == SIGTRAP && (status >> 16) != 0) {
      // a new thread or the exec: nothing to deliver
    } else if (sig == SIGSTOP && !known[tid]) {
      // a new thread's first stop
    } else {
      deliver = sig;
    }
    known[tid] = true;
    ptrace(PTRACE_SYSCALL, tid, nullptr, (void*)deliver);
  }
  return result == 0;
}

int FramesOf(const std::string& task) {
  // The last frame's header names its time step: every step wrote one.
  QFile last(QFileInfo(QString::fromStdString(task)).absolutePath() + QStringLiteral("/iris.ex"));
  if (!last.open(QIODevice::ReadOnly)) return 0;
  const QByteArray head = last.read(256);
  const int at = head.indexOf("#QORGROFLD_nT ");
  return at < 0 ? 0 : head.mid(at + 14, head.indexOf('\r', at) - at - 14).toInt();
}

void BM_FieldOutputCalls(benchmark::State& state) {
  IrisTasks& tasks = Tasks();
  if (!tasks.error.empty()) {
    state.SkipWithError(tasks.error.c_str());
    return;
  }
  std::map<long, long long> plain, fields;
  for (auto _ : state) {
    plain.clear();
    fields.clear();
    if (!CountCalls(tasks.kernel, tasks.plain, &plain) || !CountCalls(tasks.kernel, tasks.fields, &fields)) {
      state.SkipWithError("the traced kernel run failed (is tracing allowed here?)");
      return;
    }
  }
  const int frames = FramesOf(tasks.fields);
  long long all = 0;
  for (const auto& c : fields) all += c.second;
  for (const auto& c : plain) all -= c.second;
  state.counters["frames"] = frames;
  if (frames <= 0) return;
  state.counters["calls_per_frame"] = (double)all / frames;
  const struct {
    const char* name;
    long nr;
  } calls[] = {{"openat", SYS_openat},       {"openat2", SYS_openat2},   {"write", SYS_write},
               {"pwrite64", SYS_pwrite64},   {"close", SYS_close},       {"fsetxattr", SYS_fsetxattr},
               {"lsetxattr", SYS_lsetxattr}, {"lremovexattr", SYS_lremovexattr},
               {"linkat", SYS_linkat},       {"renameat2", SYS_renameat2}, {"renameat", SYS_renameat},
               {"unlinkat", SYS_unlinkat},   {"fchmod", SYS_fchmod},     {"newfstatat", SYS_newfstatat},
               {"fstat", SYS_fstat}};
  for (const auto& c : calls) {
    const long long n = fields[c.nr], base = plain[c.nr];
    state.counters[c.name] = (double)n;
    state.counters[std::string(c.name) + "_per_frame"] = (double)(n - base) / frames;
  }
}
BENCHMARK(BM_FieldOutputCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FieldOutputCost(benchmark::State& state) {
  IrisTasks& tasks = Tasks();
  if (!tasks.error.empty()) {
    state.SkipWithError(tasks.error.c_str());
    return;
  }
  double plain = 0, fields = 0, plainCpu = 0, fieldsCpu = 0;
  for (auto _ : state) {
    plain = RunKernel(tasks.kernel, tasks.plain, &plainCpu);
    fields = RunKernel(tasks.kernel, tasks.fields, &fieldsCpu);
    if (plain <= 0 || fields <= 0) {
      state.SkipWithError("the kernel run failed");
      return;
    }
    state.SetIterationTime(plain + fields);
  }
  const QString frame = QFileInfo(QString::fromStdString(tasks.fields)).absolutePath() + QStringLiteral("/iris.ex");
  state.counters["plain_s"] = plain;
  state.counters["fields_s"] = fields;
  state.counters["ratio"] = fields / plain;
  state.counters["frame_KB"] = QFileInfo(frame).size() / 1024.0;
  const int frames = FramesOf(tasks.fields);
  state.counters["frames"] = frames;
  if (frames > 0) state.counters["frame_us"] = (fieldsCpu - plainCpu) / frames * 1e6;
}
BENCHMARK(BM_FieldOutputCost)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The kernel keeps its settings in a folder of this run, and needs no screen.
  const std::unique_ptr<qortest::PrivateDir> settings = qortest::PrivateDirOrExit("bench_field_output", "qor_settings");
  setenv("APPDATA", settings->Dir().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QOR_NO_PLACEMENT", "1", 1);
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
