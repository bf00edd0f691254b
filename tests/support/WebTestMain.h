#pragma once

// main() for suites that use the embedded browser: it shares its OpenGL context with the
// widgets, which has to be said before the application object exists.

#include "Application.h"

#include <QApplication>
#include <QTest>

#define HARROWFINCH_WEB_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                          \
        QApplication app(argc, argv);                                                                        \
        Application::applyLook();                                                                            \
        TestClass test;                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
