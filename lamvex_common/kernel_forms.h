// The dialog forms of the kernel programs: fixed-size forms without layouts whose controls carry
// the resource names of the program's control-name table, registered with the window layer's
// dialog registry by template id.
#pragma once

class QDialog;

enum : unsigned {
  IDD_ABOUTBOX = 100,
  IDD_QOR_STATISTICS = 101,
  IDD_QOR_KVH_TOPBLOCK = 102,
  IDD_QOR_CONFIG_OUTFFORMAT = 103,
  IDD_QOR_SOUND_MELODY1 = 104,
  IDD_QOR_CALCTIME = 170,
};

struct Ui_IDD_ABOUTBOX {
  void setupUi(QDialog* dialog);
};
struct Ui_IDD_QOR_STATISTICS {
  void setupUi(QDialog* dialog);
};
struct Ui_IDD_QOR_KVH_TOPBLOCK {
  void setupUi(QDialog* dialog);
};
struct Ui_IDD_QOR_CONFIG_OUTFFORMAT {
  void setupUi(QDialog* dialog);
};
struct Ui_IDD_QOR_SOUND_MELODY1 {
  void setupUi(QDialog* dialog);
};
struct Ui_IDD_QOR_CALCTIME {
  void setupUi(QDialog* dialog);
};

// Registers the six forms and the 237 control names, once per process; each kernel program
// has its own installer (its about form differs).
void QorInstallKernelDialogs();
#if QOR_KERNEL_H
void QorInstallDialogs_lamvex_h();
#else
void QorInstallDialogs_lamvex_x();
#endif
// The number of control names the installer registers (the table's length).
int QorKernelControlNameCount();
