// Control ids shared by the graph viewers' dialog classes.
#pragma once

#include "dialog.h"

namespace qorgraphids {
// Row ids of the document editor (row k at index k - 1).
inline constexpr int kFileIds[20] = {1032, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057,
                          1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067};
inline constexpr int kNameIds[20] = {1153, 1154, 1155, 1156, 1157, 1158, 1159, 1160, 1161, 1162,
                          1164, 1165, 1166, 1167, 1168, 1169, 1170, 1171, 1172, 1173};
inline constexpr int kVisibleIds[20] = {1033, 1174, 1175, 1176, 1177, 1178, 1179, 1180, 1181, 1182,
                             1183, 1184, 1185, 1186, 1187, 1188, 1189, 1190, 1191, 1192};
inline constexpr int kReduceIds[20] = {1036, 1193, 1194, 1195, 1196, 1197, 1198, 1199, 1200, 1201,
                            1202, 1203, 1204, 1205, 1206, 1207, 1208, 1209, 1210, 1211};

// Colour levels 1 to 16: the swatch label and the "Change" button of each, from the top.
inline constexpr int kLevelSampleIds[16] = {1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038,
                                            1039, 1040, 1041, 1042, 1044, 1046, 1048, 1050};
inline constexpr int kLevelChangeIds[16] = {1101, 1102, 1103, 1105, 1106, 1107, 1108, 1109,
                                            1110, 1111, 1112, 1113, 1114, 1115, 1116, 1117};
// Curve style form: the five line-type samples, the five width samples and the five width buttons.
inline constexpr int kStyleSampleIds[5] = {1032, 1033, 1034, 1035, 1036};
inline constexpr int kWidthSampleIds[5] = {1037, 1038, 1039, 1040, 1041};
inline constexpr int kWidthIds[5] = {1057, 1058, 1059, 1060, 1061};

// Enables or disables one control of a dialog.
inline void enable(CDialog* d, int id, bool on) { d->GetDlgItem(id)->EnableWindow(on ? TRUE : FALSE); }
}  // namespace qorgraphids
