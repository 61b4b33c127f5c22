// Field distribution files ".SIN", ".COS" (running integrals of the file variant), ".AMP" and
// ".FAZ" (amplitude and phase when the window closes), all in the field-frame layout with
// 8-byte values. Every file is rewritten whole through a temporary file, so the field viewer
// never sees a half-written one, and its archive attribute is cleared when it is complete. The
// running integrals stay unnamed through the window and the set, with the pattern sources
// ".DAT", is put in place when it closes.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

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
  std::string row;
  AppendRow(row, std::vector<double>((size_t)nX, 0.0));
  m_integrals.clear();
  for (const CString& name : names) {
    // Beside its target but without a name: a run that stops before the window closes leaves the
    // set of the last run whole, not partial sums beside an older amplitude and phase.
    auto file = std::make_shared<CQorReplaceFile>();
    if (!file->Open(name)) {
      error.PutErrorMessage(OpenFailText(name, file->Error(), file->Reason()));
      m_integrals.clear();
      return;
    }
    file->Write(DistributionHeader(false));
    for (int j = 0; j < nY && !file->Failed(); ++j) file->Write(row);
    if (!file->Flush()) {
      error.PutErrorMessage(WriteFailText(name));
      m_integrals.clear();
      return;
    }
    m_integrals.emplace_back(name, file);
  }
}

CQorReplaceFile* CFieldIntegrated::IntegralFile(const CString& name) const {
  for (const auto& f : m_integrals)
    if (f.first == name) return f.second.get();
  return nullptr;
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
  CQorReplaceFile* file = IntegralFile(name);
  if (!file) {
    error.PutErrorMessage(ReadFailText(name));
    return;
  }
  // The level is added in place in the unnamed file, a block of rows (about a megabyte) a read
  // and a write.
  const long long rowBytes = 2 + 8 * (long long)nX;
  const int blockRows = (int)std::max(1LL, std::min((long long)nY, (1LL << 20) / rowBytes));
  long long at = (long long)DistributionHeader(false).size();
  std::string block((size_t)(rowBytes * blockRows), '\0');
  double stored;
  long long k = 0;
  for (int j0 = 0; j0 < nY; j0 += blockRows) {
    const int rows = std::min(blockRows, nY - j0);
    const size_t bytes = (size_t)(rowBytes * rows);
    if (::pread(file->Fd(), &block[0], bytes, at) != (ssize_t)bytes) {
      error.PutErrorMessage(ReadFailText(name));
      return;
    }
    for (int r = 0; r < rows; ++r) {
      char* row = &block[(size_t)(r * rowBytes)];
      if (row[0] != '\r' || row[1] != '\n') {
        error.PutErrorMessage(ReadFailText(name));
        return;
      }
      for (int i = 0; i < nX; ++i, k += nNodeStep) {
        std::memcpy(&stored, row + 2 + 8 * i, 8);
        stored = values[k] * weight * dDeltaT + stored;
        std::memcpy(row + 2 + 8 * i, &stored, 8);
      }
    }
    if (::pwrite(file->Fd(), block.data(), bytes, at) != (ssize_t)bytes) {
      error.PutErrorMessage(WriteFailText(name));
      m_integrals.clear();
      return;
    }
    at += (long long)bytes;
  }
}

namespace {

using SetFiles = std::vector<std::pair<CString, std::shared_ptr<CQorReplaceFile>>>;

// Writes ".FAZ" and ".AMP" from rows of sine and cosine integrals and finishes them after the
// files already in set, to which they are added. The values go to keepAmp and keepFaz too when
// given. Returns the failing name or an empty text.
CString WriteAmpFazFiles(const CString& faz, const CString& amp, const std::string& header, int nY, double window,
                         double angleFactor, const std::function<bool(int, std::vector<double>&, std::vector<double>&)>& row,
                         bool& openFailed, int& openError, std::string& openReason, SetFiles& set,
                         std::vector<double>* keepAmp, std::vector<double>* keepFaz) {
  openFailed = false;
  auto fazFile = std::make_shared<CQorReplaceFile>(), ampFile = std::make_shared<CQorReplaceFile>();
  if (!fazFile->Open(faz)) {
    openFailed = true;
    openError = fazFile->Error();
    openReason = fazFile->Reason();
    return faz;
  }
  if (!ampFile->Open(amp)) {
    openFailed = true;
    openError = ampFile->Error();
    openReason = ampFile->Reason();
    return amp;
  }
  fazFile->Write(header);
  ampFile->Write(header);
  if (keepAmp) keepAmp->clear();
  if (keepFaz) keepFaz->clear();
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
    fazFile->Write(text);
    AppendRow(text, a);
    ampFile->Write(text);
    if (keepAmp) keepAmp->insert(keepAmp->end(), a.begin(), a.end());
    if (keepFaz) keepFaz->insert(keepFaz->end(), p.begin(), p.end());
  }
  set.emplace_back(faz, fazFile);
  set.emplace_back(amp, ampFile);
  for (const auto& f : set)
    if (!f.second->Finish()) return f.first;
  return CString();
}

}  // namespace

