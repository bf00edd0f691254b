#pragma once

// main() for suites that use the embedded browser: it shares its OpenGL context with the
// widgets, which has to be said before the application object exists.

#include "WidgetTestMain.h"

#define HARROWFINCH_WEB_TEST_MAIN(TestClass) \
    HARROWFINCH_TEST_MAIN_WITH(TestClass, QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts))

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
