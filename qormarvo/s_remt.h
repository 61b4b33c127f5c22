// Readers of one S-matrix element over frequency. The file may be the suite's own ".s" file,
// an S-parameter export of HFSS or one of CST; the entry point tries them in that order.
//
// Selectors (1-based, passed by pointer and normalised in place): Input1/Mod1 name the row
// (port, mode), Input2/Mod2 the column. The count is the outcome: the number of points, or
// -1 (the HFSS reader also 0) when the file is not of the reader's format or cannot be read.
// On success the reader hands over two arrays of count entries, the frequencies X (Hz for the
// suite's files, GHz x 1e9 for HFSS, as written for CST) and the element values; the caller
// releases them with Free_S_matrix_element. A failing reader leaves both pointers empty.
// No reader writes a message.
#pragma once

#include <string>

#include "core_types.h"
#include "sfile.h"

// Exports of many ports over many frequencies stay far below this; a larger file is not read.
// A line of an export is held whole while it is parsed, so the bound also bounds that memory,
// and a pass over the file takes well under a second.
constexpr long long kMaxSMatrixSourceBytes = 512LL << 20;

void read_S_matrix_element(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, _complex** values,
                           double** X, int* count);
// The same with its bound given: every pass over the file stops at maxBytes read bytes; a pass
// that stops early (or at a read error) fails the element with no points, and
// QorSMatrixSourceReadError tells why. read_S_matrix_element reads to kMaxSMatrixSourceBytes.
void QorReadSMatrixElement(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, _complex** values,
                           double** X, int* count, long long maxBytes);
// The cause of the last element read on this thread that stopped early; "" when none did.
std::string QorSMatrixSourceReadError();
// After a read of the suite's own ".s" file on this thread that found no point because no
// frequency of the file has the mode asked for a port of the element: that port and mode.
bool QorSMatrixMissingMode(int* port, int* mode);
void read_S_matrix_element_QOR(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, _complex** values,
                               double** X, int* count);
void read_S_matrix_element_HFSS(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, _complex** values,
                                double** X, int* count);
void read_S_matrix_element_CST(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, _complex** values,
                               double** X, int* count);

// Releases the arrays a reader handed over and empties the pointers.
void Free_S_matrix_element(_complex** values, double** X);

// Label parsing: finds key1 and key2 (each from the start of line); when both occur, ends the
// line at key2, reads an integer after key1 into a and one after key2 into b. An integer that
// fails to read leaves its target unchanged.
int ChooseString(char* line, const char* key1, const char* key2, int* a, int* b);
// The same; returns the position just after key2, or nullptr when a key is missing.
char* ChooseString1(char* line, const char* key1, const char* key2, int* a, int* b);

// HFSS export: excitation-map lines ("-> P<port>" ... "M<mode>") up to "!END EXCITATION_MAPS",
// then per frequency the frequency in GHz and N x N (real, imaginary) pairs.
int SMatrixElementHFSS_InpMax(CString path);
int SMatrixElementHFSS_ModMax(CString path, int* port);
int SMatrixElementHFSS_InpMod(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path);
void SMatrixElementHFSS_FreqArrayCalculation(CString path, double* X, int* count, int* N);
void SMatrixElementHFSS_FreqArrayAllocation(double** X, _complex** values, int* count);
void SMatrixElementHFSS_FreqArrayRead(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, double** X,
                                      _complex** values, int* count, int* N);
void SMatrixElementHFSS_FreqArray(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, double** X,
                                  _complex** values, int* count, int* N);

// CST export: labels "WavePort<port>" ... "):Mode(<mode>" on the first line, the second line
// skipped, then one line per frequency with N x N (magnitude, phase in degrees) pairs.
int SMatrixElementCST_InpMax(CString path);
int SMatrixElementCST_ModMax(CString path, int* port);
int SMatrixElementCST_InpMod(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path);
void SMatrixElementCST_FreqArrayCalculation(CString path, double* X, int* count, int* N);
void SMatrixElementCST_FreqArrayAllocation(double** X, _complex** values, int* count);
void SMatrixElementCST_FreqArrayRead(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, double** X,
                                     _complex** values, int* count, int* N);
void SMatrixElementCST_FreqArray(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, double** X,
                                 _complex** values, int* count, int* N);
