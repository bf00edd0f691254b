/*
 * Tests CommandLine::parse on argument lists. It also checks that the manual page's OPTIONS
 * section names the same options as --help, and runs the built executable with no display to check
 * the answers given before any window system is reached. It then shows the dialogs the options
 * request over a live main window. parse takes the arguments and a function that returns the
 * version string, and yields an outcome, the windows to show and the text to print. The dialog
 * test points the global form pointers at its own forms before showRequestedDialogs runs and
 * clears them before those forms are destroyed.
 */
#include "app/MainFrm.h"
#include "dialogs/AboutFrm.h"
#include "dialogs/DialogSupport.h"
#include "dialogs/FBAppSettingsFrm.h"
#include "platform/CommandLine.h"
#include "tests/support/MainWindowTestSupport.h"
#include "tests/support/WebTestMain.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void manualPageListsTheHelpOptions();
    void answeredWithoutDisplay_data();
    void answeredWithoutDisplay();
    void requestedDialogsShowOverMainWindow_data();
    void requestedDialogsShowOverMainWindow();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Outcome values are stored and compared as int.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("about");
    QTest::addColumn<bool>("settings");
    // Checked with contains, so only a recognisable part of the printed text is listed.
    QTest::addColumn<QString>("text"); // a part of the printed text
    using O = CommandLine::Outcome;
    // The first argument is the program name, even as a full path; alone it means a normal run
    // that prints nothing.
    QTest::newRow("nothing") << QStringList {"/usr/bin/harrowfinch"} << int(O::Run) << false << false << "";
    QTest::newRow("about") << QStringList {"harrowfinch", "--about"} << int(O::Run) << true << false << "";
    QTest::newRow("settings") << QStringList {"harrowfinch", "--settings"} << int(O::Run) << false << true << "";
    QTest::newRow("both") << QStringList {"harrowfinch", "--settings", "--about"} << int(O::Run) << true << true
                          << "";
    // The version text is the program name followed by what the version function returns.
    QTest::newRow("version") << QStringList {"harrowfinch", "--version"} << int(O::Version) << false << false
                             << "Harrowfinch 1.0.1.5\n";
    // The short -v form wins over --about, and no dialog is left requested.
    QTest::newRow("version wins over a dialog")
        << QStringList {"harrowfinch", "--about", "-v"} << int(O::Version) << false << false << "Harrowfinch 1.0.1.5\n";
    // The usage line names the program by its base name, dropping the /opt/hf/ directory.
    QTest::newRow("help names the program as started")
        << QStringList {"/opt/hf/harrowfinch", "--help"} << int(O::Help) << false << false
        << "Usage: harrowfinch [options]";
    QTest::newRow("unknown option") << QStringList {"harrowfinch", "--frobnicate"} << int(O::Error) << false << false
                                    << "harrowfinch: Unknown option 'frobnicate'.";
    // Options the GUI toolkit would accept are rejected like any other unknown option.
    QTest::newRow("toolkit option is unknown")
        << QStringList {"harrowfinch", "-reverse"} << int(O::Error) << false << false << "Unknown option 'reverse'.";
    // With a value after it, the error names only the option.
    QTest::newRow("toolkit option with value")
        << QStringList {"harrowfinch", "-style", "windows"} << int(O::Error) << false << false
        << "Unknown option 'style'.";
    // A positional argument is not accepted, even one that looks like a web address.
    QTest::newRow("argument") << QStringList {"harrowfinch", "http://example.org/"} << int(O::Error) << false << false
                              << "Unexpected argument 'http://example.org/'.";
    // A mistake anywhere makes the outcome an error even beside --help.
    QTest::newRow("mistake beside help") << QStringList {"harrowfinch", "--help", "--nope"} << int(O::Error) << false
                                         << false << "Unknown option 'nope'.";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, outcome);
    QFETCH(bool, about);
    QFETCH(bool, settings);
    QFETCH(QString, text);
    const CommandLine options = CommandLine::parse(arguments, [] { return QStringLiteral("1.0.1.5"); });
    QCOMPARE(int(options.outcome), outcome);
    QCOMPARE(options.shows(QStringLiteral("about")), about);
    QCOMPARE(options.shows(QStringLiteral("settings")), settings);
    // An empty expected text means nothing may be printed at all.
    if (text.isEmpty())
        QVERIFY(options.text.isEmpty());
    else
        QVERIFY2(options.text.contains(text), qPrintable(options.text));
    // Every error text must also point the user to --help.
    if (options.outcome == CommandLine::Outcome::Error)
        QVERIFY(options.text.contains(QLatin1String("Try 'harrowfinch --help'")));
}

