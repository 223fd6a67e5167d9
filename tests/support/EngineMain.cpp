#include <gtest/gtest.h>
#include <QCoreApplication>

#include "support/TestSupport.h"

// Engine tests run without a GUI application: a widget that slips into the engine fails here.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kvr::test::failOnBrokenConnections();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
