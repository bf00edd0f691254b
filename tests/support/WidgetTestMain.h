#pragma once

// main() for suites of widgets: the program's look, without the browser engine.

#include "platform/Application.h"

#include <QApplication>
#include <QTest>

// `beforeApplication` runs first, for what has to be said before the application object exists.
#define HARROWFINCH_TEST_MAIN_WITH(TestClass, beforeApplication)                                             \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        beforeApplication;                                                                                   \
        QApplication app(argc, argv);                                                                        \
        Application::applyLook();                                                                            \
        TestClass test;                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

#define HARROWFINCH_WIDGET_TEST_MAIN(TestClass) HARROWFINCH_TEST_MAIN_WITH(TestClass, (void)0)
