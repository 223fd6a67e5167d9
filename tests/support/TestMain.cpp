/*
 * Runs the tests under a QApplication, offscreen unless QT_QPA_PLATFORM says otherwise, failing
 * tests on broken connections.
 */
#include <gtest/gtest.h>
#include <QApplication>

#include "support/TestSupport.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kvr::test::failOnBrokenConnections();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
