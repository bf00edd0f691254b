/*
 * Learns a top-level window's frame on X11 before the window is shown, and tracks that frame
 * across showings. requested() asks the window manager with a client message and polls the
 * window's property for the answer. Meanwhile a process-wide native event filter drops the
 * manager's synthetic configure notices until the window maps. FrameTracker ties these together:
 * prepare() must run before each mapping, and the Hide event and the first Expose event update its
 * expected frame. A mismatch found at mapping calls corrected once.
 */
#include "WindowFrame.h"

#include <QDeadlineTimer>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <xcb/xcb.h>

namespace {

// Deleter for xcb replies, which xcb allocates with malloc and the caller must free.
struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template<typename T> using Reply = std::unique_ptr<T, FreeReply>;

// Null off X11 or without a QGuiApplication; every caller stops on null, so nothing below talks to
// a server then.
xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Blocks for the server's reply; only_if_exists is 0, so the atom is created if absent, and NONE
// comes back only when the reply fails.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Reads at most 4096 32-bit items of the root's _NET_SUPPORTED; a missing or non-32-bit property
// counts as unsupported.
bool supports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t wanted)
{
    const xcb_atom_t supported = atom(c, "_NET_SUPPORTED");
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, so it is divided by the atom's size to count atoms.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

std::optional<QMargins> extents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t frameExtents)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, frameExtents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // Only exactly four 32-bit values (16 bytes) count as an answer; a missing property means the
    // window manager has not answered yet, which requested() polls for.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    // left, right, top, bottom
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // QMargins takes left, top, right, bottom, so the values are reordered: a property of 4, 4,
    // 28, 4 gives left 4, top 28, right 4, bottom 4.
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

// Answering the request, a window manager may tell the window where it would sit as if it had
// moved it (a synthetic ConfigureNotify). Qt would take that for the window's place and map the
// window there, not where the caller puts it; so such notices are dropped for an asked window
// until it is mapped.
class StaleConfigureFilter : public QAbstractNativeEventFilter
{
public:
    // Created and installed on first use and never deleted, so it filters for the rest of the
    // process; it needs the application object to exist.
    static StaleConfigureFilter& instance()
    {
        static StaleConfigureFilter* filter = [] {
            auto* f = new StaleConfigureFilter;
            QCoreApplication::instance()->installNativeEventFilter(f);
            return f;
        }();
        return *filter;
    }

    void watch(xcb_window_t window) { m_windows.insert(window); }

    // Returning true swallows the event before Qt sees it; with no window watched, every event
    // passes.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (m_windows.empty() || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The high bit of response_type marks an event sent by another client; masking it off
        // leaves the event code.
        const bool synthetic = event->response_type & 0x80;
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY:
            // Only synthetic notices are dropped; real ones from the server still reach Qt.
            return synthetic
                && m_windows.count(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window);
        // Mapping ends the watch; destruction ends it too, so an id that never maps does not stay
        // in the set.
        case XCB_MAP_NOTIFY:
            m_windows.erase(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window);
            return false;
        case XCB_DESTROY_NOTIFY:
            m_windows.erase(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
            return false;
        default:
            return false;
        }
    }

private:
    std::set<xcb_window_t> m_windows;
};

// Shown on the screen, or about to be: a widget is visible already in its show event, before
// its window is.
bool mapped(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle && handle->isVisible();
}

} // namespace

namespace WindowFrame {

// Blocks the calling thread for up to wait, polling every 2 ms.
std::optional<QMargins> requested(QWidget* window, std::chrono::milliseconds wait)
{
    xcb_connection_t* c = x11Connection();
    if (!c || !window || !window->isWindow() || mapped(window))
        return std::nullopt;
    // Creates the native window, with the type and hints the window manager decides by.
    const auto id = xcb_window_t(window->winId());
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry)
        return std::nullopt;
    // The request goes to the root that the geometry reply names for this window.
    const xcb_window_t root = geometry->root;
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t frameExtents = atom(c, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || frameExtents == XCB_ATOM_NONE || !supports(c, root, request))
        return std::nullopt;

    // Watched before the request goes out, so no synthetic notice answering it can reach Qt first.
    StaleConfigureFilter::instance().watch(id);
    // An answer left from an earlier showing must not pass for this one.
    xcb_delete_property(c, id, frameExtents);
    // The EWMH request carries the request atom as its type and the asking window; its data words
    // stay zero.
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    // Sent to the root with the substructure masks so that the window manager receives it; it is
    // flushed so it leaves before the polling starts.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);

