#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The program's options. They are read before the application object exists, so --help,
// --version and mistakes are answered without any connection to the window system.
struct CommandLine
{
    enum class Outcome
    {
        Run,
        Help,
        Version,
        Error,
    };

    Outcome outcome = Outcome::Run;
    // The windows the options ask to see once the program runs, by their names in the window
    // table, in its order.
    QStringList windows;
    // What Help and Version print on standard output, or Error on standard error.
    QString text;

    // arguments[0] is the program as started; version() gives what --version prints, and is
    // asked only then.
    static CommandLine parse(const QStringList& arguments, const std::function<QString()>& version);
    static QStringList arguments(int argc, char** argv);

    bool shows(const QString& window) const { return windows.contains(window); }

    // Prints the text where it belongs and gives the exit status: 0, or 2 for a mistake.
    int answer() const;
};
