#pragma once

// main() for suites that use the embedded browser: it shares its OpenGL context with the
// widgets, which has to be said before the application object exists.

#include "platform/Application.h"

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

#include <QWebEnginePage>
#include <QWebEngineView>
#include <optional>

namespace WebTest {

// The value of a script run in the page, or "<no answer>" after 20 s.
inline QVariant evaluate(QWebEngineView* view, const QString& script)
{
    std::optional<QVariant> result;
    view->page()->runJavaScript(script, [&](const QVariant& v) { result = v; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000))
        return QStringLiteral("<no answer>");
    return *result;
}

} // namespace WebTest
