#include "field_frames.h"

#include <atomic>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "file_attributes.h"
#include "indan_param.h"
#include "replace_file.h"

namespace {

std::atomic<int> g_bFieldReaderLost{0};
std::atomic<int> g_waitPauseMs{50};
std::atomic<int> g_waitRounds{500};

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char buffer[1024];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  if (n < (int)sizeof buffer) return std::string(buffer, n < 0 ? 0 : n);
  std::vector<char> big((size_t)n + 1);
  va_start(ap, format);
  std::vsnprintf(big.data(), big.size(), format, ap);
  va_end(ap);
  return std::string(big.data(), (size_t)n);
}

}  // namespace

QorFieldFrameHeader QorGridHeader(int nT, double time, double delta, double xmin, double ymin, int nX, int nY,
                                  const CQorKVH_IndanParam* units) {
  QorFieldFrameHeader h;
  h.nT = nT;
  h.dTime = time;
  h.dDelta = delta;
  h.dXmin = xmin;
  h.dYmin = ymin;
  h.nX = nX;
  h.nY = nY;
  if (units) {
    h.csLongUnit = units->csGetLongUnit();
    h.dLongFactor = units->rGetLongUnit();
    h.csTimeUnit = units->csGetTimeUnit();
    h.dTimeFactor = units->rGetTimeUnit();
  }
  return h;
}

std::string QorFieldFrameHeaderText(const QorFieldFrameHeader& h) {
  std::string t = "#QOR_GraphicsOutputFieldFile FormVer2.0 2000 \r\n";
  t += Printf("#QORGROFLD_nT %d\r\n", h.nT);
  t += Printf("#QORGROFLD_Time %lg\r\n", h.dTime);
  t += Printf("#QORGROFLD_Delta %lg\r\n", h.dDelta);
  t += Printf("#QORGROFLD_Xmin %lg\r\n", h.dXmin);
  t += Printf("#QORGROFLD_Ymin %lg\r\n", h.dYmin);
  t += Printf("#QORGROFLD_Accuracy %d\r\n", 8);
  t += Printf("#QORGROFLD_LongUnit %s %lg\r\n", h.csLongUnit.GetString(), h.dLongFactor);
  t += Printf("#QORGROFLD_TimeUnit %s %lg\r\n", h.csTimeUnit.GetString(), h.dTimeFactor);
  t += Printf("#QORGROFLD_nX %d\r\n", h.nX);
  t += Printf("#QORGROFLD_nY %d", h.nY);
  return t;
}

void QorAppendFieldValue(std::string& out, double value, const char* format) {
  if (!format || !format[0]) {
    // The files are little-endian, as is every machine the suite runs on.
    char bytes[8];
    std::memcpy(bytes, &value, 8);
    out.append(bytes, 8);
    return;
  }
  char text[128];
  int n = std::snprintf(text, sizeof text, format, value);
  if (n > 0) out.append(text, n < (int)sizeof text ? (size_t)n : sizeof text - 1);
}

void QorAppendFieldRows(std::string& out, const double* first, long long stride, int nX, int nY,
                        const char* format) {
  if (nX <= 0 || nY <= 0) return;
  if (format && format[0]) {
    for (int j = 0; j < nY; ++j) {
      out += "\r\n";
      const double* p = first + stride * (long long)j * nX;
      for (int i = 0; i < nX; ++i, p += stride) QorAppendFieldValue(out, *p, format);
    }
    return;
  }
  // Binary values are copied straight into place: this runs at every time step.
  const size_t rowBytes = 2 + 8 * (size_t)nX;
  size_t at = out.size();
  out.resize(at + rowBytes * (size_t)nY);
  char* q = &out[at];
  const double* p = first;
  for (int j = 0; j < nY; ++j) {
    *q++ = '\r';
    *q++ = '\n';
    for (int i = 0; i < nX; ++i, p += stride, q += 8) std::memcpy(q, p, 8);
  }
}

bool QorWriteFieldFrame(const char* path, const QorFieldFrameHeader& header, const double* first, long long stride,
                        const char* format, bool targetChecked) {
  // Kept between the frames of a thread: a frame of every time step allocates nothing.
  static thread_local std::string frame;
  frame = QorFieldFrameHeaderText(header);
  QorAppendFieldRows(frame, first, stride, header.nX, header.nY, format);
  CQorReplaceFile file;
  file.TargetChecked(targetChecked);
  // A frame needs no temporary name: the viewer takes a missing file as "no new frame".
  file.LinkOnCommit(true);
  if (!file.Open(path)) return false;
  file.Write(frame);
  // Cleared before the rename, the frame never shows up as already taken; after the last write,
  // since where the attribute is kept in the file's time a write would set it again.
  if (!file.Finish()) return false;
  const bool cleared = QorClearArchiveOfOpenFile(file.Fd());
  if (!file.Commit()) return false;
  if (!cleared) SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  return true;
}

bool QorIsFieldFileRead(const char* path) {
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_ARCHIVE);
}

void QorFieldFrameWait(const char* path, const std::function<bool()>& keepWaiting) {
  if (g_bFieldReaderLost.load()) {
    // Lost readers are waited for again only once they have taken a frame.
    if (QorIsFieldFileRead(path)) return;
    g_bFieldReaderLost.store(0);
  }
  const int rounds = g_waitRounds.load();
  for (int i = 0; i < rounds; ++i) {
    if (!QorIsFieldFileRead(path) || !keepWaiting()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(g_waitPauseMs.load()));
  }
  if (QorIsFieldFileRead(path) && keepWaiting()) g_bFieldReaderLost.store(1);
}

int QorGetFieldReaderLost() { return g_bFieldReaderLost.load(); }
void QorSetFieldReaderLost(int lost) { g_bFieldReaderLost.store(lost ? 1 : 0); }

void QorSetFieldWaitForTest(int pauseMs, int rounds) {
  g_waitPauseMs.store(pauseMs < 0 ? 0 : pauseMs);
  g_waitRounds.store(rounds < 0 ? 0 : rounds);
}
