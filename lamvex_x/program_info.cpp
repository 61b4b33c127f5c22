/*
 * Holds the X-mode program's fixed identity texts and icon path, which are returned by pointer to
 * static data.
 */
#include "program_info.h"

namespace {
const QorAppInfo kInfo = {
    "Lamvex_X",
    "Lamvex X-mode analyzer",
    "Lamvex X analyzer Files (*.quz)",
    "&About Lamvex_X...",
    "Lamvex X analyzer Version 1.0",
    "Copyright (C) QOR Suite team",
    ":/icons/appicon.png",
};
}  // namespace

const QorAppInfo* QorLamvexXInfo() { return &kInfo; }
