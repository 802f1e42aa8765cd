/*
 * Runs a test program that needs no windows, installing the per-test listener before any test
 * starts.
 */
#include "TestEnv.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testenv::Install();
    return RUN_ALL_TESTS();
}
