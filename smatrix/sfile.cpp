/*
 * Reads and writes S-matrix files, a binary format of little-endian numbers and length-prefixed
 * text records separated by CR LF. A file holds a header with index entries, two offset tables of
 * (frequency, block offset) entries, and one block per frequency holding the complex matrix. All
 * I/O goes through the file-scope stream sf, which Open_S_file points at either a read stream or
 * the replacing writer's stream; Commit_S_file puts a written file in place and Close_S_file drops
 * it. Writing at frequency number 0 writes the header; each write_frequency appends a block and
 * then fills its table entry by seeking back. read_S_matrix parses the header and first offset
 * table, then follows each entry to its block, checking that blocks lie inside the file and do not
 * overlap.
 */
#include "sfile.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>

#include "user_file.h"

namespace {

// Each word is four bytes including its terminating zero, and the reader compares only the first
// three characters of each.
const char kMagic[4] = {'S', 'M', 'T', 0};
const char kVersion[4] = {'1', '0', '2', 0};
const char kCrLf[2] = {'\r', '\n'};
const char kIdText[] = "BORIX-KVH V 2.00";
const char kProductText[] = "BORIX Kv-H Planar Analyzer. 2000";
// Byte offset of the identification record: magic, version, CR LF, count, CR LF.
const long kFirstRecord = 14;
// Size of each title and source buffer the reader allocates, so a text record may hold at most 259
// bytes plus the terminating zero.
const int kTextBuffer = 260;

// Backing store for frq.
double frq_buff[S_MAX_FREQUENCIES];
FREQUENCY frq = {0, 0, frq_buff, 3, {1.0, 1e3, 1e6, 1e9}, {"_Hz", "KHz", "MHz", "GHz"}};
FILE* sf = nullptr;
// Number of records in the header, both offset tables included; write_offset_entry counts records
// from the first one to find a table.
int nPS_Number = 0;
// The replacing writer behind sf while a file is written: the file is put in place whole when
// the write succeeds, and a target that is a symbolic link is refused.
QorUserFileWriter g_writer;
bool g_writing = false;

// Each thread keeps its own last message, so a message set in one thread is not returned by
// QorSMatrixLastError in another.
thread_local std::string t_lastError;

// Numbers in the file are little-endian whatever the host's byte order.
int write_i16(int v) {
  // Only the low 16 bits are written, so a value outside the 16-bit range loses its upper bits.
  unsigned char b[2] = {(unsigned char)(v & 0xFF), (unsigned char)((v >> 8) & 0xFF)};
  return write_S(b, 2);
}

int write_i32(int32_t v) {
  uint32_t u = (uint32_t)v;
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[i] = (unsigned char)((u >> (8 * i)) & 0xFF);
  return write_S(b, 4);
}

int write_f64(double v) {
  uint64_t u;
  // memcpy takes the bit pattern of the double without aliasing the types; its bytes then go out
  // lowest first.
  std::memcpy(&u, &v, 8);
  unsigned char b[8];
  for (int i = 0; i < 8; ++i) b[i] = (unsigned char)((u >> (8 * i)) & 0xFF);
  return write_S(b, 8);
}

int read_u16(unsigned* v) {
  unsigned char b[2];
  if (read_S(b, 2)) return -1;
  *v = (unsigned)b[0] | ((unsigned)b[1] << 8);
  return 0;
}

int read_i16(int* v) {
  unsigned u;
  if (read_u16(&u)) return -1;
  *v = (int)(int16_t)(uint16_t)u;
  return 0;
}

int read_i32(int32_t* v) {
  unsigned char b[4];
  if (read_S(b, 4)) return -1;
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= (uint32_t)b[i] << (8 * i);
  *v = (int32_t)u;
  return 0;
}

int read_f64(double* v) {
  unsigned char b[8];
  if (read_S(b, 8)) return -1;
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= (uint64_t)b[i] << (8 * i);
  std::memcpy(v, &u, 8);
  return 0;
}

int write_crlf() { return write_S(kCrLf, 2); }

int read_crlf() {
  char b[2];
  return read_S(b, 2);
}

int write_record(const char* text) {
  size_t len = std::strlen(text);
  // The length goes out as a 16-bit field, so texts above 32767 bytes are refused.
  if (len > 0x7FFF) return -1;
  if (write_i16((int)len) || write_S(text, (long)len) || write_crlf()) return -1;
  return 0;
}

int write_header(const S_INDEX* index, int k) {
  // Header record count: the two identification texts, the parameter record, a title and a source
  // for each of the k+1 index entries, and the two offset tables; for k = 0 that is 2 + 1 + 2 + 2
  // = 7.
  int h = 2 * k + 7;
  Set_PS_Number(h);
  if (write_S(kMagic, 4) || write_S(kVersion, 4) || write_crlf() || write_i16(h) || write_crlf()) return -1;
  if (write_record(kIdText) || write_record(kProductText)) return -1;
  // The parameter record's length covers the 2-byte k field plus 24 bytes of three doubles for
  // each of the k+1 entries, 2 + 24(k+1) = 24k + 26, so skip_string can pass it like a text
  // record.
  if (write_i16(24 * k + 26) || write_i16(k)) return -1;
  for (int e = 0; e <= k; ++e) {
    if (write_f64(index[e].param1) || write_f64(index[e].param2) || write_f64(index[e].param3)) return -1;
  }
  if (write_crlf()) return -1;
  for (int e = 0; e <= k; ++e) {
    if (write_record(index[e].title ? index[e].title : "") || write_record(index[e].source ? index[e].source : ""))
      return -1;
  }
  // The count field starts at 0: it only ever counts blocks that are in the file.
  if (write_offset_table(0) || write_offset_table(0)) return -1;
  return 0;
}

// Records frequency x with the given block offset in entry a of a table.
int write_offset_entry(double x, int a, int table, long offset) {
  if (std::fseek(sf, kFirstRecord, SEEK_SET)) return -1;
  // Counted from the first record, the first table follows h - 2 records and the second follows h
  // - 1; with h = 7, five records are skipped to reach the first table.
  int skip = table == 1 ? nPS_Number - 2 : nPS_Number - 1;
  for (int i = 0; i < skip; ++i) {
    if (skip_string()) return -1;
  }
  // Skips the table's 2-byte length field; the count is then set to a + 1, which holds only while
  // entries are filled in the order 0, 1, 2 and so on.
  if (std::fseek(sf, 2, SEEK_CUR)) return -1;
  if (write_i16(a + 1)) return -1;
  // Each entry is 12 bytes, a double frequency and a 32-bit offset, so entry a starts 12a bytes
  // past the count.
  if (std::fseek(sf, 12L * a, SEEK_CUR)) return -1;
  if (write_f64(x) || write_i32((int32_t)offset)) return -1;
  // Back to the end, where the next block is appended.
  if (std::fseek(sf, 0, SEEK_END)) return -1;
  return 0;
}

int write_block(const _complex* m, const INPUT_DATA* d, double x) {
  // Block layout, which read_S_matrix relies on: frequency, input count, up to 20 mode counts,
  // matrix size, CR LF, nSize squared complex values as pairs of doubles, then CR LF.
  if (write_f64(x) || write_i16(d->nInput)) return -1;
  for (int i = 0; i < d->nInput && i < 20; ++i) {
    if (write_i16(d->nMode[i])) return -1;
  }
  if (write_i16(d->nSize) || write_crlf()) return -1;
  long n2 = (long)d->nSize * d->nSize;
  for (long i = 0; i < n2; ++i) {
    if (write_f64(m[i].x) || write_f64(m[i].y)) return -1;
  }
  return write_crlf();
}

// Reads a text record into a 260-byte buffer; longer or empty texts fail.
int read_text_record(char* buffer) {
  unsigned len;
  if (read_u16(&len)) return -1;
  if (len > (unsigned)kTextBuffer - 1) return -1;
  if (read_S(buffer, (long)len)) return -1;
  // len is at most 259 here, so the terminating zero stays inside the buffer.
  buffer[len] = 0;
  return read_crlf();
}

}  // namespace

