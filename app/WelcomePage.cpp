#include "WelcomePage.h"

#include "helpers/header.h"
#include "platform/net/AddressRule.h"

#include <QChildEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QRegularExpression>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <atomic>
#include <unistd.h>

// Qt 6.8 replaced the feature permission calls with QWebEnginePermission; the one place that
// knows both.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEnginePermission>
#endif

// Off unless someone turns it on with Qt's logging rules ("harrowfinch.page.console=true"):
// a page's console is no business of the program's output.
Q_LOGGING_CATEGORY(pageConsole, "harrowfinch.page.console", QtFatalMsg)

namespace {

std::atomic<bool> scriptsWithoutSandboxForTests {false};

// The text the engine puts in the leave-page question it hands to javaScriptConfirm.
QString leavePageQuestion()
{
    return QCoreApplication::translate(
        "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

// A character a terminal or a log reader could take for something else: controls (escape
// sequences, line breaks), format characters (bidirectional overrides, invisible marks),
// line and paragraph separators, and lone surrogates.
bool needsEscape(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return c == u'\\';
    }
}

QString escaped(char32_t c)
{
    if (c == u'\\')
        return QStringLiteral("\\\\");
    if (c < 0x100)
        return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    if (c < 0x10000)
        return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    return QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
}

// Whether a Chromium switch among the words turns its sandbox off. Switches take one or two
// dashes and may carry a value ("--no-sandbox=1").
bool namesUnsandboxedSwitch(const QString& word)
{
    QStringView name(word);
    if (!name.startsWith(u'-'))
        return false;
    name = name.mid(name.startsWith(u"--") ? 2 : 1);
    name = name.left(name.indexOf(u'=') < 0 ? name.size() : name.indexOf(u'='));
    return name.compare(u"no-sandbox", Qt::CaseInsensitive) == 0
        || name.compare(u"single-process", Qt::CaseInsensitive) == 0;
}

} // namespace

WelcomePage::WelcomePage(QWebEngineView* view)
    : QWebEnginePage(view)
{
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled,
                    engineSandboxed() || scriptsWithoutSandboxForTests.load());
    // Already the engine's defaults; kept off on purpose.
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    m_consoleClock.start();

    // A dropped file or address would be opened by the page.
    view->setAcceptDrops(false);
    // The engine opens its colour chooser as a dialog of the view.
    view->installEventFilter(this);

    refusePermissions();
    connect(this, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
        request.reject();
        emit turnedDown(QStringLiteral("fullscreen"));
    });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [this](QWebEngineFileSystemAccessRequest request) {
                request.reject();
                emit turnedDown(QStringLiteral("file system"));
            });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [this](QWebEngineRegisterProtocolHandlerRequest request) {
                request.reject();
                emit turnedDown(QStringLiteral("protocol handler"));
            });
    // A link that asks for a new window goes to the desktop as the address rule allows when the
    // user's click asked for it; a window a script opens on its own is dropped. The page adopts
    // no window either way, so no second window of ours appears.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        Decision decision {request.requestedUrl(), NavigationTypeOther, true, true, Outcome::Refused, {}};
        if (request.isUserInitiated())
            openOnDesktop(decision);
        else
            emit navigationDecided(decision);
    });
}

void WelcomePage::openOnDesktop(Decision decision)
{
    decision.handed = AddressRule::forDesktop(decision.url);
    if (!decision.handed.isEmpty()) {
        decision.outcome = Outcome::HandedToDesktop;
        ShowWebpage(decision.handed.toString(QUrl::FullyEncoded));
    }
    emit navigationDecided(decision);
}

void WelcomePage::refusePermissions()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    connect(this, &QWebEnginePage::permissionRequested, this, [this](QWebEnginePermission permission) {
        permission.deny();
        emit turnedDown(QStringLiteral("permission"));
    });
#else
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
                emit turnedDown(QStringLiteral("permission"));
            });
#endif
}

bool WelcomePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // The engine reports a server's redirect, and a script's navigation or a refresh during the
    // load, as a redirect: all of them go on from where the navigation started.
    Decision decision {url, type, isMainFrame, false, Outcome::Accepted, {}};
    if (isMainFrame && type == NavigationTypeRedirect) {
        if (!AddressRule::followsRedirect(m_navigationStart.toString(QUrl::FullyEncoded),
                                          url.toString(QUrl::FullyEncoded))) {
            decision.outcome = Outcome::Refused;
            emit turnedDown(QStringLiteral("redirect"));
        }
        emit navigationDecided(decision);
        return decision.outcome == Outcome::Accepted;
    }
    if (AddressRule::isFetchable(url)) {
        if (isMainFrame)
            m_navigationStart = url;
        emit navigationDecided(decision);
        return true;
    }
    decision.outcome = Outcome::Refused;
    openOnDesktop(decision);
    return false;
}

void WelcomePage::javaScriptAlert(const QUrl&, const QString&)
{
    emit turnedDown(QStringLiteral("alert"));
}

bool WelcomePage::javaScriptConfirm(const QUrl&, const QString& msg)
{
    // The engine asks its leave-page question here, in its own words: the user leaves, so that
    // links and the program's own loads go on. A page that asks the same words itself only
    // learns "yes".
    if (msg == leavePageQuestion()) {
        emit turnedDown(QStringLiteral("leave"));
        return true;
    }
    emit turnedDown(QStringLiteral("confirm"));
    return false;
}

