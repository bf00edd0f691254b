#pragma once

// What the dialog suites share: a main window to centre on, the dialog under test, a record
// of the addresses handed to the desktop and of the message boxes.

#include "UrlRecorder.h"
#include "app/MainFrm.h"
#include "platform/MessagePresenter.h"
#include "platform/Quitting.h"

#include <QColor>
#include <QDesktopServices>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <memory>

// A recorder that stands in for the desktop for these schemes while it lives.
class ScopedUrlRecorder : public UrlRecorder
{
public:
    explicit ScopedUrlRecorder(const QStringList& schemes = {"http", "https", "mailto", "file", "ftp"})
        : m_schemes(schemes)
    {
        for (const QString& s : m_schemes)
            QDesktopServices::setUrlHandler(s, this, "open");
    }
    ~ScopedUrlRecorder() override
    {
        for (const QString& s : m_schemes)
            QDesktopServices::unsetUrlHandler(s);
    }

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

// The main window shown at a known place, and the dialog created after it.
template<typename Form> class DialogFixture
{
protected:
    void setUpForms(const QRect& mainGeometry)
    {
        // A test that closed the main window or quit ended the previous run.
        Quitting::clear();
        m_main = makeMainForm();
        m_main->setGeometry(mainGeometry);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        m_form = std::make_unique<Form>();
    }
    void tearDownForms()
    {
        m_form.reset();
        MainFrm::MainForm = nullptr;
        m_main.reset();
    }
    template<typename T> T* child(const char* name) const
    {
        return m_form->template findChild<T*>(QLatin1String(name));
    }
    // The names of the controls Tab visits, starting at the first.
    QStringList tabOrderFrom(const char* first) const
    {
        QStringList order;
        QWidget* start = child<QWidget>(first);
        QWidget* w = start;
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                order << w->objectName();
            w = w->nextInFocusChain();
        } while (w != start);
        return order;
    }

    std::unique_ptr<TMainForm> m_main;
    std::unique_ptr<Form> m_form;
};