// One mutex for the whole library, created on first use; it is recursive, so the thread that holds
// it may lock it again.
std::recursive_mutex& QorSMatrixMutex() {
  static std::recursive_mutex m;
  return m;
}

// Returns a copy of the calling thread's last message; it is empty after QorSMatrixClearLastError
// or when no message was set.
std::string QorSMatrixLastError() { return t_lastError; }

void QorSMatrixClearLastError() { t_lastError.clear(); }

// ---- memory and hooks ----

void* alloc_mem_err(long size) {
  // A zero or negative size still allocates one byte, so a successful call never returns null; on
  // failure the memory message is recorded and null is returned.
  void* p = size > 0 ? std::malloc((size_t)size) : std::malloc(1);
  if (!p) put_error_messege(S_ERR_MEMORY);
  return p;
}

int free_mem(void* p) {
  std::free(p);
  return 0;
}

int free_mem_null(void** p) {
  // Nulling the pointer makes a second call with the same pointer do nothing.
  if (p && *p) {
    std::free(*p);
    *p = nullptr;
  }
  return 0;
}

// The arguments after code depend on it and must come in the order they are read here: a path for
// the open, read, write, magic, version and rename errors; two ints then a path for S_ERR_COLUMN;
// block, path and other block for an overlap.
int put_error_messege(int code, ...) {
  va_list ap;
  va_start(ap, code);
  // The %.1000s and %.500s precisions keep any path inside the 1100-byte buffer.
  char text[1100];
  text[0] = 0;
  switch (code) {
    case S_ERR_MEMORY:
      std::snprintf(text, sizeof text, "Not enough memory for the S-matrix");
      break;
    case S_ERR_WRITE:
      std::snprintf(text, sizeof text, "Can't write S-matrix file %.1000s", va_arg(ap, const char*));
      break;
    case S_ERR_READ:
      std::snprintf(text, sizeof text, "Error when read S-matrix file %.1000s", va_arg(ap, const char*));
      break;
    case S_ERR_OPEN:
      std::snprintf(text, sizeof text, "Can't open S-matrix file %.1000s", va_arg(ap, const char*));
      break;
    case S_ERR_MAGIC:
      std::snprintf(text, sizeof text, "File %.1000s is not an S-matrix file", va_arg(ap, const char*));
      break;
    case S_ERR_VERSION:
      std::snprintf(text, sizeof text, "S-matrix file %.1000s is of an older version", va_arg(ap, const char*));
      break;
    case S_ERR_PARTIAL:
      std::snprintf(text, sizeof text, "Only %d frequencies of the S-matrix file fit in memory", va_arg(ap, int));
      break;
    case S_ERR_COLUMN: {
      int j = va_arg(ap, int);
      int n = va_arg(ap, int);
      std::snprintf(text, sizeof text, "Column %d of the S-matrix is outside 1..%d in file %.1000s", j, n,
                    va_arg(ap, const char*));
      break;
    }
    case S_ERR_RENAME:
      std::snprintf(text, sizeof text, "Can't replace S-matrix file %.1000s", va_arg(ap, const char*));
      break;
    case S_ERR_BLOCK_OVERLAP: {
      const int block = va_arg(ap, int);
      const char* path = va_arg(ap, const char*);
      std::snprintf(text, sizeof text, "Block %d of S-matrix file %.1000s overlaps block %d", block, path,
                    va_arg(ap, int));
      break;
    }
    case S_ERR_BLOCK_SIZE: {
      const int block = va_arg(ap, int);
      std::snprintf(text, sizeof text, "Block %d of S-matrix file %.1000s does not lie within the file", block,
                    va_arg(ap, const char*));
      break;
    }
    case S_ERR_BLOCK_MODES: {
      const int block = va_arg(ap, int);
      const char* path = va_arg(ap, const char*);
      const int modes = va_arg(ap, int);
      std::snprintf(text, sizeof text, "Block %d of S-matrix file %.1000s has %d modes at input %d", block, path,
                    modes, va_arg(ap, int));
      break;
    }
    case S_ERR_REFUSED: {
      const char* path = va_arg(ap, const char*);
      std::snprintf(text, sizeof text, "Can't write S-matrix file %.500s: %.500s", path, va_arg(ap, const char*));
      break;
    }
    case S_ERR_FREQ_COUNT:
      std::snprintf(text, sizeof text, "Number of frequencies %d is outside 1..%d", va_arg(ap, int),
                    S_MAX_FREQUENCIES);
      break;
    default:
      std::snprintf(text, sizeof text, "S-matrix library error %d", code);
      break;
  }
  va_end(ap);
  // Only the last message is kept; each call replaces the one before.
  t_lastError = text;
  return 0;
}

