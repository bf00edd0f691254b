#pragma once

// The Welcome page's browser page. Its content comes from the network, over plain http, so
// whoever answers for the site writes it: it gets what a notice board needs and no more.
//
// - Links: web addresses navigate inside the page; a mailto address goes to the desktop in its
//   safe form; everything else does nothing (AddressRule). A main-frame redirect (a server's,
//   a script's or a refresh during the load) obeys AddressRule::followsRedirect from where the
//   navigation started, so an https start never goes to http: the load fails. Each navigation
//   and new window the engine asks about is reported, once decided, by navigationDecided.
// - Script dialogs show nothing: alert returns, confirm answers no, prompt answers as
//   cancelled. The leave-page question is answered "leave". The file chooser returns nothing
//   and any dialog the engine opens on the view (the colour chooser) is turned down unseen.
// - Every permission (location, notifications, camera, microphone, screen, pointer lock) is
//   refused at once; file-system access, protocol handlers and fullscreen are refused; drops
//   are ignored; clipboard access, fullscreen and screen capture are off.
// - Where the engine runs without its sandbox, the page runs no scripts at all.
// - The page's console is written to the logging category "harrowfinch.page.console", off by
//   default: each message one line, control characters escaped, cut to kConsoleLineChars, and
//   at most kConsoleBurstBytes at once and kConsoleBytesPerSecond after that.

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineView;

Q_DECLARE_LOGGING_CATEGORY(pageConsole)

class WelcomePage : public QWebEnginePage
{
    Q_OBJECT

public:
    // A child of the view it shows in, which it watches for dialogs and keeps from drops.
    explicit WelcomePage(QWebEngineView* view);

    // The console's bounds.
    static constexpr int kConsoleLineChars = 256;
    static constexpr qint64 kConsoleBurstBytes = 8 * 1024;
    static constexpr qint64 kConsoleBytesPerSecond = 4 * 1024;

    // The console message as the one line written: "<level> <source>:<line>: <message>", every
    // control or format character escaped (\xHH, \uHHHH, \U00HHHHHH; a backslash doubled), cut
    // to kConsoleLineChars characters, an escape never split, with "..." after a cut.
    static QString consoleLine(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                               const QString& sourceId);

    // Whether the engine runs in its sandbox, as far as can be told from here: not for the
    // effective user root, with QTWEBENGINE_DISABLE_SANDBOX set, or with --no-sandbox or
    // --single-process among the engine's flags (QTWEBENGINE_CHROMIUM_FLAGS and the program's
    // arguments).
    static bool engineSandboxed();
    static bool engineSandboxed(uint effectiveUser, bool sandboxDisabled, const QStringList& engineFlags);

    // Set by tests only, which run without the sandbox: pages made from now on run scripts.
    static void runScriptsWithoutSandboxForTests(bool run);

    // What became of a navigation or a new window the engine asked about.
    enum class Outcome
    {
        Accepted, // loads in the page
        Refused, // nothing happens
        HandedToDesktop, // the desktop was handed `handed`
    };
    Q_ENUM(Outcome)

    struct Decision
    {
        QUrl url; // as the engine asked
        NavigationType type = NavigationTypeOther; // NavigationTypeOther for a new window
        bool mainFrame = true;
        bool newWindow = false;
        Outcome outcome = Outcome::Refused;
        QUrl handed;
    };

signals:
    // Every navigation and new window the engine asked the page about, as decided.
    void navigationDecided(const WelcomePage::Decision& decision);

    // The page asked for something and was turned down (or, for the leave-page question,
    // answered on the user's behalf): "alert", "confirm", "prompt", "leave", "files",
    // "colour", "dialog", "permission", "file system", "protocol handler", "fullscreen",
    // "redirect".
    void turnedDown(const QString& kind);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceId) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refusePermissions();
    // Hands the link to the desktop as the address rule allows, and reports the decision.
    void openOnDesktop(Decision decision);
    bool takeConsoleBytes(qint64 bytes);

    // Where the current main-frame navigation started, before any redirect.
    QUrl m_navigationStart;
    double m_consoleTokens = kConsoleBurstBytes;
    QElapsedTimer m_consoleClock;
    qint64 m_consoleLeftOut = 0;
};

Q_DECLARE_METATYPE(WelcomePage::Decision)