// The built program, started with no display at all and a platform that would abort without
// one: these answers come before any connection to the window system.
// The manual page's OPTIONS section names the same options as --help, each described first in
// the help's own words.
void TestCommandLine::manualPageListsTheHelpOptions()
{
    // Matches spellings such as -v or --settings; names joins every spelling on one line with ", "
    // so both help and manual produce the same key for one option.
    const QRegularExpression optionName(QStringLiteral("-{1,2}[A-Za-z][A-Za-z-]*"));
    const auto names = [&](const QString& line) {
        QStringList found;
        for (const QRegularExpressionMatch& m : optionName.globalMatch(line))
            found.append(m.captured());
        return found.join(QStringLiteral(", "));
    };

    QMap<QString, QString> help;
    const auto noVersion = [] { return QString(); };
    const QString helpText
        = CommandLine::parse({QStringLiteral("harrowfinch"), QStringLiteral("--help")}, noVersion).text;
    // The text from the Options heading on begins with a newline, so splitting gives an empty
    // piece and then the heading; mid(2) skips both.
    const QStringList helpLines = helpText.mid(helpText.indexOf(QLatin1String("\nOptions:\n"))).split(u'\n');
    QString last;
    for (const QString& line : helpLines.mid(2)) {
        const QString text = line.trimmed();
        if (text.isEmpty())
            continue;
        if (text.startsWith(u'-')) {
            // Two spaces separate the option column from its description; an option line without
            // such a gap fails the test.
            const qsizetype gap = text.indexOf(QLatin1String("  "));
            QVERIFY2(gap > 0, qPrintable(line));
            last = names(text.left(gap));
            help[last] = text.mid(gap).trimmed();
        } else {
            // A continuation line is appended, after one space, to the description of the option
            // read last.
            help[last] += u' ' + text;
        }
    }
    // At least four options must have been read, so an empty or misparsed help text cannot pass.
    QVERIFY(help.size() >= 4);

    // The manual's path comes from a compile-time macro.
    QFile page(QStringLiteral(HARROWFINCH_MANUAL));
    QVERIFY(page.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> manual;
    bool inOptions = false;
    bool tagNext = false;
    for (const QString& line : QString::fromUtf8(page.readAll()).split(u'\n')) {
        // Each .SH line starts a section; only lines under .SH OPTIONS are read, and the next .SH
        // ends it.
        if (line.startsWith(QLatin1String(".SH"))) {
            inOptions = line == QLatin1String(".SH OPTIONS");
            continue;
        }
        if (!inOptions)
            continue;
        // .TP means the next line is the tag naming the options; roff's \- is turned into a plain
        // hyphen before names are taken.
        if (line == QLatin1String(".TP")) {
            tagNext = true;
        } else if (tagNext) {
            last = names(QString(line).replace(QLatin1String("\\-"), QLatin1String("-")));
            manual[last].clear();
            tagNext = false;
        } else if (!line.startsWith(u'.')) {
            manual[last] += (manual[last].isEmpty() ? QString() : QStringLiteral(" ")) + line;
        }
    }

    // QMap keys come out sorted, so equal key lists mean both documents name the same options.
    QCOMPARE(manual.keys(), help.keys());
    // A manual description may say more, but it must begin with the help's own wording.
    for (auto it = help.cbegin(); it != help.cend(); ++it)
        QVERIFY2(manual[it.key()].startsWith(it.value()),
                 qPrintable(it.key() + QStringLiteral(": ") + manual[it.key()]));
}

void TestCommandLine::answeredWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The exit code is 0 for --version and --help and 2 for a usage error.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("version") << QStringList {"--version"} << 0 << "Harrowfinch 1.0.1.5\n" << "";
    QTest::newRow("help") << QStringList {"--help"} << 0 << "--settings" << "";
    QTest::newRow("unknown") << QStringList {"--bogus"} << 2 << ""
                             << "harrowfinch: Unknown option 'bogus'.\nTry 'harrowfinch --help' for more information.\n";
    QTest::newRow("reverse") << QStringList {"-reverse"} << 2 << "" << "Unknown option 'reverse'.";
}

