// Version notice benchmark: the notice shown with a 64 KiB message from 127.0.0.1, a plain text
// first, then hostile mark-up (deep nesting, floods of elements and line breaks, one endless
// word, ...). For each: the time from the server's reply to the message label's first paint,
// and how long the UI thread went without processing a 5 ms timer meanwhile, beside an idle
// event loop ticking on a thread of its own at the same moments (UiGaps.h). Rows interleaved
// round by round; medians of the rounds.
//
// Targets: each hostile message within 2 x the plain message's time, its longest gap within the
// plain message's + 17 ms; the notice visible at its final height. Exit 1 if one is missed.

#include "UiGaps.h"
#include "dialogs/VersionFrm.h"
#include "platform/MessagePresenter.h"
#include "state/SharedState.h"
#include "tests/support/LocalHttpServer.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kRounds = 11;
constexpr qsizetype kMessageBytes = TVersionForm::kMaxMessageBytes;
constexpr double kMaxTimeRatio = 2;
constexpr double kMaxGapOverPlainMs = 17;
constexpr double kMaxGapOverIdleMs = 17;

using Clock = std::chrono::steady_clock;

// What the messages start with: bold, a line break, a link.
const QByteArray kLead = "<b>New</b> release<br><a href=\"http://a.example/\">notes</a> ";

QByteArray flooded(const QByteArray& unit, const QByteArray& head = kLead)
{
    QByteArray message = head;
    while (message.size() + unit.size() <= kMessageBytes)
        message += unit;
    return message;
}

struct Message
{
    const char* name;
    QByteArray body;
};

std::vector<Message> messages()
{
    QByteArray marks = kLead + 'x';
    while (marks.size() + 2 <= kMessageBytes)
        marks += "\xCC\x81"; // U+0301, combining acute
    const QByteArray sheet = kLead + "<style>" + flooded(".a{color:red}", {}).left(32 * 1024) + "</style>";
    return {
        {"plain text", flooded("lorem ipsum dolor sit amet, ")},
        {"nested lists", flooded("<ul><li>x")},
        {"nested tables", flooded("<table><tr><td>x")},
        {"nested quotes", flooded("<blockquote>x")},
        {"nested inline tags", flooded("<b><i><span><font color=red>x")},
        {"open bold tags", flooded("<b>x")},
        {"nested headings", flooded("<h1>x")},
        {"line-break tags", flooded("<br>x ")},
        {"paragraphs", flooded("<p>x")},
        {"bold words", flooded("<b>x</b> ")},
        {"endless word", flooded("x")},
        {"combining marks", marks},
        {"style sheet", flooded("<span class=a>x", sheet)},
        {"huge text", flooded("x ", "<span style=\"font-size:5000pt\">" + kLead)},
        {"wide margins", flooded("x ", "<p style=\"margin-left:380px;margin-right:380px\">" + kLead)},
    };
}

// Watches one showing: the notice's height when it becomes visible, and the label's first paint.
class ShowingWatch : public QObject
{
public:
    ShowingWatch(TVersionForm* form, QWidget* label, QEventLoop* loop)
        : m_form(form)
        , m_loop(loop)
    {
        form->installEventFilter(this);
        label->installEventFilter(this);
    }

    int heightAtShow = -1;
    std::optional<Clock::time_point> painted;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_form && event->type() == QEvent::Show && heightAtShow < 0)
            heightAtShow = m_form->outerGeometry().height();
        if (watched != m_form && event->type() == QEvent::Paint && !m_paintSeen) {
            m_paintSeen = true;
            // Once the paint is done.
            QTimer::singleShot(0, m_loop, [this] {
                painted = Clock::now();
                m_loop->quit();
            });
        }
        return false;
    }

private:
    TVersionForm* m_form;
    QEventLoop* m_loop;
    bool m_paintSeen = false;
};

struct Showing
{
    double replyToShownMs = -1;
    int heightAtShow = -1;
    GapPair gaps;
};

std::atomic<qint64> replyNs {0};

