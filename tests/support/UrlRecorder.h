#pragma once

// Stands in for the desktop's URL handler (QDesktopServices::setUrlHandler) and records what
// it is handed.

#include <QList>
#include <QObject>
#include <QUrl>

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};