    const QDeadlineTimer deadline(wait);
    for (;;) {
        if (const auto answer = extents(c, id, frameExtents))
            return answer;
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(2);
    }
}

QMargins current(const QWidget* window)
{
    if (!window || !mapped(window))
        return {};
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void moveOuter(QWidget* window, const QPoint& topLeft, const QMargins& frame)
{
    if (!window->testAttribute(Qt::WA_WState_Created)) {
        // The frame goes around this corner when the window is created.
        window->move(topLeft);
        return;
    }
    // The frame offset Qt already knows: the client top-left less the outer pos(). With frame 4,28
    // and none known, the window moves to topLeft plus (4,28).
    const QPoint known = window->geometry().topLeft() - window->pos();
    window->move(topLeft + QPoint(frame.left(), frame.top()) - known);
}

} // namespace WindowFrame

FrameTracker::FrameTracker(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    // Watches the widget for Hide; its native window is watched from prepare().
    window->installEventFilter(this);
}

void FrameTracker::prepare()
{
    if (!m_window || mapped(m_window))
        return;
    if (m_window->windowFlags() & Qt::FramelessWindowHint) {
        m_expected = {};
        return;
    }
    if (const auto answer = WindowFrame::requested(m_window)) {
        m_expected = *answer;
        m_known = true;
    } else if (!m_known && m_model) {
        m_expected = WindowFrame::current(m_model);
    }
    // Otherwise the frame last seen stands, or none before the first showing. The native
    // window must exist to be watched for its mapping.
    m_window->winId();
    if (QWindow* handle = m_window->windowHandle()) {
        // Removed first so that repeated prepare() calls leave one filter on the handle; the flag
        // arms one check at the next exposure.
        handle->removeEventFilter(this);
        handle->installEventFilter(this);
        m_checkAfterMapping = true;
    }
}

void FrameTracker::setModel(const QWidget* window)
{
    m_model = window;
    if (!m_known && m_model && m_window && !mapped(m_window))
        m_expected = WindowFrame::current(m_model);
}

// Frameless windows, and windows that are unmapped or not yet framed, report the expected frame.
QMargins FrameTracker::frame() const
{
    if (m_window && !(m_window->windowFlags() & Qt::FramelessWindowHint)) {
        const QMargins real = WindowFrame::current(m_window);
        if (!real.isNull())
            return real;
    }
    return m_expected;
}

bool FrameTracker::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_window)
        return false;
    // Read on Hide, while the handle still holds this showing's frame; a null frame leaves the old
    // one standing.
    if (watched == m_window && event->type() == QEvent::Hide) {
        // Hidden, the widget forgets its frame; the next showing starts from the last one.
        if (const QWindow* handle = m_window->windowHandle()) {
            const QMargins real = handle->frameMargins();
            if (!real.isNull()) {
                m_expected = real;
                m_known = true;
            }
        }
    } else if (watched == m_window->windowHandle() && event->type() == QEvent::Expose && m_checkAfterMapping
               && m_window->windowHandle()->isExposed()) {
        // Disarmed first, so only the first exposure after prepare() compares frames.
        m_checkAfterMapping = false;
        const QMargins real = WindowFrame::current(m_window);
        // Not framed yet: the check is spent and m_expected keeps its value.
        if (real.isNull())
            return false;
        m_known = true;
        // corrected gets the old assumption so the window can undo what it allowed for; it runs
        // only when the frames differ.
        if (real != m_expected) {
            const QMargins assumed = m_expected;
            m_expected = real;
            if (corrected)
                corrected(assumed);
        }
    }
    // Never consumes an event.
    return false;
}

// The outer size is the client size grown by the frame. For area 0,0 1920x1080, an 800x600 window
// and frame 4,28,4,4, the outer size is 808x632 and the corner goes to 556,224.
void FrameTracker::centreIn(const QRect& area)
{
    if (!m_window)
        return;
    const QMargins margins = frame();
    const QSize outer = m_window->size().grownBy(margins);
    WindowFrame::moveOuter(m_window,
                           {area.x() + (area.width() - outer.width()) / 2,
                            area.y() + (area.height() - outer.height()) / 2},
                           margins);
}