void stat_messege(int, const char*) {}

// ---- the open file ----

int S_check_target(const char* path) {
  std::string why;
  // A refusal puts the reason from QorUserFileWritable into the message.
  if (path && QorUserFileWritable(path, &why)) return 0;
  put_error_messege(S_ERR_REFUSED, path ? path : "", why.c_str());
  return -1;
}

int Open_S_file(const char* path, int mode) {
  // Any stream already open is closed first, so only one S-matrix file is open at a time.
  Close_S_file();
  std::string reason;
  if (mode == 1) {
    // Mode 1 reads; any other mode writes through the replacing writer.
    sf = path ? QorOpenRegularStream(path, kMaxSFileBytes, &reason) : nullptr;
    if (!sf) {
      put_error_messege(S_ERR_OPEN, path ? path : "");
      return -1;
    }
    return 0;
  }
  QorFileRefusal refusal = kQorFileOpened;
  // On any failure the writer is abandoned; a link or read-only target gives the refusal message
  // with the writer's reason, and anything else gives the open message.
  if (!path || !g_writer.Open(path, &reason, &refusal) || !g_writer.Stream()) {
    g_writer.Abandon();
    if (refusal == kQorFileIsLink || refusal == kQorFileReadOnly) put_error_messege(S_ERR_REFUSED, path, reason.c_str());
    else put_error_messege(S_ERR_OPEN, path ? path : "");
    return -1;
  }
  sf = g_writer.Stream();
  g_writing = true;
  // An update starts from the file as it is: its bytes go first into the replacement.
  if (frq.current_frq_num != 0) {
    FILE* old = QorOpenRegularStream(path, kMaxSFileBytes, &reason);
    bool copied = old != nullptr;
    char buffer[1 << 16];
    size_t n;
    while (copied && (n = std::fread(buffer, 1, sizeof buffer, old)) > 0) copied = write_S(buffer, (long)n) == 0;
    if (old) {
      copied = copied && !std::ferror(old);
      std::fclose(old);
    }
    if (!copied) {
      Close_S_file();
      put_error_messege(S_ERR_OPEN, path);
      return -1;
    }
  }
  return 0;
}