qint64 sinceEpochNs(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::optional<Showing> show(const QString& url)
{
    MainFrm::VersionMessageURL = url;
    TVersionForm form;
    auto* label = form.findChild<QWidget*>(QStringLiteral("MessageLabel"));
    QEventLoop loop;
    ShowingWatch watch(&form, label, &loop);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    replyNs = 0;
    Showing showing;
    showing.gaps = gapsBesideIdleLoop([&] {
        guard.start(120000);
        form.show();
        if (!watch.painted)
            loop.exec();
    });
    form.hide();
    if (!watch.painted || replyNs == 0)
        return std::nullopt;
    showing.replyToShownMs = (sinceEpochNs(*watch.painted) - replyNs) / 1e6;
    showing.heightAtShow = watch.heightAtShow;
    return showing;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says at every showing what it cannot do for a window.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.startsWith(QLatin1String("This plugin does not support")))
            previous(type, context, text);
    });
    QApplication app(argc, argv);
    MessagePresenter::setTestHook(
        [](const MessagePresenter::Message& m) { std::fprintf(stderr, "box: %s\n", qPrintable(m.text)); });

    const std::vector<Message> set = messages();
    LocalHttpServer server;
    server.server().Get(R"(/message/(\d+))", [&set](const httplib::Request& req, httplib::Response& res) {
        const Message& m = set[std::stoul(req.matches[1])];
        res.set_content(m.body.constData(), size_t(m.body.size()), "text/html; charset=utf-8");
        replyNs = sinceEpochNs(Clock::now());
    });
    if (!server.start()) {
        std::fprintf(stderr, "the benchmark server did not start\n");
        return 1;
    }

    struct Row
    {
        std::vector<double> ms, longest, onCpu, idleLongest;
        bool finalHeight = true;
    };
    std::vector<Row> rows(set.size());
    for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < set.size(); ++i) {
            const std::optional<Showing> s = show(server.url(QStringLiteral("/message/%1").arg(i)));
            if (!s) {
                std::fprintf(stderr, "%s: the notice did not show its message\n", set[i].name);
                return 1;
            }
            rows[i].ms.push_back(s->replyToShownMs);
            rows[i].longest.push_back(s->gaps.ours.longestMs);
            rows[i].onCpu.push_back(s->gaps.ours.longestOnCpuMs);
            rows[i].idleLongest.push_back(s->gaps.idle.longestMs);
            rows[i].finalHeight = rows[i].finalHeight && s->heightAtShow == TVersionForm::kHeightWithMessage;
        }
    }

    std::printf("version notice with a 64 KiB message from 127.0.0.1, median of %d interleaved rounds; "
                "reply to the message's first paint (ms), and gaps between 5 ms ticks (ms) beside an idle "
                "loop ticking at the same moments; \"on CPU\": how long the UI thread ran in its longest gap:\n",
                kRounds);
    std::printf("%-20s %9s %7s %8s %8s %8s %7s\n", "message", "shown", "/ plain", "longest", "idle", "on CPU",
                "height");
    bool met = true;
    const double plainMs = median(rows[0].ms);
    const double plainLongest = median(rows[0].longest);
    for (size_t i = 0; i < set.size(); ++i) {
        const Row& row = rows[i];
        const double ms = median(row.ms);
        const double longest = median(row.longest);
        if (i > 0)
            met = met && ms <= kMaxTimeRatio * plainMs && longest <= plainLongest + kMaxGapOverPlainMs;
        met = met && row.finalHeight;
        std::printf("%-20s %9.1f %7.2f %8.1f %8.1f %8.1f %7s\n", set[i].name, ms, ms / plainMs, longest,
                    median(row.idleLongest), median(row.onCpu), row.finalHeight ? "final" : "WRONG");
    }
    const double plainIdle = median(rows[0].idleLongest);
    std::printf("plain text alone: longest gap %.1f ms, %s the idle loop's %.1f ms + %.0f ms\n", plainLongest,
                plainLongest > plainIdle + kMaxGapOverIdleMs ? "over" : "within", plainIdle, kMaxGapOverIdleMs);
    std::printf("targets (each hostile message: shown <= %.0f x plain, longest gap <= plain's + %.0f ms; "
                "visible at its final height): %s\n",
                kMaxTimeRatio, kMaxGapOverPlainMs, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