void CFieldIntegrated::HoldOrPutInPlace(SetFiles& files) {
  for (auto& f : files) m_set.push_back(std::move(f));
  files.clear();
  if (!m_bHoldSet) PutSetInPlace();
}

void CFieldIntegrated::PutSetInPlace() {
  SetFiles set;
  set.swap(m_set);
  m_sSetHeader.clear();
  const size_t marked = set.size();
  // Every file of the set is written and finished before any of it is put in place: a failure
  // leaves the set of the last run.
  if (!FinishSetDatFiles(set)) return;
  for (size_t k = 0; k < set.size(); ++k)
    if (!set[k].second->Commit()) {
      if (!error.IsError())
        error.PutErrorMessage(k < marked ? WriteFailText(set[k].first) : DatFailText(set[k].first, *set[k].second));
      return;
    }
  for (size_t k = 0; k < marked; ++k) SetFileAttributesA(set[k].first, FILE_ATTRIBUTE_NORMAL);
}

void CFieldIntegrated::MakeFileAmplitudeAndFaza() {
  if (error.IsError() || bInMemory || !bFieldDistr) return;
  if (csSinFile.IsEmpty() || csCosFile.IsEmpty() || csFazFile.IsEmpty() || csAmpFile.IsEmpty()) {
    error.PutErrorMessage(kBadName);
    return;
  }
  CQorReplaceFile* sinFile = IntegralFile(csSinFile);
  CQorReplaceFile* cosFile = IntegralFile(csCosFile);
  if (!sinFile || !cosFile) {
    error.PutErrorMessage(ReadFailText(sinFile ? csCosFile : csSinFile));
    return;
  }
  const long long rowBytes = 2 + 8 * (long long)nX;
  const long long first = (long long)DistributionHeader(false).size();
  std::string bytes((size_t)rowBytes, '\0');
  auto read = [&](CQorReplaceFile* file, const CString& name, int j, std::vector<double>& values) {
    if (::pread(file->Fd(), &bytes[0], (size_t)rowBytes, first + j * rowBytes) != rowBytes || bytes[0] != '\r' ||
        bytes[1] != '\n') {
      error.PutErrorMessage(ReadFailText(name));
      return false;
    }
    values.resize((size_t)nX);
    std::memcpy(values.data(), bytes.data() + 2, 8 * (size_t)nX);
    return true;
  };
  auto row = [&](int j, std::vector<double>& is, std::vector<double>& ic) {
    return read(sinFile, csSinFile, j, is) && read(cosFile, csCosFile, j, ic);
  };
  SetFiles set;
  set.swap(m_integrals);
  WriteSetAmpFaz(row, set);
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
  SetFiles set;
  WriteSetAmpFaz(row, set);
}

void CFieldIntegrated::WriteSetAmpFaz(const std::function<bool(int, std::vector<double>&, std::vector<double>&)>& row,
                                      SetFiles& set) {
  bool openFailed = false;
  int openError = 0;
  std::string openReason;
  const std::string header = DistributionHeader(true);
  // A held set keeps the header and the values for the export, which reads them as the files
  // hold them.
  CString failed = WriteAmpFazFiles(csFazFile, csAmpFile, header, nY, dTmax - dTmin, indanParam.rGetAngleUnit(), row,
                                    openFailed, openError, openReason, set, m_bHoldSet ? &prAmp : nullptr,
                                    m_bHoldSet ? &prFaza : nullptr);
  if (!failed.IsEmpty()) {
    error.PutErrorMessage(openFailed ? OpenFailText(failed, openError, openReason) : WriteFailText(failed));
    return;
  }
  // A row that could not be read has set the error.
  if (error.IsError()) return;
  if (m_bHoldSet) m_sSetHeader = header;
  HoldOrPutInPlace(set);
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
