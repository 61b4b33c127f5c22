// Files of an emitter array: the emitter file it saves, the result file (a readable report with
// the pattern table), the temporary file holding the pattern on the grid and, for arrays of the
// emitter limit and more, the check file that makes the temporary file a cache.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "emitter_array.h"
#include "user_file.h"

namespace {

const double kPi = 3.141592653589;
const int kNameMax = 800;
const char kCheckFormat[] = "QOR_WQ cache v1; size %.0f; mtime %.0f; N %d; F %.12g;";
// Seconds from 1601-01-01 (file-time epoch) to 1970-01-01.
const long long kEpochShift = 11644473600LL;

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The emitter rows of an emitter or result file; 0 on success, else the 1-based failed row.
int WriteEmitterRows(FILE* f, const cIzl* izl, int n) {
  for (int i = 0; i < n; ++i) {
    const cIzl& e = izl[i];
    CString kind = e.GetcsEmitterDirectPat();
    if (std::fprintf(f,
                     "%d   X = %lg mm; Y = %lg mm; Amplitude = %lg; Faza = %lg degree; FiMin = %lg degree; FiMax = "
                     "%lg degree; %s\n",
                     i + 1, e.GetdXcoordinata() * 1000, e.GetdYcoordinata() * 1000, e.GetdAmplituda(),
                     e.GetdFaza() * 180 / kPi, e.GetdFimin() * 180 / kPi, e.GetdFimax() * 180 / kPi,
                     kind.IsEmpty() ? "1." : (const char*)kind) < 0)
      return i + 1;
  }
  return 0;
}

}  // namespace

long long c2DArray::LastWriteTime(char* name) {
  if (!name) return 0;
  // Only a regular file has a time worth comparing; nothing is read.
  if (!QorCheckUserFile(name, -1, nullptr)) return 0;
  struct stat st;
  if (stat(name, &st) != 0) return 0;
  return ((long long)st.st_mtim.tv_sec + kEpochShift) * 10000000LL + st.st_mtim.tv_nsec / 100;
}

CString c2DArray::CheckFileName() const {
  CString name;
  name.Format("%s.chk", szTempFileName);
  return name;
}

// The check line expected for the emitter file as it is now; false when its status is unknown.
bool c2DArray::CheckLine(char* line, size_t size) {
  struct stat st;
  if (stat(szInputFileName, &st) != 0) return false;
  std::snprintf(line, size, kCheckFormat, (double)st.st_size, (double)st.st_mtime, nIzl, dFrequence);
  return true;
}

int c2DArray::IsDirectPatSaveInFile() {
  // Only big arrays are computed from their cache: a small one always takes the requested grid.
  if (nIzl <= nIzlLimit || !szInputFileName[0] || !bFilesBeside) return 0;
  std::string reason;
  QorFileRefusal refusal = kQorFileOpened;
  if (!QorCheckUserFile(szInputFileName, kMaxEmitterFileBytes, &reason, &refusal)) {
    if (refusal == kQorFileNotOpened)
      SetError("Error when open input data file %s", szInputFileName);
    else
      SetError("Error when open input data file %s: %s", szInputFileName, reason.c_str());
    return 0;
  }
  if (!QorCheckUserFile(szTempFileName, kMaxEmitterFileBytes, nullptr)) return 0;
  const long long inputTime = LastWriteTime(szInputFileName);
  const long long tempTime = LastWriteTime(szTempFileName);
  if (inputTime == 0 || inputTime > tempTime) return 0;
  char expected[1000];
  if (!CheckLine(expected, sizeof expected)) return 0;
  File check(QorOpenRegularStream(CheckFileName(), sizeof expected, nullptr));
  if (!check) return 0;
  char line[1000] = {0};
  if (!std::fgets(line, sizeof line, check.get())) line[0] = 0;
  line[std::strcspn(line, "\r\n")] = 0;
  return std::strcmp(line, expected) == 0 ? 1 : 0;
}

int c2DArray::WriteTemporaryFile() {
  if (bError || IsFrozen()) return 0;
  return WriteTemporaryFileBody();
}

int c2DArray::WriteTemporaryFileBody() {
  if (!bFilesBeside) {
    // As when the file cannot be made: the computation stands, the cache is missing.
    bTempWritten = 1;
    return 1;
  }
  // The check file goes first and comes back last: an interrupted write leaves no valid cache.
  const CString checkName = CheckFileName();
  std::remove(checkName);
  {
    QorUserFileWriter temp;
    if (!temp.Open(szTempFileName) || !temp.Stream()) {
      bTempWritten = 1;
      return 1;
    }
    for (int i = 0; i < nAngle; ++i) {
      if (std::fprintf(temp.Stream(), "%lg\t%lg\t%lg\t%lg\n", pdAngle[i] / kPi * 180, dMax * pdAmplitude[i],
                       pdAmplitude[i], pdFaza[i] * 180 / kPi) < 0) {
        SetError("Error when write emitter N %d to output data file %s", i + 1, szOutputFileName);
        return 0;
      }
    }
    if (!temp.Commit()) {
      SetError("Error when write emitter N %d to output data file %s", nAngle, szOutputFileName);
      return 0;
    }
  }
  if (nIzl >= nIzlLimit) {
    char line[1000];
    if (CheckLine(line, sizeof line)) {
      const std::string text = std::string(line) + "\n";
      if (!QorWriteUserFile(checkName, text.data(), text.size())) std::remove(checkName);
    }
  }
  bTempWritten = 1;
  return 1;
}

