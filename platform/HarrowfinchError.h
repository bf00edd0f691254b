#pragma once

#include <QString>

#include <stdexcept>

// The error type of the program's own routines; the message is user-facing text.
class HarrowfinchError : public std::runtime_error
{
public:
    explicit HarrowfinchError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};