void Close_S_file() {
  // A file being written is put in place only by Commit_S_file; closing without it drops it.
  if (g_writing) g_writer.Abandon();
  else if (sf) std::fclose(sf);
  g_writing = false;
  sf = nullptr;
}

int Commit_S_file() {
  // Nothing is committed unless a write is open; after a commit sf is cleared, so further reads
  // and writes fail until the next Open_S_file.
  if (!g_writing) return -1;
  const bool ok = g_writer.Commit();
  g_writing = false;
  sf = nullptr;
  return ok ? 0 : -1;
}

FILE* Get_S_FILE() { return sf; }

int read_S(void* buffer, long length) {
  // A zero or negative length counts as failure, as does a short transfer; read_S and write_S
  // return 0 only when every byte was moved.
  if (!sf || length <= 0) return -1;
  return std::fread(buffer, 1, (size_t)length, sf) == (size_t)length ? 0 : -1;
}

int write_S(const void* buffer, long length) {
  if (!sf || length <= 0) return -1;
  return std::fwrite(buffer, 1, (size_t)length, sf) == (size_t)length ? 0 : -1;
}

int skip_string() {
  unsigned len;
  if (read_u16(&len)) return -1;
  // The record's length excludes its trailing CR LF, hence the extra 2 bytes.
  return std::fseek(sf, (long)len + 2, SEEK_CUR) ? -1 : 0;
}