bool WelcomePage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    emit turnedDown(QStringLiteral("prompt"));
    return false;
}

QStringList WelcomePage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    emit turnedDown(QStringLiteral("files"));
    return {};
}

bool WelcomePage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded && watched == parent()) {
        // The program parents no dialog of its own to the view: one that comes is the engine's.
        // Unseen from its making, which also keeps it from the desktop's own dialogs.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType() && static_cast<QWidget*>(child)->windowType() == Qt::Dialog) {
            static_cast<QWidget*>(child)->setAttribute(Qt::WA_DontShowOnScreen);
            child->installEventFilter(this);
        }
    } else if (event->type() == QEvent::Show && watched != parent()) {
        if (auto* dialog = qobject_cast<QDialog*>(watched)) {
            // Sent before the window is put on the screen; a dialog may have cleared the flag.
            // Not modal either: a modal one kept off the screen stayed in Qt's list of modal
            // windows once gone, and the next window shown crashed on it (Qt 6.4).
            dialog->setWindowModality(Qt::NonModal);
            dialog->setAttribute(Qt::WA_DontShowOnScreen);
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
            emit turnedDown(qobject_cast<QColorDialog*>(dialog) ? QStringLiteral("colour")
                                                                : QStringLiteral("dialog"));
        }
    }
    return QWebEnginePage::eventFilter(watched, event);
}

void WelcomePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                           int lineNumber, const QString& sourceId)
{
    if (!pageConsole().isInfoEnabled())
        return;
    // Not even formatted while the budget is spent.
    if (!takeConsoleBytes(0) || m_consoleTokens < 1) {
        ++m_consoleLeftOut;
        return;
    }
    const QString line = consoleLine(level, message, lineNumber, sourceId);
    const qint64 overhead = qstrlen(pageConsole().categoryName()) + 3; // "category: " and the newline
    const qint64 bytes = line.toUtf8().size() + overhead;
    if (m_consoleLeftOut > 0) {
        const QString note = QStringLiteral("%1 messages left out").arg(m_consoleLeftOut);
        if (!takeConsoleBytes(note.size() + overhead + bytes)) {
            ++m_consoleLeftOut;
            return;
        }
        m_consoleLeftOut = 0;
        qCInfo(pageConsole).noquote() << note;
    } else if (!takeConsoleBytes(bytes)) {
        ++m_consoleLeftOut;
        return;
    }
    qCInfo(pageConsole).noquote() << line;
}

bool WelcomePage::takeConsoleBytes(qint64 bytes)
{
    // A token bucket: kConsoleBurstBytes at most, refilled at kConsoleBytesPerSecond.
    const qint64 elapsedNs = m_consoleClock.nsecsElapsed();
    m_consoleClock.start();
    m_consoleTokens = std::min<double>(kConsoleBurstBytes,
                                       m_consoleTokens + double(elapsedNs) * kConsoleBytesPerSecond / 1e9);
    if (double(bytes) > m_consoleTokens)
        return false;
    m_consoleTokens -= double(bytes);
    return true;
}

QString WelcomePage::consoleLine(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                 const QString& sourceId)
{
    const char* name = level == ErrorMessageLevel     ? "error"
                     : level == WarningMessageLevel ? "warning"
                                                    : "info";
    const QString raw = QStringLiteral("%1 %2:%3: ").arg(QLatin1String(name), sourceId).arg(lineNumber)
        + message.left(kConsoleLineChars + 1);
    // Escaped piece by piece, and no further than the line can hold: a page's message may be long.
    QStringList pieces;
    int length = 0;
    for (int i = 0; i < raw.size() && length <= kConsoleLineChars; ++i) {
        char32_t c = raw.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < raw.size() && raw.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(raw.at(i), raw.at(i + 1));
            ++i;
        }
        pieces << (needsEscape(c) ? escaped(c) : QString::fromUcs4(&c, 1));
        length += pieces.last().size();
    }
    if (length <= kConsoleLineChars)
        return pieces.join(QString());
    // Cut between two pieces, so that no escape is split.
    const QString cut = QStringLiteral("...");
    QString line;
    for (const QString& piece : std::as_const(pieces)) {
        if (line.size() + piece.size() > kConsoleLineChars - cut.size())
            break;
        line += piece;
    }
    return line + cut;
}

bool WelcomePage::engineSandboxed(uint effectiveUser, bool sandboxDisabled, const QStringList& engineFlags)
{
    if (effectiveUser == 0 || sandboxDisabled)
        return false;
    return std::none_of(engineFlags.begin(), engineFlags.end(), namesUnsandboxedSwitch);
}

bool WelcomePage::engineSandboxed()
{
    // The engine reads its flags from both places.
    QStringList flags = QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")).split(
        QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    flags += QCoreApplication::arguments();
    return engineSandboxed(geteuid(), qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), flags);
}

void WelcomePage::runScriptsWithoutSandboxForTests(bool run)
{
    scriptsWithoutSandboxForTests.store(run);
}
