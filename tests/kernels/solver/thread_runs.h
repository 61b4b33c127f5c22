// Whole steps of either kernel calculated with a given number of sweep threads, and every file
// they leave in the task folder, for the tests that the thread count changes no output byte.
#pragma once

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "solver_fixture.h"

// Every file of the folder except the tasks, by name.
inline std::map<std::string, std::string> FolderFiles(const SolverFolder& dir) {
  std::map<std::string, std::string> files;
  const std::string path = dir.Path("");
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == ".." || (name.size() > 4 && name.compare(name.size() - 4, 4, ".quz") == 0)) continue;
      files[name] = SolverFolder::Read(dir.Path(name));
    }
    closedir(d);
  }
  return files;
}

struct ThreadRun {
  std::string message;
  unsigned threads = 0;
  std::map<std::string, std::string> files;
  std::vector<double> nodes;
};

// Step 1 of the task in `dir` with `threads` sweep threads (grids of any size shared); the
// files it wrote are collected and removed, so that the next run writes them afresh.
inline ThreadRun RunWithThreads(const SolverFolder& dir, const std::string& task, unsigned threads) {
  setenv("QOR_SWEEP_SMALL", "0", 1);
  CQorKVHRectNode kernel;
  kernel.BeginStepThreads(threads);
  ThreadRun r;
  r.threads = kernel.GetStepThreads();
  r.message = RunTask(kernel, task);
  kernel.EndStepThreads();
  unsetenv("QOR_SWEEP_SMALL");
  if (kernel.pdNode) r.nodes.assign(kernel.pdNode, kernel.pdNode + kQorNodeWords * kernel.nNumNode);
  r.files = FolderFiles(dir);
  for (const auto& f : r.files) std::remove(dir.Path(f.first).c_str());
  return r;
}

// The same task with 1, 2 and 5 threads: the same message, node values and files, byte for
// byte. `expected` lists files that must be among them.
inline void ExpectSameForAllThreadCounts(const std::string& taskText, const std::vector<std::string>& expected) {
  SolverFolder dir;
  const std::string task = dir.Write("task.quz", taskText);
  const ThreadRun one = RunWithThreads(dir, task, 1);
  ASSERT_EQ(one.message, "Error:no");
  EXPECT_EQ(one.threads, 1u);
  for (const std::string& name : expected) EXPECT_EQ(one.files.count(name), 1u) << name;
  double energy = 0;
  for (double v : one.nodes) energy += v * v;
  EXPECT_GT(energy, 0.0);
  for (unsigned threads : {2u, 5u}) {
    const ThreadRun many = RunWithThreads(dir, task, threads);
    EXPECT_EQ(many.message, one.message);
    EXPECT_EQ(many.threads, threads);
    EXPECT_TRUE(many.nodes == one.nodes) << threads << " threads: node values differ";
    ASSERT_EQ(many.files.size(), one.files.size()) << threads << " threads";
    for (const auto& f : one.files)
      EXPECT_TRUE(many.files.count(f.first) && many.files.at(f.first) == f.second)
          << threads << " threads: " << f.first << " differs";
  }
}
