// Field distribution files ".SIN", ".COS" (running integrals of the file variant), ".AMP" and
// ".FAZ" (amplitude and phase when the window closes), all in the field-frame layout with
// 8-byte values. Every file is rewritten whole through a temporary file, so the field viewer
// never sees a half-written one, and its archive attribute is cleared when it is complete.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "field_frames.h"
#include "field_integrator.h"
#include "file_attributes.h"
#include "replace_file.h"
#include "task_values.h"
#include "user_file.h"

namespace {

const char kBadName[] = "Bad File name for Field Distribution (lenght of file name < 1)";

// The real cause when it cannot pass by waiting (a missing folder, a denied permission);
// otherwise the retries ran out on a file that stayed in use.
CString OpenFailText(const char* name, int code, const std::string& reason) {
  // A link or a device under the name: the refusal says what it is.
  if ((code == ELOOP || code == EINVAL || code == ENAMETOOLONG) && !reason.empty())
    return QorFormat("Can't open file %s of FIELD_DISTRIBUTION: %s", name, reason.c_str());
  if (code == ENOENT || code == ENOTDIR) return QorFormat("Can't open file %s of FIELD_DISTRIBUTION: no such folder", name);
  if (code != 0 && !QorOpenFailureMayPass(code))
    return QorFormat("Can't open file %s of FIELD_DISTRIBUTION: %s", name, std::strerror(code));
  return QorFormat("Can't open file %s of FIELD_DISTRIBUTION: the file is used by another program or the folder is "
                   "read-only",
                   name);
}

CString ReadFailText(const char* name) {
  return QorFormat("Can't read file %s of FIELD_DISTRIBUTION: the file is shorter than its grid or damaged", name);
}

CString WriteFailText(const char* name) {
  return QorFormat("Can't write file %s of FIELD_DISTRIBUTION: the disk is full or the file cannot be written", name);
}

// An open integral file: its header checked, then read row by row.
class CIntegralReader {
 public:
  CIntegralReader(const CString& name, const std::string& header, int nX, int nY) : m_name(name), m_nX(nX) {
    // The kernel's own file: the header and nY rows of nX values, nothing more is ever read.
    const long long bound = (long long)header.size() + (long long)nY * (2 + 8 * (long long)nX);
    m_file = QorOpenRetry(name, bound, 2002, &m_nError, &m_sReason);
    if (!m_file) return;
    std::string head(header.size(), '\0');
    m_ok = std::fread(&head[0], 1, head.size(), m_file) == head.size() && head == header;
  }
  ~CIntegralReader() {
    if (m_file) std::fclose(m_file);
  }
  bool Opened() const { return m_file != nullptr; }
  int Error() const { return m_nError; }
  const std::string& Reason() const { return m_sReason; }
  bool Ok() const { return m_ok; }
  // The nX values of the next row; false (and not Ok any more) after a short read.
  bool Row(std::vector<double>& values) {
    m_row.resize(2 + 8 * (size_t)m_nX);
    if (!m_ok || std::fread(&m_row[0], 1, m_row.size(), m_file) != m_row.size() || m_row[0] != '\r' ||
        m_row[1] != '\n') {
      m_ok = false;
      return false;
    }
    values.resize((size_t)m_nX);
    std::memcpy(values.data(), m_row.data() + 2, 8 * (size_t)m_nX);
    return true;
  }

 private:
  CString m_name;
  int m_nX;
  FILE* m_file = nullptr;
  int m_nError = 0;
  std::string m_sReason;
  bool m_ok = false;
  std::string m_row;
};

void AppendRow(std::string& row, const std::vector<double>& values) {
  row.assign("\r\n");
  for (double v : values) QorAppendFieldValue(row, v, "");
}

}  // namespace

std::string CFieldIntegrated::DistributionHeader(bool closing) const {
  return QorFieldFrameHeaderText(QorGridHeader(closing ? nTLast : 0, closing ? dTimeLast : 0, dDelta, dXmin, dYmin, nX,
                                               nY, &indanParam));
}

void CFieldIntegrated::InitFile(CString name) { InitFiles({name}); }

void CFieldIntegrated::InitFiles(const std::vector<CString>& names) {
  if (error.IsError() || bInMemory || !bFieldDistr) return;
  for (const CString& name : names)
    if (name.IsEmpty()) {
      error.PutErrorMessage(kBadName);
      return;
    }
  std::vector<CQorReplaceFile> files(names.size());
  std::string row;
  AppendRow(row, std::vector<double>((size_t)nX, 0.0));
  for (size_t f = 0; f < names.size(); ++f) {
    CQorReplaceFile& file = files[f];
    if (!file.Open(names[f])) {
      error.PutErrorMessage(OpenFailText(names[f], file.Error(), file.Reason()));
      return;
    }
    file.Write(DistributionHeader(false));
    for (int j = 0; j < nY && !file.Failed(); ++j) file.Write(row);
    // All of the set are written before any is put in place.
    if (!file.Finish()) {
      error.PutErrorMessage(WriteFailText(names[f]));
      return;
    }
  }
  for (size_t f = 0; f < names.size(); ++f) {
    if (!files[f].Commit()) {
      error.PutErrorMessage(WriteFailText(names[f]));
      return;
    }
    SetFileAttributesA(names[f], FILE_ATTRIBUTE_NORMAL);
  }
}

