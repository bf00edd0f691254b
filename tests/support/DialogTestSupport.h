#pragma once

// What the dialog suites share: a main window to centre on, a record of the addresses handed
// to the desktop, and a record of the message boxes.

#include "MainFrm.h"
#include "MessagePresenter.h"

#include <QColor>
#include <QDesktopServices>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QUrl>
#include <memory>

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    explicit UrlRecorder(const QStringList& schemes = {"http", "https", "mailto", "file", "ftp"})
        : m_schemes(schemes)
    {
        for (const QString& s : m_schemes)
            QDesktopServices::setUrlHandler(s, this, "open");
    }
    ~UrlRecorder() override
    {
        for (const QString& s : m_schemes)
            QDesktopServices::unsetUrlHandler(s);
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }

private:
    QStringList m_schemes;
};

class MessageLog
{
public:
    MessageLog()
    {
        MessagePresenter::setTestHook([this](const MessagePresenter::Message& m) { shown.append(m); });
    }
    ~MessageLog() { MessagePresenter::setTestHook({}); }
    QList<MessagePresenter::Message> shown;
};

// The main window as the entry routine makes it, with a distinct colour for every small image
// the list does not hold yet, so a button showing the wrong image number is told apart.
inline std::unique_ptr<TMainForm> makeMainForm()
{
    auto form = std::make_unique<TMainForm>();
    MainFrm::MainForm = form.get();
    for (int i = form->cxSmallImages.count(); i < 100; ++i) {
        QPixmap image(16, 16);
        image.fill(QColor::fromHsv((i * 37) % 360, 255, 55 + i * 2));
        form->cxSmallImages.append(image);
    }
    return form;
}

inline QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}