void Set_PS_Number(int n) { nPS_Number = n; }
int Get_PS_Number() { return nPS_Number; }

// ---- frequency list ----

void set_frequency(double start, double step, int count) {
  // Start and step are given in the current unit and scaled by its factor; with a factor of 1e9,
  // start 1 and step 0.5 give 1e9, 1.5e9, 2e9 and so on.
  double u = frq.unit[frq.item_code];
  frq.nf = count;
  double v = start * u;
  for (int i = 0; i < count && i < S_MAX_FREQUENCIES; ++i) {
    frq_buff[i] = v;
    v += step * u;
  }
}

int set_frq_nf(int count) {
  if (count < 1 || count > S_MAX_FREQUENCIES) {
    put_error_messege(S_ERR_FREQ_COUNT, count);
    return -1;
  }
  frq.nf = count;
  return 0;
}

int get_frq_nf() { return frq.nf; }

void set_frq_element(double value, int i) {
  if (i >= 0 && i < S_MAX_FREQUENCIES) frq_buff[i] = value;
}

double get_current_dbl_frq() {
  int i = frq.current_frq_num;
  // A current number outside the list reads as frequency 0.
  return i >= 0 && i < S_MAX_FREQUENCIES ? frq_buff[i] : 0.0;
}

int get_current_frq_num() { return frq.current_frq_num; }
void set_current_frq_num(int n) { frq.current_frq_num = n; }
// An out-of-range unit code gives factor 1 and an empty unit text.
double get_frq_unit(int i) { return i >= 0 && i < 4 ? frq.unit[i] : 1.0; }
const char* get_frq_item(int i) { return i >= 0 && i < 4 ? frq.item[i] : ""; }
int get_frq_item_code() { return frq.item_code; }

// ---- writing ----

int write_offset_table(int count) {
  int nf = frq.nf;
  // The length field counts the 2-byte count plus 12 bytes per frequency; every entry starts
  // zeroed and is filled later by write_offset_entry.
  if (write_i16(12 * nf + 2) || write_i16(count)) return -1;
  static const char zeros[12] = {0};
  for (int i = 0; i < nf; ++i) {
    if (write_S(zeros, 12)) return -1;
  }
  return write_crlf();
}

int update_offset_table(double frequency, int entry, int table) {
  // The entry records the current end of file, where the next block is appended.
  if (std::fseek(sf, 0, SEEK_END)) return -1;
  long end = std::ftell(sf);
  if (end < 0) return -1;
  return write_offset_entry(frequency, entry, table, end);
}

namespace {
// Puts the written file in place when every write went well; otherwise the old file stays.
int finishWrite(bool ok, const char* path) {
  // A failed write or commit drops the replacement, so the file on disk stays as it was.
  if (!ok || Commit_S_file()) {
    Close_S_file();
    put_error_messege(S_ERR_WRITE, path);
    return -1;
  }
  return 0;
}
}  // namespace

int save_S_matrix(const _complex* matrix, const INPUT_DATA* input, const char* path, const S_INDEX* index, int k) {
  // The lock covers the open, the write and the commit together, since every entry point shares sf
  // and frq.
  std::lock_guard<std::recursive_mutex> lock(QorSMatrixMutex());
  // The current frequency number set beforehand decides the write: 0 starts a new file with a
  // header, and any other number copies the existing file and appends a block.
  if (Open_S_file(path, 0)) return -1;
  return finishWrite(write_frequency(matrix, input, index, k) == 0, path);
}