int CFieldIntegrated::CheckTargets() {
  if (error.IsError() || !bFieldDistr) return error.IsError();
  std::vector<CString> names{csAmpFile, csFazFile};
  if (!bInMemory) names.insert(names.begin(), {csSinFile, csCosFile});
  for (const CString& name : names) {
    std::string why;
    if (name.IsEmpty()) {
      error.PutErrorMessage(kBadName);
      return 1;
    }
    if (!QorUserFileWritable(name, &why)) {
      error.PutErrorMessage(OpenFailText(name, EINVAL, why));
      return 1;
    }
  }
  return CheckPatternTargets();
}

void CFieldIntegrated::Integrate(CString name, double* values, double weight) {
  if (error.IsError() || bInMemory || !bFieldDistr) return;
  if (name.IsEmpty()) {
    error.PutErrorMessage(kBadName);
    return;
  }
  CIntegralReader old(name, DistributionHeader(false), nX, nY);
  CQorReplaceFile file;
  if (!old.Opened() || !file.Open(name)) {
    error.PutErrorMessage(old.Opened() ? OpenFailText(name, file.Error(), file.Reason())
                                       : OpenFailText(name, old.Error(), old.Reason()));
    return;
  }
  file.Write(DistributionHeader(false));
  std::vector<double> stored;
  std::string row;
  long long k = 0;
  for (int j = 0; j < nY; ++j) {
    if (!old.Row(stored)) {
      error.PutErrorMessage(ReadFailText(name));
      return;
    }
    for (int i = 0; i < nX; ++i, k += nNodeStep) stored[i] = values[k] * weight * dDeltaT + stored[i];
    AppendRow(row, stored);
    if (!file.Write(row)) break;
  }
  if (!file.Commit()) {
    error.PutErrorMessage(WriteFailText(name));
    return;
  }
  SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL);
}

