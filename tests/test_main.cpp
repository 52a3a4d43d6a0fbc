#include <gtest/gtest.h>

#include <QApplication>

#include "platform/password_hash.h"

// Every test executable gets a QApplication (offscreen in CI), so widget and
// Qt-backed platform code can be driven for real.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every fresh test database seeds an administrator: hash at the lowest cost.
    tavrin::setPasswordHashCost(tavrin::PasswordHashCost::minimalForTests);
    return RUN_ALL_TESTS();
}