int c2DArray::ReadDataFromTempFile() {
  if (bError) return 0;
  File f(QorOpenRegularStream(szTempFileName, kMaxEmitterFileBytes, nullptr));
  if (!f) {
    SetError("Error when open output data file %s", szOutputFileName);
    return 0;
  }
  nAngleDone = 0;
  for (int i = 0; i < nAngle; ++i) {
    double angle, raw, normalised, phase;
    if (std::fscanf(f.get(), "%lg\t%lg\t%lg\t%lg\n", &angle, &raw, &normalised, &phase) != 4) {
      SetError("Error when read emitter N %d from temporary data file %s", i + 1, szTempFileName);
      return 0;
    }
    pdAngle[i] = angle * kPi / 180;
    pdAmplitude[i] = raw;
    pdFaza[i] = phase * kPi / 180;
    nAngleDone = i + 1;
  }
  return 1;
}

int c2DArray::WriteData(char* name) {
  if (bError || IsFrozen()) return 0;
  const size_t length = name ? std::strlen(name) : 0;
  if (length > (size_t)kNameMax) {
    SetError("Output file name is too long (%d characters)", (int)length);
    return 0;
  }
  std::snprintf(szOutputFileName, sizeof szOutputFileName, "%s%d", name ? name : "", nUseSector);
  return WriteData();
}

int c2DArray::WriteData() {
  if (bError || IsFrozen()) return 0;
  if (!szOutputFileName[0]) {
    SetError("Output File name is NULL");
    return 0;
  }
  if (!WriteResultFile()) return 0;
  if (bError || IsFrozen()) return 0;
  return WriteTemporaryFileBody();
}

// The report; a result file that cannot be created is silently missing.
bool c2DArray::WriteResultFile() {
  const char* name = szOutputFileName;
  if (!bFilesBeside) return true;
  // Like any result file that cannot be made, one whose name is a symbolic link is not written.
  QorUserFileWriter writer;
  if (!writer.Open(name) || !writer.Stream()) return true;
  FILE* f = writer.Stream();
  if (std::fprintf(f, "Frequence = %lg Ghz;\n", dFrequence / 1e9) < 0) {
    SetError("Error when write Frequence to output data file %s", name);
    return false;
  }
  if (std::fprintf(f, "N = %d;\n", nIzl) < 0) {
    SetError("Error when write Number of emitter to output data file %s", name);
    return false;
  }
  if (std::fprintf(f, "%s\n", szOneExpression) < 0) {
    SetError("Error when write Expression for one element of array of emitter to output data file %s", name);
    return false;
  }
  if (int row = WriteEmitterRows(f, pIzl, pIzl ? nIzl : 0)) {
    SetError("Error when write emitter N %d to output data file %s", row, name);
    return false;
  }
  int written;
  if (nIzl <= nIzlLimit)
    written = std::fprintf(f,
                           "\nKND = %lg;\nKND = %lg dB;\nKip = %lg;\nKip = %lg dB;\nDiagrNapr\nAngleDegree\tAmplitue\t"
                           "FazaDegree\n",
                           dKnd, 10 * std::log10(dKnd), dKip, 10 * std::log10(dKip));
  else
    written = std::fprintf(f,
                           "\nKND = %lg;\nKND = %lg dB;\nEmitted Power = %lg;\n\nDiagrNapr\nAngleDegree\tAmplitue\t"
                           "FazaDegree\n",
                           dKnd, 10 * std::log10(dKnd), dKip);
  if (written < 0) {
    SetError("Error when write Number of emitter to output data file %s", name);
    return false;
  }
  for (int i = 0; i < nAngle; ++i) {
    if (std::fprintf(f, "%lg\t%lg\t%lg\n", pdAngle[i] / kPi * 180, pdAmplitude[i], pdFaza[i] * 180 / kPi) < 0) {
      SetError("Error when write emitter N %d to output data file %s", i + 1, name);
      return false;
    }
  }
  if (!writer.Commit()) {
    SetError("Error when write emitter N %d to output data file %s", nAngle, name);
    return false;
  }
  return true;
}

int c2DArray::SaveData(char* name) {
  if (bError) return 0;
  if (!name || !name[0]) {
    SetError("Output File name is NULL");
    return 0;
  }
  QorUserFileWriter writer;
  if (!OpenOutput(writer, name)) return 0;
  FILE* f = writer.Stream();
  if (std::fprintf(f, "Frequence = %lg Ghz;\n", dFrequence / 1e9) < 0) {
    SetError("Error when write Frequence to output data file %.800s", name);
    return 0;
  }
  if (std::fprintf(f, "N = %d;\n", nIzl) < 0) {
    SetError("Error when write Number of emitter to output data file %.800s", name);
    return 0;
  }
  // A factor read from a file carries its own line end until it is first evaluated; one that
  // was evaluated or set by hand does not, and the first row must not run on after it.
  const size_t length = std::strlen(szOneExpression);
  const bool ends = length > 0 && szOneExpression[length - 1] == '\n';
  if (std::fprintf(f, "%s%s", szOneExpression, ends ? "" : "\n") < 0) {
    SetError("Error when write Expression for one element of array of emitter to output data file %.800s", name);
    return 0;
  }
  if (int row = WriteEmitterRows(f, pIzl, pIzl ? nIzl : 0)) {
    SetError("Error when write emitter N %d to output data file %.800s", row, name);
    return 0;
  }
  if (!writer.Commit()) {
    SetError("Error when write emitter N %d to output data file %.800s", nIzl, name);
    return 0;
  }
  return 1;
}

bool c2DArray::OpenOutput(QorUserFileWriter& writer, const char* name) {
  std::string reason;
  QorFileRefusal refusal = kQorFileOpened;
  if (writer.Open(name, &reason, &refusal) && writer.Stream()) return true;
  if (refusal == kQorFileIsLink || refusal == kQorFileReadOnly)
    SetError("Error when open output data file %.800s: %s", name, reason.c_str());
  else
    SetError("Error when open output data file %.800s", name);
  return false;
}
