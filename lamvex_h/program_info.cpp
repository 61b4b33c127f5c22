/*
 * Holds the H program's fixed identity texts and icon path, which are returned by pointer to
 * static data.
 */
#include "program_info.h"

namespace {
const QorAppInfo kInfo = {
    "Lamvex_H",
    "Lamvex H analyzer",
    "Lamvex H analyzer Files (*.quz)",
    "&About Lamvex_H...",
    "Lamvex H analyzer Version 4.1",
    "Copyright (C) QOR Suite team",
    ":/icons/appicon.png",
};
}  // namespace

const QorAppInfo* QorLamvexHInfo() { return &kInfo; }