int save_S_matrix_file(const char* path, int count, const double* frequencies, const INPUT_DATA* inputs,
                       _complex* const* matrices, const S_INDEX* index, int k) {
  std::lock_guard<std::recursive_mutex> lock(QorSMatrixMutex());
  // Current number 0 makes Open_S_file start an empty file instead of copying the old one.
  if (set_frq_nf(count)) return -1;
  set_current_frq_num(0);
  if (Open_S_file(path, 0)) return -1;
  bool ok = true;
  for (int f = 0; ok && f < count; ++f) {
    set_current_frq_num(f);
    // Each frequency is put in the list before its block is written, so get_current_dbl_frq
    // returns it.
    set_frq_element(frequencies[f], f);
    ok = write_frequency(matrices[f], &inputs[f], index, k) == 0;
  }
  return finishWrite(ok, path);
}

int write_frequency(const _complex* matrix, const INPUT_DATA* input, const S_INDEX* index, int k) {
  if (!sf) return -1;
  stat_messege(5, "S save");
  int number = frq.current_frq_num;
  double x = get_current_dbl_frq();
  bool ok = true;
  if (number == 0) ok = write_header(index, k) == 0;
  else {
    // An existing file: its header record count decides where the offset table is.
    int h;
    // The header record count sits at byte 10, after the magic, the version and CR LF.
    ok = std::fseek(sf, 10, SEEK_SET) == 0 && read_i16(&h) == 0;
    if (ok) Set_PS_Number(h);
  }
  long offset = -1;
  if (ok) ok = std::fseek(sf, 0, SEEK_END) == 0 && (offset = std::ftell(sf)) >= 0;
  // The block goes in before its table entry, so the count never names a missing block.
  if (ok) ok = write_block(matrix, input, x) == 0;
  if (ok) ok = write_offset_entry(x, number, 1, offset) == 0;
  // A failed flush fails the write.
  if (ok) ok = std::fflush(sf) == 0;
  return ok ? 0 : -1;
}

// ---- reading ----

void Free_GRID_Index(S_INDEX** index, int k) {
  if (!index || !*index) return;
  // k is the highest index, so k + 1 entries are freed.
  for (int e = 0; e <= k; ++e) {
    free_mem((*index)[e].title);
    free_mem((*index)[e].source);
  }
  free_mem(*index);
  *index = nullptr;
}

void Free_S_read(_complex*** matrices, int count) {
  if (!matrices || !*matrices) return;
  for (int f = 0; f < count; ++f) free_mem_null((void**)&(*matrices)[f]);
  free_mem(*matrices);
  *matrices = nullptr;
}

void Free_S(INPUT_DATA* inputs, S_INDEX** index, double* frq_list, _complex*** matrices, int count, int k) {
  free_mem(inputs);
  Free_GRID_Index(index, k);
  free_mem(frq_list);
  Free_S_read(matrices, count);
}

