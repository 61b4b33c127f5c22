// The compute settings of a kernel program ("Compute.ini"), the choice of the device that
// the time loop uses (carried by the environment variable "QOR_GPU", the 1-based card
// number) and the status-bar text of that device.
#pragma once

#include "self_test.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qorcompute {

struct Settings {
  bool useGpu = false;
  int device = 0;          // card number, never negative
  bool hasDevice = false;  // the file holds "Compute/Device"; never written
  QString lastName;
  QString lastDriver;
  QDateTime lastDate;  // invalid when there is none
  bool lastOk = false;
};

// APPDATA (or the generic configuration folder) + "/QOR_Suite_Qt/Compute.ini".
QString settingsFilePath();
Settings loadSettings();
void saveSettings(const Settings& settings);
// The outcome of an accepted check for the chosen card; useGpu and device stay the caller's.
void storeCheckResult(Settings& settings, const CheckReport& report, int card);

// Whether an argument is "-key" or "/key" in any case, alone or followed by ":" or "=".
bool findKey(const QStringList& args, const char* key);

}  // namespace qorcompute

// Sets or removes "QOR_GPU": key CPU, then key GPU, then a value inherited from whoever
// started the program, then the saved settings.
void qorApplyComputeSettings(const QStringList& args);
// "Compute: CPU" or "Compute: GPU — <name>" in the interface language.
QString qorComputeStatusText();
