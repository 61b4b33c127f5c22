// Filing one S-matrix column into a ".s" file: create, replace at a stored frequency or
// merge a new frequency in ascending order. Every rewrite goes to a temporary file of the file
// module that is renamed over the target only when complete, so an interrupted write loses
// nothing.
#include "sfile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "user_file.h"

namespace {

const char kIndexTitle[] = "Borix Output Signal Viewer";
// Texts longer than this cannot be read back from a header.
const size_t kMaxText = 259;

// Everything read_S_matrix returns for one file, released on scope exit.
struct SRead {
  S_INDEX* index = nullptr;
  int k = 0;
  _complex** mat = nullptr;
  FREQUENCY frq{};
  INPUT_DATA* input = nullptr;
  int result = -1;

  explicit SRead(const char* path) { result = read_S_matrix(path, &index, &k, &mat, &frq, &input); }
  ~SRead() { Free_S(input, &index, frq.frq_list, &mat, frq.nf, k); }
  SRead(const SRead&) = delete;
  SRead& operator=(const SRead&) = delete;
};

// The content of a one-frequency file holding one column among not-yet-computed markers.
struct NewColumnFile {
  std::string title = kIndexTitle;
  std::string source;
  S_INDEX index{};
  INPUT_DATA input{};
  std::vector<_complex> matrix;

  NewColumnFile(const char* target, int j, const _complex* column, int n) : source(target) {
    if (source.size() > kMaxText) source.resize(kMaxText);
    index.title = &title[0];
    index.source = &source[0];
    input.nInput = (short)n;
    for (int i = 0; i < n; ++i) input.nMode[i] = 1;
    input.nSize = (short)n;
    matrix.assign((size_t)n * n, _complex{S_NOT_COMPUTED, S_NOT_COMPUTED});
    for (int r = 0; r < n; ++r) matrix[(size_t)r * n + (j - 1)] = column[r];
  }
  // The index entry points into this object's own texts.
  NewColumnFile(const NewColumnFile&) = delete;
  NewColumnFile& operator=(const NewColumnFile&) = delete;
};

bool fileHasContent(const char* path) {
  struct stat st;
  return QorStatUserFile(path, &st) && st.st_size > 0;
}

// Writes c frequencies as the new content of path, put in place whole.
int rewriteFile(const char* path, int c, const double* freqs, const INPUT_DATA* inputs, _complex* const* mats,
                const S_INDEX* index, int k) {
  return save_S_matrix_file(path, c, freqs, inputs, mats, index, k);
}

// The frequency is carried through the unit of the list (GHz) and back to Hz.
double storedFrequency(double x) { return (x * 1e-9) * 1e9; }

int writeNewColumnFile(const char* path, const NewColumnFile& content, double x) {
  double stored = storedFrequency(x);
  _complex* mat = const_cast<_complex*>(content.matrix.data());
  return rewriteFile(path, 1, &stored, &content.input, &mat, &content.index, 0);
}

bool sameFrequency(double stored, double x) { return stored == x || std::fabs((stored - x) / x) < 1e-15; }

// Index of the matrix column of (input j, mode 1), or -1 when the matrix has none.
int columnOf(const INPUT_DATA& d, int j) {
  if (j < 1 || j > d.nInput || d.nInput < 1) return -1;
  int c = 0;
  for (int i = 0; i < j - 1; ++i) c += d.nMode[i];
  return c < d.nSize ? c : -1;
}

}  // namespace

int cmpgle(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  if (x > y) return 1;
  if (x < y) return -1;
  return 0;
}

int Compare_S_ind(const S_INDEX* a, int ka, const S_INDEX* b, int kb) {
  if (ka != kb) return -1;
  if (ka > 0) return 0;
  if (!a || !b) return -1;
  return a[0].param1 == b[0].param1 && a[0].param2 == b[0].param2 && a[0].param3 == b[0].param3 ? 0 : -1;
}