int read_S_matrix(const char* path, S_INDEX** index, int* k, _complex*** matrices, FREQUENCY* frequencies,
                  INPUT_DATA** inputs) {
  std::lock_guard<std::recursive_mutex> lock(QorSMatrixMutex());
  *index = nullptr;
  *k = 0;
  *matrices = nullptr;
  *inputs = nullptr;
  frequencies->nf = 0;
  frequencies->frq_list = nullptr;
  frequencies->current_frq_num = 0;

  // entries and count tell fail how much to free; each is set only once the memory it covers
  // exists and its slots are nulled.
  int entries = 0;  // index entries allocated so far
  int count = 0;
  // fail returns code: -2 for a missing path, a file that can't be opened, wrong magic or version,
  // or index memory; -1 for read and layout errors; -3 when the frequency lists can't be
  // allocated. An err of 0 means the message is already set.
  auto fail = [&](int code, int err) {
    Close_S_file();
    if (*index) {
      for (int e = 0; e < entries; ++e) {
        free_mem((*index)[e].title);
        free_mem((*index)[e].source);
      }
      free_mem(*index);
      *index = nullptr;
    }
    Free_S_read(matrices, count);
    free_mem_null((void**)&frequencies->frq_list);
    free_mem_null((void**)inputs);
    *k = 0;
    frequencies->nf = 0;
    if (err) put_error_messege(err, path ? path : "");
    return code;
  };

  if (!path) return fail(-2, S_ERR_OPEN);
  // A pipe named as an S-matrix file must not hold the reader; a device is no S-matrix file.
  sf = QorOpenRegularStream(path, kMaxSFileBytes, nullptr);
  if (!sf) return fail(-2, S_ERR_OPEN);
  // The file's real size bounds the work: every block must lie inside it, and no two table
  // entries may share bytes, so a hostile table cannot make the reader re-read one block
  // thousands of times.
  long fileSize = -1;
  if (std::fseek(sf, 0, SEEK_END) == 0) fileSize = std::ftell(sf);
  if (fileSize < 0 || std::fseek(sf, 0, SEEK_SET)) return fail(-1, S_ERR_READ);
  std::map<long, std::pair<long, int>> extents;  // start -> (end, block number from 1)

  char word[4];
  if (read_S(word, 4)) return fail(-1, S_ERR_READ);
  word[3] = 0;
  if (std::strcmp(word, "SMT") != 0) return fail(-2, S_ERR_MAGIC);
  if (read_S(word, 4)) return fail(-1, S_ERR_READ);
  word[3] = 0;
  // Versions below 102 are refused: "101" fails and "102" passes.
  if (std::atoi(word) < 102) return fail(-2, S_ERR_VERSION);
  int h;
  if (read_crlf() || read_i16(&h) || read_crlf()) return fail(-1, S_ERR_READ);
  Set_PS_Number(h);
  // The two identification texts are skipped unread.
  if (skip_string() || skip_string()) return fail(-1, S_ERR_READ);

  unsigned len, kk;
  if (read_u16(&len) || read_u16(&kk)) return fail(-1, S_ERR_READ);
  // At most three index entries (kk from 0 to 2) are accepted.
  if (kk > 2) return fail(-1, S_ERR_READ);
  *index = (S_INDEX*)alloc_mem_err((long)sizeof(S_INDEX) * (kk + 1));
  if (!*index) return fail(-2, 0);
  // Nulling titles and sources first lets fail free every entry, whatever had been allocated.
  for (unsigned e = 0; e <= kk; ++e) (*index)[e] = S_INDEX{nullptr, nullptr, 0, 0, 0};
  entries = (int)kk + 1;
  for (unsigned e = 0; e <= kk; ++e) {
    S_INDEX& s = (*index)[e];
    if (read_f64(&s.param1) || read_f64(&s.param2) || read_f64(&s.param3)) return fail(-1, S_ERR_READ);
  }
  if (read_crlf()) return fail(-1, S_ERR_READ);
  for (unsigned e = 0; e <= kk; ++e) {
    S_INDEX& s = (*index)[e];
    s.title = (char*)alloc_mem_err(kTextBuffer);
    s.source = (char*)alloc_mem_err(kTextBuffer);
    if (!s.title || !s.source) return fail(-2, 0);
  }
  for (unsigned e = 0; e <= kk; ++e) {
    if (read_text_record((*index)[e].title) || read_text_record((*index)[e].source)) return fail(-1, S_ERR_READ);
  }

  unsigned c;
  // This is the first offset table; its count c is the number of blocks to read.
  if (read_u16(&len) || read_u16(&c)) return fail(-1, S_ERR_READ);
  // The c ? c : 1 keeps each size positive, so an empty table still gets one-element lists.
  frequencies->frq_list = (double*)alloc_mem_err((long)sizeof(double) * (c ? c : 1));
  *inputs = (INPUT_DATA*)alloc_mem_err((long)sizeof(INPUT_DATA) * (c ? c : 1));
  *matrices = (_complex**)alloc_mem_err((long)sizeof(_complex*) * (c ? c : 1));
  if (!frequencies->frq_list || !*inputs || !*matrices) return fail(-3, 0);
  count = (int)c;
  for (unsigned f = 0; f < c; ++f) (*matrices)[f] = nullptr;
  // Zeroing the inputs leaves rows beyond a partial read with zero counts.
  std::memset(*inputs, 0, sizeof(INPUT_DATA) * (c ? c : 1));

  for (unsigned f = 0; f < c; ++f) {
    int32_t offset;
    if (read_f64(&frequencies->frq_list[f]) || read_i32(&offset)) return fail(-1, S_ERR_READ);
    const int block = (int)f + 1;
    // An offset outside [0, fileSize) is refused before any seek.
    if (offset < 0 || offset >= fileSize) {
      put_error_messege(S_ERR_BLOCK_SIZE, block, path);
      return fail(-1, 0);
    }
    // The position in the table is saved and restored after each block.
    long back = std::ftell(sf);
    // The +8 passes the block's own frequency; the table's frequency is the one kept.
    if (back < 0 || std::fseek(sf, (long)offset + 8, SEEK_SET)) return fail(-1, S_ERR_READ);
    INPUT_DATA& d = (*inputs)[f];
    unsigned ni;
    if (read_u16(&ni) || ni > 20) return fail(-1, S_ERR_READ);
    d.nInput = (short)ni;
    for (unsigned i = 0; i < ni; ++i) {
      int m;
      if (read_i16(&m)) return fail(-1, S_ERR_READ);
      // Mode counts place the elements of a port: one below 1 would index before the matrix.
      if (m < 1) {
        put_error_messege(S_ERR_BLOCK_MODES, block, path, m, (int)i + 1);
        return fail(-1, 0);
      }
      d.nMode[i] = (short)m;
    }
    int n;
    if (read_i16(&n) || n < 1 || n > 255 || read_crlf()) return fail(-1, S_ERR_READ);
    d.nSize = (short)n;
    const long start = (long)offset;
    // Block end from write_block's layout: one input (ni = 1) and n = 2 give start + 8 + 2 + 2 + 2
    // + 2 + 64 + 2 = start + 84.
    const long end = start + 8 + 2 + 2 * (long)ni + 2 + 2 + 16L * n * n + 2;
    if (end > fileSize) {
      put_error_messege(S_ERR_BLOCK_SIZE, block, path);
      return fail(-1, 0);
    }
    // upper_bound gives the first block starting after start, and its predecessor is the last one
    // starting at or before it. The range [start, end) overlaps if the next block begins before
    // end or the previous one ends after start. With a block at [100, 184), a new block at 150
    // overlaps through the previous one, while a block at 184 does not.
    auto after = extents.upper_bound(start);
    int other = 0;
    if (after != extents.end() && after->first < end) other = after->second.second;
    if (after != extents.begin() && std::prev(after)->second.first > start) other = std::prev(after)->second.second;
    if (other) {
      put_error_messege(S_ERR_BLOCK_OVERLAP, block, path, other);
      return fail(-1, 0);
    }
    extents.emplace(start, std::make_pair(end, block));
    // n is at most 255, so a matrix holds at most 65025 elements.
    _complex* m = (_complex*)alloc_mem_err((long)sizeof(_complex) * n * n);
    if (!m) {
      // If the first matrix can't be allocated the read fails; a later failure keeps the
      // frequencies read before it.
      if (f == 0) return fail(-1, S_ERR_READ);
      // Keep what fits: the frequencies read so far.
      count = (int)f;
      put_error_messege(S_ERR_PARTIAL, (int)f);
      break;
    }
    (*matrices)[f] = m;
    for (long i = 0; i < (long)n * n; ++i) {
      if (read_f64(&m[i].x) || read_f64(&m[i].y)) return fail(-1, S_ERR_READ);
    }
    // The block's trailing CR LF is read, then the stream goes back to the table for the next
    // entry.
    if (read_crlf() || std::fseek(sf, back, SEEK_SET)) return fail(-1, S_ERR_READ);
  }

  // nf is the number of frequencies actually read, which after a partial read is fewer than the
  // table's count.
  frequencies->nf = count;
  for (int i = 0; i < 4; ++i) {
    // Unit factors and texts come from the library's own list, not from the file.
    frequencies->unit[i] = frq.unit[i];
    frequencies->item[i] = frq.item[i];
  }
  frequencies->item_code = frq.item_code;
  *k = (int)kk;
  Close_S_file();
  return 0;
}