void TestCommandLine::answeredWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With every display variable removed and the xcb platform forced, opening the display would
    // fail, so getting these answers shows the options are handled first.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(HARROWFINCH_EXECUTABLE), arguments);
    // Waits up to 20 seconds; a timeout fails here instead of hanging the run.
    QVERIFY(program.waitForFinished(20000));
    // NormalExit rules out a crash, such as an abort in the platform plugin.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(program.readAllStandardError());
    // An empty expectation means the stream must be empty, not merely that any output will do.
    if (out.isEmpty())
        QVERIFY2(stdOut.isEmpty(), qPrintable(stdOut));
    else
        QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
    if (err.isEmpty())
        QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
    else
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
}

void TestCommandLine::requestedDialogsShowOverMainWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("about") << QStringList {"harrowfinch", "--about"};
    QTest::newRow("settings") << QStringList {"harrowfinch", "--settings"};
    QTest::newRow("both") << QStringList {"harrowfinch", "--about", "--settings"};
    QTest::newRow("none") << QStringList {"harrowfinch"};
}

// The entry routine's steps: main window, the dialogs hidden, then what the options ask for.
void TestCommandLine::requestedDialogsShowOverMainWindow()
{
    QFETCH(QStringList, arguments);
    const CommandLine options = CommandLine::parse(arguments, [] { return QStringLiteral("1.0.1.5"); });
    // Follows the entry routine's order: main window first, then the dialogs' globals, then the
    // requested dialogs.
    auto main = makeMainForm();
    MainFrm::WelcomeURL = QStringLiteral("about:blank");
    auto about = std::make_unique<TAboutForm>();
    // showRequestedDialogs works through these globals; the test clears them at the end before the
    // forms are freed, so no global is left pointing at a destroyed form.
    AboutFrm::AboutForm = about.get();
    auto settings = std::make_unique<TFBAppSettingsForm>();
    FBAppSettingsFrm::FBAppSettingsForm = settings.get();
    // A fixed geometry gives the main window a known frame for the centring checks.
    main->setGeometry(QRect(100, 80, 800, 600));
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));

    showRequestedDialogs(options.windows);
    QCOMPARE(about->isVisible(), options.shows(QStringLiteral("about")));
    QCOMPARE(settings->isVisible(), options.shows(QStringLiteral("settings")));
    QVERIFY(main->isVisible());
    // Only the dialogs actually shown are checked for position.
    for (QWidget* dialog : {static_cast<QWidget*>(about.get()), static_cast<QWidget*>(settings.get())}) {
        if (!dialog->isVisible())
            continue;
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Over the main window, centred on it.
        QVERIFY(main->frameGeometry().contains(dialog->frameGeometry().center()));
        // The horizontal centres may differ by one pixel to allow for rounding with odd sizes.
        QVERIFY(qAbs(dialog->frameGeometry().center().x() - main->frameGeometry().center().x()) <= 1);
    }
    // The About form must show the running version, taken from MainFrm::SOFTVERSION.
    if (options.shows(QStringLiteral("about")))
        QCOMPARE(about->findChild<QLabel*>(QStringLiteral("VersionLabel"))->text(),
                 QStringLiteral("Version: ") + MainFrm::SOFTVERSION);
    // Globals are cleared before the forms are reset, in that order.
    AboutFrm::AboutForm = nullptr;
    FBAppSettingsFrm::FBAppSettingsForm = nullptr;
    settings.reset();
    about.reset();
}

HARROWFINCH_WEB_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
