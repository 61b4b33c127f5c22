// Values of the task language: the splitter that cuts a parameter at its ";" and the rule
// that turns a parameter's text into a number.
#pragma once

#include <cstdarg>
#include <string>

#include "core_types.h"
#include "expr_eval.h"
#include "lib_error.h"

// The parameter that begins at text: it runs to the first ";" outside round, square and curly
// brackets. Returns the number of characters consumed (the ";" included) and the text before
// the ";" in `out`, or -1 when no such ";" stands within 30,000 characters.
int QorSearch1Param(const char* text, std::string& out);

// The text without blanks, tabs, carriage returns and line feeds.
std::string QorDelBlanks(const std::string& text);

// Evaluates a parameter's text (blanks removed first). 0 on success, else the evaluator's code;
// `cleaned` receives the text as evaluated.
int QorEvalParam(const std::string& text, double& value, std::string& cleaned);

// One parameter of a keyword line at text (advanced behind its ";"), evaluated and multiplied by
// the factor. On failure the holder receives the missing-";" or the evaluation message, naming
// the line, and the result is -1.
int QorReadLineParam(CQorLibError& error, const CString& line, const char*& text, double factor, double& value);

// The splitter as the section models offer it: "Missing separator ;" into the holder when the
// ";" is missing; the characters used, or -1.
int QorSearch1Param(CQorLibError& error, CString& out, const char* text);

// printf into a CString.
CString QorFormat(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// vprintf into a std::string.
std::string QorFormatV(const char* format, va_list ap);

// Path helpers: "\" written on Windows counts as a folder separator.
bool QorIsFullPath(const char* name);
CString QorJoinPath(const CString& folder, const CString& name);
