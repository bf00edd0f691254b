#include "header.h"

#include "platform/MessagePresenter.h"

#include <QDesktopServices>
#include <QUrl>

void ShowWebpage(const QString& URL)
{
    // TolerantMode turns an address with unescaped spaces into a valid URL; nothing here ever
    // builds a command line.
    const QUrl url(URL, QUrl::TolerantMode);
    if (url.isValid() && !url.isEmpty())
        QDesktopServices::openUrl(url);
}

void ShowInfoMessage(const QString& Msg)
{
    MessagePresenter::show(MessagePresenter::Icon::Information, QStringLiteral("Information"), Msg);
}