namespace {

// Writes ".FAZ" and ".AMP" from rows of sine and cosine integrals. Returns the failing name or
// an empty text.
CString WriteAmpFazFiles(const CString& faz, const CString& amp, const std::string& header, int nY, double window,
                         double angleFactor, const std::function<bool(int, std::vector<double>&, std::vector<double>&)>& row,
                         bool& openFailed, int& openError, std::string& openReason) {
  openFailed = false;
  CQorReplaceFile fazFile, ampFile;
  if (!fazFile.Open(faz)) {
    openFailed = true;
    openError = fazFile.Error();
    openReason = fazFile.Reason();
    return faz;
  }
  if (!ampFile.Open(amp)) {
    openFailed = true;
    openError = ampFile.Error();
    openReason = ampFile.Reason();
    return amp;
  }
  fazFile.Write(header);
  ampFile.Write(header);
  std::vector<double> is, ic, a, p;
  std::string text;
  for (int j = 0; j < nY; ++j) {
    if (!row(j, is, ic)) return CString();
    a.resize(is.size());
    p.resize(is.size());
    for (size_t i = 0; i < is.size(); ++i) {
      a[i] = std::sqrt(is[i] * is[i] + ic[i] * ic[i]) * 2 / window;
      p[i] = std::atan2(is[i], ic[i]) / angleFactor;
    }
    AppendRow(text, p);
    fazFile.Write(text);
    AppendRow(text, a);
    ampFile.Write(text);
  }
  // Both are written before either is put in place: a failure leaves the pair of the last run.
  if (!fazFile.Finish()) return faz;
  if (!ampFile.Finish()) return amp;
  if (!fazFile.Commit()) return faz;
  if (!ampFile.Commit()) return amp;
  SetFileAttributesA(faz, FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesA(amp, FILE_ATTRIBUTE_NORMAL);
  return CString();
}

}  // namespace

void CFieldIntegrated::MakeFileAmplitudeAndFaza() {
  if (error.IsError() || bInMemory || !bFieldDistr) return;
  if (csSinFile.IsEmpty() || csCosFile.IsEmpty() || csFazFile.IsEmpty() || csAmpFile.IsEmpty()) {
    error.PutErrorMessage(kBadName);
    return;
  }
  const std::string integralHeader = DistributionHeader(false);
  CIntegralReader sinFile(csSinFile, integralHeader, nX, nY);
  if (!sinFile.Opened()) {
    error.PutErrorMessage(OpenFailText(csSinFile, sinFile.Error(), sinFile.Reason()));
    return;
  }
  CIntegralReader cosFile(csCosFile, integralHeader, nX, nY);
  if (!cosFile.Opened()) {
    error.PutErrorMessage(OpenFailText(csCosFile, cosFile.Error(), cosFile.Reason()));
    return;
  }
  CString readFailed;
  auto row = [&](int, std::vector<double>& is, std::vector<double>& ic) {
    if (!sinFile.Row(is)) readFailed = csSinFile;
    else if (!cosFile.Row(ic)) readFailed = csCosFile;
    return readFailed.IsEmpty();
  };
  bool openFailed = false;
  int openError = 0;
  std::string openReason;
  CString failed = WriteAmpFazFiles(csFazFile, csAmpFile, DistributionHeader(true), nY, dTmax - dTmin,
                                    indanParam.rGetAngleUnit(), row, openFailed, openError, openReason);
  if (!readFailed.IsEmpty())
    error.PutErrorMessage(ReadFailText(readFailed));
  else if (!failed.IsEmpty())
    error.PutErrorMessage(openFailed ? OpenFailText(failed, openError, openReason) : WriteFailText(failed));
  SetFileAttributesA(csSinFile, FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesA(csCosFile, FILE_ATTRIBUTE_NORMAL);
}

void CFieldIntegrated::MakeFileAmplitudeAndFazaFromMemory() {
  if (error.IsError() || !bFieldDistr || !bInMemory || bBorderMode) return;
  if (prSin.empty() || prCos.empty()) {
    error.PutErrorMessage("Isn't initial prSin or prCos Array for Field Integrate");
    return;
  }
  if (csFazFile.IsEmpty() || csAmpFile.IsEmpty()) {
    error.PutErrorMessage(kBadName);
    return;
  }
  auto row = [&](int j, std::vector<double>& is, std::vector<double>& ic) {
    is.assign(prSin.begin() + (long long)j * nX, prSin.begin() + (long long)(j + 1) * nX);
    ic.assign(prCos.begin() + (long long)j * nX, prCos.begin() + (long long)(j + 1) * nX);
    return true;
  };
  bool openFailed = false;
  int openError = 0;
  std::string openReason;
  CString failed = WriteAmpFazFiles(csFazFile, csAmpFile, DistributionHeader(true), nY, dTmax - dTmin,
                                    indanParam.rGetAngleUnit(), row, openFailed, openError, openReason);
  if (!failed.IsEmpty())
    error.PutErrorMessage(openFailed ? OpenFailText(failed, openError, openReason) : WriteFailText(failed));
}

void CFieldIntegrated::ReadParamFrom1File(FILE* file, int& nT, int& accuracy, int& nXf, int& nYf, double& time,
                                          double& delta, double& xmin, double& ymin, double& longFactor,
                                          double& timeFactor, CString& longUnit, CString& timeUnit) {
  if (!file || error.IsError()) return;
  static const char* const keys[11] = {"#QOR_GraphicsOutputFieldFile FormVer2.0 2000 ",
                                       "#QORGROFLD_nT ",
                                       "#QORGROFLD_Time ",
                                       "#QORGROFLD_Delta ",
                                       "#QORGROFLD_Xmin ",
                                       "#QORGROFLD_Ymin ",
                                       "#QORGROFLD_Accuracy ",
                                       "#QORGROFLD_LongUnit ",
                                       "#QORGROFLD_TimeUnit ",
                                       "#QORGROFLD_nX ",
                                       "#QORGROFLD_nY "};
  std::vector<char> line(10000);
  for (int k = 0; k < 11; ++k) {
    const size_t keyLength = std::strlen(keys[k]);
    if (!std::fgets(line.data(), (int)line.size(), file) || std::strncmp(line.data(), keys[k], keyLength) != 0) {
      error.PutErrorMessage("bad data file");
      return;
    }
    const char* value = line.data() + keyLength;
    char name[10000];
    int ok = 1;
    switch (k) {
      case 1: ok = std::sscanf(value, "%d", &nT); break;
      case 2: ok = std::sscanf(value, "%lg", &time); break;
      case 3: ok = std::sscanf(value, "%lg", &delta); break;
      case 4: ok = std::sscanf(value, "%lg", &xmin); break;
      case 5: ok = std::sscanf(value, "%lg", &ymin); break;
      case 6: ok = std::sscanf(value, "%d", &accuracy); break;
      case 7:
        ok = std::sscanf(value, "%9999s %lg", name, &longFactor) == 2;
        if (ok) longUnit = name;
        break;
      case 8:
        ok = std::sscanf(value, "%9999s %lg", name, &timeFactor) == 2;
        if (ok) timeUnit = name;
        break;
      case 9: ok = std::sscanf(value, "%d", &nXf); break;
      case 10: ok = std::sscanf(value, "%d", &nYf); break;
      default: break;
    }
    if (ok != 1) {
      error.PutErrorMessage("bad data file");
      return;
    }
  }
}
