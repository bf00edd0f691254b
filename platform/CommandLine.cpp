/*
 * Turns the program's arguments into a CommandLine: help and version options, plus one option for
 * each window the window table gives a title, parsed without an application object. parse() checks
 * for errors first, then help, then version, and only otherwise collects the windows asked for.
 * answer() prints the text to standard output or standard error and gives the exit status.
 */
#include "CommandLine.h"

#include "platform/WindowTable.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

CommandLine CommandLine::parse(const QStringList& arguments, const std::function<QString()>& version)
{
    // With no arguments the name "harrowfinch" is used, and it is also handed to the parser as its
    // only argument.
    const QString program = arguments.isEmpty() ? QStringLiteral("harrowfinch")
                                                : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    // "-reverse" is one unknown option, not seven letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Shows Corvane's notice page and keeps the ID and secret of a "
                                                    "Facebook application."));
    // Our own help and version options: the parser's would also offer --help-all with the
    // toolkit's options, which this program does not honour.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")},
                                         QStringLiteral("Show the version and exit."));
    parser.addOptions({help, showVersion});
    // One option for each window the table gives a title.
    QStringList windows;
// sizeof(title) > 1 holds only for a title literal with at least one character, so a window with
// an empty title gets no option; each option is named after its table entry.
#define HARROWFINCH_ADD_OPTION(name, cls, unit, reference, title, optionHelp)                              \
    if constexpr (sizeof(title) > 1) {                                                                       \
        windows << QStringLiteral(#name);                                                                    \
        parser.addOption(QCommandLineOption(windows.last(), QStringLiteral(optionHelp)));                    \
    }
    HARROWFINCH_WINDOWS(HARROWFINCH_ADD_OPTION)
#undef HARROWFINCH_ADD_OPTION

    CommandLine result;
    // Sets the Error outcome with a message prefixed by the program name and a hint to run --help,
    // and returns the result.
    const auto error = [&](const QString& message) {
        result.outcome = Outcome::Error;
        result.text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, message);
        return result;
    };
    if (!parser.parse(arguments.isEmpty() ? QStringList {program} : arguments))
        return error(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return error(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    if (parser.isSet(help)) {
        result.outcome = Outcome::Help;
        // The parser's own usage line names the program only once an application object exists.
        const QString help = parser.helpText();
        // Keeps the parser's text from its first line break on, after a usage line that names the
        // program.
        result.text = QStringLiteral("Usage: %1 [options]").arg(program) + help.mid(help.indexOf(u'\n'));
    } else if (parser.isSet(showVersion)) {
        result.outcome = Outcome::Version;
        result.text = QStringLiteral("Harrowfinch %1\n").arg(version());
    } else {
        // Windows are collected in table order, not the order given on the command line.
        for (const QString& window : windows) {
            if (parser.isSet(window))
                result.windows << window;
        }
    }
    return result;
}

QStringList CommandLine::arguments(int argc, char** argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

int CommandLine::answer() const
{
    const QByteArray bytes = text.toLocal8Bit();
    std::FILE* stream = outcome == Outcome::Error ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
    // 2 for a mistake; help, version and Run all give 0.
    return outcome == Outcome::Error ? 2 : 0;
}
