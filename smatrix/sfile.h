// The ".s" S-matrix file: records, the process-wide frequency list and file handle, the
// writer of one frequency block, the reader of a whole file and the column merge.
// Procedural on purpose: the kernels and the graph viewers share it as plain functions
// that return 0 or a negative code and never show a message.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

// One complex value: real part x, imaginary part y.
struct _complex {
  double x;
  double y;
};

// One index entry of a file header.
struct S_INDEX {
  char* title;
  char* source;
  double param1;
  double param2;
  double param3;
};

// The input record of one frequency: nInput inputs with nMode[i] modes each; nSize is the
// matrix order (the sum of the modes).
struct INPUT_DATA {
  short nInput;
  short nMode[20];
  short nSize;
};

// A frequency list (Hz) with its display units.
struct FREQUENCY {
  int current_frq_num;
  int nf;
  double* frq_list;
  int item_code;
  double unit[4];
  const char* item[4];
};

// Largest value a single-precision number holds: marks matrix elements not computed yet.
constexpr double S_NOT_COMPUTED = 3.4028234663852886e38;
// Most inputs one matrix holds (the slots of INPUT_DATA::nMode).
constexpr int kMaxSInputs = 20;
// The largest ".s" file read: 100 frequencies of the largest matrix the format allows (255
// modes) take about 100 MB; the matrices read are held in memory.
constexpr long long kMaxSFileBytes = 256LL << 20;
// Most frequencies the module's list holds, and most a merged file may hold.
constexpr int S_MAX_FREQUENCIES = 100;
constexpr int S_MAX_MERGED_FREQUENCIES = 99;

// Error codes given to put_error_messege.
enum {
  S_ERR_MEMORY = 1,
  S_ERR_WRITE = 2300,
  S_ERR_READ = 2301,
  S_ERR_OPEN = 2305,
  S_ERR_MAGIC = 2306,
  S_ERR_VERSION = 2307,
  S_ERR_PARTIAL = 2309,
  S_ERR_COLUMN = 2310,
  S_ERR_RENAME = 2311,
  S_ERR_BLOCK_OVERLAP = 2312,  // block number, path, number of the block it overlaps
  S_ERR_BLOCK_SIZE = 2313,     // block number, path
  S_ERR_BLOCK_MODES = 2314,    // block number, path, mode count, input number
  S_ERR_REFUSED = 2315,        // path, the reason it is not written (a symbolic link, read-only)
  S_ERR_FREQ_COUNT = 5104
};

// Reading and releasing.
int read_S_matrix(const char* path, S_INDEX** index, int* k, _complex*** matrices, FREQUENCY* frequencies,
                  INPUT_DATA** inputs);
void Free_GRID_Index(S_INDEX** index, int k);
void Free_S_read(_complex*** matrices, int count);
void Free_S(INPUT_DATA* inputs, S_INDEX** index, double* frq_list, _complex*** matrices, int count, int k);

// Writing one frequency block at the module's current frequency number.
// The file is replaced whole (its old bytes first when the number is not 0), never written
// through a symbolic link.
int save_S_matrix(const _complex* matrix, const INPUT_DATA* input, const char* path, const S_INDEX* index, int k);
// Writes count frequencies at once (numbers 0 to count - 1 of the module's list, which it sets)
// into one replacement of path.
int save_S_matrix_file(const char* path, int count, const double* frequencies, const INPUT_DATA* inputs,
                       _complex* const* matrices, const S_INDEX* index, int k);
// One frequency block and its table entry into the file open for writing.
int write_frequency(const _complex* matrix, const INPUT_DATA* input, const S_INDEX* index, int k);
int write_offset_table(int count);
int update_offset_table(double frequency, int entry, int table);

// The one open file.
// Writing modes replace the file: what is written reaches it only through Commit_S_file, and
// Close_S_file without it leaves the file as it was.
int Open_S_file(const char* path, int mode);
void Close_S_file();
int Commit_S_file();
FILE* Get_S_FILE();
int read_S(void* buffer, long length);
int write_S(const void* buffer, long length);
int skip_string();
void Set_PS_Number(int n);
int Get_PS_Number();

// The module's frequency list.
void set_frequency(double start, double step, int count);
int set_frq_nf(int count);
int get_frq_nf();
void set_frq_element(double value, int i);
double get_current_dbl_frq();
int get_current_frq_num();
void set_current_frq_num(int n);
double get_frq_unit(int i);
const char* get_frq_item(int i);
int get_frq_item_code();

// Memory and hooks.
void* alloc_mem_err(long size);
int free_mem(void* p);
int free_mem_null(void** p);
int put_error_messege(int code, ...);
void stat_messege(int stage, const char* label);

// Columns and merging.
int save_S_matrix_element(int j, const char* path, const _complex* column, double frequency, int n);
// 0 when path may be written as an S-matrix file; -1, with the cause reported as the writers
// report it, for a name a write would refuse (a link, a folder, a read-only file, too long).
int S_check_target(const char* path);
int S_add(const char* target, const char* added);
int Unite_two_S(int countA, double* frqA, INPUT_DATA* inputA, _complex** matA, int countB, double* frqB,
                INPUT_DATA* inputB, _complex** matB, FREQUENCY* united, INPUT_DATA** unitedInput,
                _complex*** unitedMat);
int cmpgle(const void* a, const void* b);
int Compare_S_ind(const S_INDEX* a, int ka, const S_INDEX* b, int kb);

// The module keeps one frequency list and one file handle for the whole process. Every
// entry point above that reads or writes a file holds this lock; a caller that sets the
// frequency list and then calls save_S_matrix itself holds it across both.
std::recursive_mutex& QorSMatrixMutex();

// Text of the last error this thread reported through put_error_messege ("" after none).
std::string QorSMatrixLastError();
// Forgets it, so that a caller can tell whether the next read failed with a reason.
void QorSMatrixClearLastError();
