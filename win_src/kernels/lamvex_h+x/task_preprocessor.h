// Macro preprocessor of the task language: comments, line joins, "#include" and
// "#define" macros, applied to a task file before the kernel reads it.
//
// All state of one run lives in the run itself, so two documents of one process may
// preprocess at the same time.
#pragma once

#include <string>

#include "core_types.h"
#include "lib_error.h"

class QorScratchFile;

// Entry used by the task reader: preprocesses `task` into `out` (replaced whole), or into the
// scratch file `into` when given (`out` then only names it in messages). Does nothing when
// `error` already holds an error; a failure puts its message into `error`.
void MainPrepr(CString out, CString task, CString folder, CQorLibError& error, QorScratchFile* into = nullptr);

// One run: returns 0 and an empty message on success, else a negative value and the message.
int MainPrepr1(const char* out, const char* task, const char* folder, std::string& message,
               QorScratchFile* into = nullptr);

// Text of a preprocessor error code 0 to -11.
const char* def_err_get(int code);

// The comment rule on one line: a "!" and the rest of the line become a blank and a line feed.
void DeleteComment(std::string& line);

// The most bytes a task or an included file may hold: the cell buffer holds at most 30 million
// characters, so a longer file could never be preprocessed; twice that leaves room for
// comments and CR LF line ends.
constexpr long long kQorTaskMaxBytes = 64LL << 20;

// Name of this process's work file ("$$vr$$s<pid>.prc").
const char* QorPreprWorkFileName();

// Capacity of the cell buffer (30,000,000 cells). Tests lower it to reach the limit quickly;
// 0 restores the default.
void QorPreprSetCellCapacity(int cells);

// Where a run takes memory, for tests that make one of these takings fail: the message and
// folder texts, the cell buffer, the list of macro names and the list of definitions.
enum QorPreprAllocation { QOR_PREPR_ALLOC_NONE = 0, QOR_PREPR_ALLOC_TEXTS, QOR_PREPR_ALLOC_BUFFER,
                          QOR_PREPR_ALLOC_NAMES, QOR_PREPR_ALLOC_LIST };
void QorPreprFailAllocationForTest(QorPreprAllocation which);
