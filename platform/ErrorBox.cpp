/*
 * Shows the critical error box: its title comes from the executable name, and the message gets a
 * full stop. showCurrentException rethrows the exception in flight to choose the message by its
 * type.
 */
#include "ErrorBox.h"

#include "MessagePresenter.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace ErrorBox {

QString applicationTitle(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString applicationTitle()
{
    return applicationTitle(QCoreApplication::applicationFilePath());
}

QString withFullStop(const QString& message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void show(const QString& message)
{
    MessagePresenter::show(MessagePresenter::Icon::Critical, applicationTitle(), withFullStop(message));
}

void showCurrentException()
{
    try {
        // Rethrowing needs an exception being handled. HarrowfinchError is caught before
        // std::exception, which it derives from, so its QString message is used.
        throw;
    } catch (const HarrowfinchError& e) {
        show(e.message());
    } catch (const std::exception& e) {
        show(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        show(QStringLiteral("Unknown error"));
    }
}

} // namespace ErrorBox
