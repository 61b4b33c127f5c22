// The compiled-in pictures every kernel program carries: its own program picture and, for each
// toolbar command, a light and a dark PNG.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

inline void ExpectKernelPictures() {
  const QImage app(QStringLiteral(":/icons/appicon.png"));
  ASSERT_FALSE(app.isNull());
  EXPECT_GE(app.width(), 64);
  EXPECT_EQ(app.width(), app.height());
  for (const char* command :
       {"quzdesigner", "ID_FILE_OPEN", "ID_EDIT_EDIT", "ID_VIEW_OUTPUT", "ID_VIEW_FIELD_1", "ID_CONFIG_SMATRIX",
        "ID_VIEW_DIRECTIONALPATTERN", "ID_VIEW_STATISTICS", "ID_RUN_RESTARTALL", "ID_RUN_RUN", "ID_RUN_STOP",
        "ID_RUN_STARTSTEP", "ID_RUN_RESTARTSTEP", "ID_RUN_SKIPSTEP", "ID_RUN_BACKSTEP", "ID_VIEW_TOPOLOGY", "ID_VIEW_FIELD",
        "ID_CONFIG_SINCHRONIZATION", "ID_CONFIG_DIRECTIONALPATTERN", "ID_CONFIG_SOUND", "ID_CONFIG_AUTORUN",
        "ID_FILE_PRINT", "ID_APP_ABOUT"}) {
    const QString base = QStringLiteral(":/icons/") + QString::fromLatin1(command);
    const QImage light(base + QStringLiteral(".png")), dark(base + QStringLiteral("_dark.png"));
    EXPECT_FALSE(light.isNull()) << command;
    EXPECT_FALSE(dark.isNull()) << command;
    // The two variants are drawn for their own backgrounds, so they differ.
    EXPECT_NE(light, dark) << command;
  }
}
