#pragma once

// What the dialog suites share: a window to centre on, the dialog under test, a record of the
// addresses handed to the desktop and of the message boxes. Nothing here starts the browser
// engine; suites that need the real main window take it from MainWindowTestSupport.h.

#include "UrlRecorder.h"
#include "dialogs/DialogSupport.h"
#include "helpers/header.h"
#include "platform/MessagePresenter.h"
#include "platform/Quitting.h"
#include "platform/ui/ImageList.h"
#include "state/SharedState.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <memory>

// Stands in for the desktop for the schemes a dialog hands over, while it lives.
class ScopedUrlRecorder : public UrlRecorder
{
public:
    ScopedUrlRecorder()
        : UrlRecorder({"http", "https", "mailto", "file", "ftp"})
    {
    }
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

// A distinct colour for every small image the list does not hold yet, up to 100, so a button
// showing the wrong image number is told apart.
inline void fillWithDistinctImages(ImageList& list)
{
    for (int i = list.count(); i < 100; ++i) {
        QPixmap image(16, 16);
        image.fill(QColor::fromHsv((i * 37) % 360, 255, 55 + i * 2));
        list.append(image);
    }
}

// What the entry routine gives the dialogs, without the main window and its browser: the shared
// state the main window's creation fills, and a plain window as their owner, with the main
// window's caption and small images of distinct colours.
class StandInMainForm : public QWidget
{
public:
    StandInMainForm()
    {
        const QString exe = QCoreApplication::applicationFilePath();
        MainFrm::fillAtStart(exe, GetSoftwareVersion(exe, QStringLiteral("%d.%d.%d.%d")));
        setWindowTitle(QStringLiteral("Harrowfinch - v") + MainFrm::SOFTVERSION);
        fillWithDistinctImages(cxSmallImages);
    }

    ImageList cxSmallImages {QSize(16, 16)};

private:
    const DialogOwner m_owner {this, cxSmallImages};
};

inline QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The dialogs' owner shown at a known place, and the dialog created after it.
template<typename Form, typename Owner = StandInMainForm> class DialogFixture
{
protected:
    void setUpForms(const QRect& mainGeometry)
    {
        // A test that closed the main window or quit ended the previous run.
        Quitting::clear();
        m_main = std::make_unique<Owner>();
        m_main->setGeometry(mainGeometry);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        m_form = std::make_unique<Form>();
    }
    void tearDownForms()
    {
        m_form.reset();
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

    std::unique_ptr<Owner> m_main;
    std::unique_ptr<Form> m_form;
};