int Unite_two_S(int countA, double* frqA, INPUT_DATA* inputA, _complex** matA, int countB, double* frqB,
                INPUT_DATA* inputB, _complex** matB, FREQUENCY* united, INPUT_DATA** unitedInput,
                _complex*** unitedMat) {
  struct MergeRecord {
    double frequency;  // first: cmpgle compares it
    INPUT_DATA input;
    _complex* matrix;
  };
  united->nf = 0;
  united->frq_list = nullptr;
  *unitedInput = nullptr;
  *unitedMat = nullptr;
  // B's entry replaces A's at an equal frequency. A flag rather than a zeroed frequency
  // marks the replaced entries, so a column filed at 0 Hz is not dropped.
  std::vector<char> replaced((size_t)countA, 0);
  for (int a = 0; a < countA; ++a) {
    for (int b = 0; b < countB; ++b) {
      if (frqA[a] == frqB[b]) replaced[(size_t)a] = 1;
    }
  }
  int cA = 0;
  for (int a = 0; a < countA; ++a) cA += !replaced[(size_t)a];
  int c = cA + countB;
  if (c > S_MAX_MERGED_FREQUENCIES) return -1;
  std::vector<MergeRecord> records;
  records.reserve((size_t)c);
  for (int a = 0; a < countA; ++a) {
    if (!replaced[(size_t)a]) records.push_back({frqA[a], inputA[a], matA[a]});
  }
  for (int b = 0; b < countB; ++b) records.push_back({frqB[b], inputB[b], matB[b]});
  if (!records.empty()) std::qsort(records.data(), records.size(), sizeof(MergeRecord), cmpgle);
  long n = c ? c : 1;
  united->frq_list = (double*)alloc_mem_err((long)sizeof(double) * n);
  *unitedInput = (INPUT_DATA*)alloc_mem_err((long)sizeof(INPUT_DATA) * n);
  *unitedMat = (_complex**)alloc_mem_err((long)sizeof(_complex*) * n);
  if (!united->frq_list || !*unitedInput || !*unitedMat) {
    free_mem_null((void**)&united->frq_list);
    free_mem_null((void**)unitedInput);
    free_mem_null((void**)unitedMat);
    return -1;
  }
  for (int f = 0; f < c; ++f) {
    united->frq_list[f] = records[(size_t)f].frequency;
    (*unitedInput)[f] = records[(size_t)f].input;
    (*unitedMat)[f] = records[(size_t)f].matrix;
  }
  united->nf = c;
  united->current_frq_num = 0;
  for (int i = 0; i < 4; ++i) {
    united->unit[i] = get_frq_unit(i);
    united->item[i] = get_frq_item(i);
  }
  united->item_code = get_frq_item_code();
  return 0;
}

int S_add(const char* target, const char* added) {
  std::lock_guard<std::recursive_mutex> lock(QorSMatrixMutex());
  SRead a(target);
  if (!added || a.result) return a.result;
  SRead b(added);
  if (b.result) return b.result;
  if (Compare_S_ind(a.index, a.k, b.index, b.k)) return -1;
  FREQUENCY u{};
  INPUT_DATA* uInput = nullptr;
  _complex** uMat = nullptr;
  if (Unite_two_S(a.frq.nf, a.frq.frq_list, a.input, a.mat, b.frq.nf, b.frq.frq_list, b.input, b.mat, &u, &uInput,
                  &uMat))
    return -1;
  int r = rewriteFile(target, u.nf, u.frq_list, uInput, uMat, a.index, a.k);
  // The united matrices belong to A and B; only the lists are U's own.
  free_mem(u.frq_list);
  free_mem(uInput);
  free_mem(uMat);
  return r;
}

int save_S_matrix_element(int j, const char* path, const _complex* column, double frequency, int n) {
  std::lock_guard<std::recursive_mutex> lock(QorSMatrixMutex());
  if (n < 1 || n > 20 || !path || !column) return -1;
  if (j < 1 || j > n) {
    put_error_messege(S_ERR_COLUMN, j, n, path);
    return -1;
  }
  // A link, a pipe or a folder under the name: refused with its cause before anything is read.
  std::string why;
  if (!QorUserFileWritable(path, &why)) {
    put_error_messege(S_ERR_REFUSED, path, why.c_str());
    return -1;
  }
  const double x = frequency;
  SRead file(path);
  if (file.result) {
    // Never overwrite something that is not an S-matrix file.
    if (fileHasContent(path)) return -2;
    return writeNewColumnFile(path, NewColumnFile(path, j, column, n), x);
  }

  int replaced = 0;
  bool refused = false;
  for (int f = 0; f < file.frq.nf; ++f) {
    if (!sameFrequency(file.frq.frq_list[f], x)) continue;
    const INPUT_DATA& d = file.input[f];
    int col = columnOf(d, j);
    bool accepted = col >= 0 && d.nInput == n && d.nSize >= n;
    for (int i = 0; accepted && i < d.nInput; ++i) accepted = d.nMode[i] == 1;
    // A stored frequency without room for this column is refused rather than replaced,
    // so the columns of the other inputs stored there are kept.
    if (!accepted) {
      refused = true;
      continue;
    }
    for (int r = 0; r < n; ++r) file.mat[f][(size_t)r * d.nSize + col] = column[r];
    ++replaced;
  }
  if (refused) return -1;
  if (replaced) return rewriteFile(path, file.frq.nf, file.frq.frq_list, file.input, file.mat, file.index, file.k);

  // A new frequency is united with the stored ones in memory: no file but the rewrite's own
  // temporary one is made beside the target, and no name is taken from the user.
  NewColumnFile added(path, j, column, n);
  if (Compare_S_ind(file.index, file.k, &added.index, 0)) return -1;
  double stored = storedFrequency(x);
  INPUT_DATA input = added.input;
  _complex* mat = added.matrix.data();
  FREQUENCY u{};
  INPUT_DATA* uInput = nullptr;
  _complex** uMat = nullptr;
  if (Unite_two_S(file.frq.nf, file.frq.frq_list, file.input, file.mat, 1, &stored, &input, &mat, &u, &uInput, &uMat))
    return -1;
  int r = rewriteFile(path, u.nf, u.frq_list, uInput, uMat, file.index, file.k);
  free_mem(u.frq_list);
  free_mem(uInput);
  free_mem(uMat);
  return r;
}
