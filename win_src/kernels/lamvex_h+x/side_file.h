// Names of the side files a task reads or writes (".sig" signals, ".eps" grids). They are taken
// from the task text, i.e. from outside input, so they are confined to the task folder and its
// subfolders by the rule "#include" follows: no absolute names, no drive names, no "..". A task
// folder received from someone else may hold a subfolder that is a link out of it, so the real
// place of a name is checked as well.
#pragma once

#include <string>

#include "core_types.h"
#include "user_file.h"

// True when `name` (with "/" or "\" as separators) is relative and names no parent folder.
bool QorIsTaskRelativeName(const char* name);

// True when path, with every link on its way followed, lies in the task folder (the current
// folder when none is given) or below it. A file that is read is judged by where it really is;
// a file that is written by the real folder it goes to (the writers refuse a link at the name
// itself). A name that does not exist yet is judged by the nearest folder above it that does.
// When a link on the way leads out of the folder, *link (when given) names it and where it
// leads ("{sub} is a link to {../elsewhere}"); a link whose text leads out leads out even to
// nothing.
bool QorLiesInTaskFolder(const std::string& path, const char* taskFolder, bool written, std::string* link = nullptr);

// The path of a side file: "\" becomes "/"; a name that already begins with the task folder
// (the reader puts it in front of FILE names) loses it first; the rest must be task-relative,
// and is put after the folder. False when the name leaves the task folder, by its text or by
// its real place (see QorLiesInTaskFolder).
bool QorTaskSideFilePath(const char* name, const char* taskFolder, std::string& path, bool written = false,
                         std::string* link = nullptr);

// The end of a refusal of a name outside the task folder: the rule for names (plain) when the
// name itself leaves, the link it leaves through and where that leads when a link does.
std::string QorOutsideRule(const std::string& link,
                           const char* plain = "('..', absolute and drive names are not allowed)");

// What a refused open of a task's file adds to its message: nothing for a file that is missing
// or not permitted (the message says so already), ": " and the reason for a device, a pipe, a
// folder, a link or a file over its bound.
std::string QorRefusalCause(QorFileRefusal refusal, const std::string& reason);

// True when the part after the last "/" or "\" holds a ".".
bool QorHasExtension(const char* name);

// The permittivity grid a block writes, named by "[name]" at the start of its expression: the
// name with the ".eps" extension ("" when the expression names none). False, with `error`
// naming the block and the rule, when the name leaves the task folder (by its real place too
// when the task folder is given).
bool QorEpsOutputName(const char* expression, int block, std::string& name, std::string& error,
                      const char* taskFolder = nullptr);
