/*
 * Installs a QAccessible factory with interfaces for ClickLabel, HtmlLabel and the application
 * object. A ClickLabel reads as a link or a graphic depending on whether it shows a pixmap, and
 * its press action clicks it. An HtmlLabel's links are read from its HTML in a QTextDocument laid
 * out like the label. Each link is registered as a child interface with a name, an on-screen
 * rectangle and a press action that emits linkActivated. The link list is rebuilt when the text
 * changes. The application interface leaves popups, desktop windows and offscreen Qt Quick windows
 * out of its children.
 */
#include "Accessibility.h"

#include "HtmlLabel.h"
#include "Widgets.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWindow>

namespace {

// A clickable label: a link, or a picture when it shows one; Press runs its click.
class ClickLabelAccessible : public QAccessibleWidget, public QAccessibleImageInterface
{
public:
    explicit ClickLabelAccessible(ClickLabel* label)
        : QAccessibleWidget(label)
    { }

    // The static_cast is valid because the factory only builds this interface for objects whose
    // class name is ClickLabel.
    ClickLabel* label() const { return static_cast<ClickLabel*>(widget()); }
    bool showsPicture() const { return !label()->pixmap().isNull(); }

    QAccessible::Role role() const override
    {
        // The role is worked out on every call, so it follows the label when a pixmap is set or
        // removed.
        return showsPicture() ? QAccessible::Graphic : QAccessible::Link;
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        // The label's text stands in for the name only for a text label without a name of its own;
        // a picture gets no such fallback.
        if (t == QAccessible::Name && text.isEmpty() && !showsPicture())
            text = label()->text().simplified();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = !showsPicture();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The image interface is offered only while a pixmap is shown, so a text label is never
        // asked for an image size.
        if (t == QAccessible::ImageInterface && showsPicture())
            return static_cast<QAccessibleImageInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QStringList actionNames() const override
    {
        // Press comes first in the list, ahead of the base class's actions.
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            label()->click();
        else
            QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QString imageDescription() const override { return text(QAccessible::Name); }
    QSize imageSize() const override
    {
        const QPixmap pixmap = label()->pixmap();
        // Scaled contents fill the contents rectangle; otherwise the size is the pixmap's own, in
        // device-independent pixels.
        return label()->hasScaledContents() ? label()->contentsRect().size()
                                            : pixmap.deviceIndependentSize().toSize();
    }
    QPoint imagePosition() const override { return rect().topLeft(); }
};

struct Link
{
    QString href;
    QString text;
    int start = 0;
    int end = 0;
};

// The label's text as the label lays it out: its font, the width inside its margins.
void loadDocument(QTextDocument& document, const QLabel* label)
{
    document.setDocumentMargin(0);
    document.setDefaultFont(label->font());
    document.setHtml(label->text());
    const QRect area = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                      -label->margin());
    // Without word wrap, a width of -1 keeps each block on one line, as the label does.
    document.setTextWidth(label->wordWrap() ? area.width() : -1);
}

QString textBetween(QTextDocument& document, int start, int end)
{
    QTextCursor cursor(&document);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // simplified() turns the paragraph separators that selectedText() puts between blocks into
    // single spaces.
    return cursor.selectedText().simplified();
}

// The anchors in reading order; one that runs on through several text fragments is one link.
QList<Link> linksOf(const QLabel* label)
{
    QTextDocument document;
    loadDocument(document, label);
    QList<Link> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Anchors without an href, such as named targets, are not links.
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            const int start = fragment.position();
            const int end = start + fragment.length();
            // For "<a href=x>one <b>two</b></a>" the two fragments share an href and meet end to
            // start, so they merge into one link. Adjacent anchors with different hrefs stay
            // separate.
            if (!links.isEmpty() && links.last().href == format.anchorHref() && links.last().end == start)
                links.last().end = end;
            else
                links.append({format.anchorHref(), QString(), start, end});
        }
    }
    // The text is read after merging, so a link's name covers all its fragments.
    for (Link& link : links)
        link.text = textBetween(document, link.start, link.end);
    return links;
}

// Where the characters from start to end are drawn, in the label's coordinates.
QRect linkArea(const QLabel* label, int start, int end)
{
    QTextDocument document;
    loadDocument(document, label);
    // This call lays the document out, so each block's layout has its lines before they are read
    // below.
    document.documentLayout()->documentSize();
    const QPoint origin = label->contentsRect().topLeft() + QPoint(label->margin(), label->margin());
    QRectF area;
    // Only blocks that start before `end` are visited, beginning with the block that holds
    // `start`.
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // Each line is clipped to the link, so a link wrapped over two lines adds two
            // rectangles and the result is their union.
            const int from = qMax(start, block.position() + line.textStart());
            const int to = qMin(end, block.position() + line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const qreal x1 = line.cursorToX(from - block.position());
            const qreal x2 = line.cursorToX(to - block.position());
            const QRectF part(qMin(x1, x2), line.y(), qAbs(x2 - x1), line.height());
            // Line positions are relative to their block, and the layout's position moves them
            // into document coordinates.
            area |= part.translated(layout->position());
        }
    }
    // The origin moves the rectangle from document coordinates into the label's, past the contents
    // offset and margin.
    return area.toAlignedRect().translated(origin);
}

// One link of an HTML label. It has no object of its own: it lives as long as the label's
// interface and the text it was read from.
class HtmlLinkAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    HtmlLinkAccessible(HtmlLabel* label, const Link& link)
        : m_label(label)
        , m_link(link)
    { }

    // The QPointer turns null when the label is destroyed, and the interface then reports itself
    // invalid.
    bool isValid() const override { return m_label; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_label ? m_label->window()->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_label); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? m_link.text : QString();
    }
    void setText(QAccessible::Text, const QString&) override { }
    QAccessible::Role role() const override { return QAccessible::Link; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.linked = true;
        // A hidden label, or one that no longer exists, makes the link invisible.
        if (!m_label || !m_label->isVisible())
            state.invisible = true;
        return state;
    }

    QRect rect() const override
    {
        if (!m_label)
            return {};
        const QRect area = linkArea(m_label, m_link.start, m_link.end);
        // The area is mapped to global coordinates because accessibility rectangles are screen
        // positions.
        return QRect(m_label->mapToGlobal(area.topLeft()), area.size());
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // Only the action interface is offered; any other type gives null.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Exactly what a click on the link does: the label announces it, and its handler decides.
    void doAction(const QString& action) override
    {
        // Like a mouse click, nothing happens while the label is disabled.
        if (action == pressAction() && m_label && m_label->isEnabled())
            emit m_label->linkActivated(m_link.href);
    }

private:
    QPointer<HtmlLabel> m_label;
    Link m_link;
};

// An HTML label: its text, read plainly, and its links as children. The children are read
// again whenever the label shows another text.
class HtmlLabelAccessible : public QAccessibleWidget
{
public:
    explicit HtmlLabelAccessible(HtmlLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    { }
    // The link interfaces this object registered are deleted along with it.
    ~HtmlLabelAccessible() override { dropLinks(); }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        // Without an explicit name, the HTML is reduced to its plain text with whitespace
        // collapsed.
        if (t == QAccessible::Name && text.isEmpty()) {
            QTextDocument document;
            document.setHtml(label()->text());
            text = document.toPlainText().simplified();
        }
        return text;
    }

    int childCount() const override { return int(links().size()); }

    QAccessibleInterface* child(int index) const override
    {
        // The ids come from links(), which rebuilds them first if the label's text has changed.
        const QList<QAccessible::Id>& ids = links();
        return index >= 0 && index < ids.size() ? QAccessible::accessibleInterface(ids[index]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const QList<QAccessible::Id>& ids = links();
        for (qsizetype i = 0; i < ids.size(); ++i) {
            // A child is found by comparing the registered interface for each id with the given
            // pointer.
            if (QAccessible::accessibleInterface(ids[i]) == child)
                return int(i);
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (const QAccessible::Id id : links()) {
            QAccessibleInterface* link = QAccessible::accessibleInterface(id);
            // Each link's rectangle is worked out when asked, so hit tests follow the label's
            // current layout.
            if (link && link->rect().contains(x, y))
                return link;
        }
        return nullptr;
    }

private:
    HtmlLabel* label() const { return static_cast<HtmlLabel*>(widget()); }

    const QList<QAccessible::Id>& links() const
    {
        // Comparing with the text last read makes the rebuild lazy: unchanged text reuses the
        // registered ids.
        if (label()->text() != m_readText) {
            dropLinks();
            m_readText = label()->text();
            // The old interfaces are dropped first, and each new link gets a freshly registered
            // interface whose id is kept.
            for (const Link& link : linksOf(label()))
                m_links.append(
                    QAccessible::registerAccessibleInterface(new HtmlLinkAccessible(label(), link)));
        }
        return m_links;
    }

    void dropLinks() const
    {
        for (const QAccessible::Id id : std::as_const(m_links)) {
            // Only ids that are still registered are deleted.
            if (QAccessible::accessibleInterface(id))
                QAccessible::deleteAccessibleInterface(id);
        }
        m_links.clear();
    }

    // These are mutable because const accessors such as childCount() refresh the cache.
    mutable QString m_readText;
    mutable QList<QAccessible::Id> m_links;
};

// The application's windows as Qt lists them, less the offscreen windows Qt Quick widgets
// render through: the user never sees them, and each would read as an empty frame.
class ApplicationAccessible : public QAccessibleApplication
{
public:
    int childCount() const override { return int(windows().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QObjectList list = windows();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list[index])
                                                 : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Children are matched by their object, so an interface with no object, such as a link,
        // gives -1.
        return child ? int(windows().indexOf(child->object())) : -1;
    }

private:
    static QObjectList windows()
    {
        QObjectList list;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Popup || window->type() == Qt::Desktop
                || window->inherits("QQuickWidgetOffscreenWindow"))
                continue;
            // Only windows whose accessible root has an object are listed.
            if (QAccessibleInterface* root = window->accessibleRoot(); root && root->object())
                list.append(root->object());
        }
        return list;
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("ClickLabel"))
        return new ClickLabelAccessible(static_cast<ClickLabel*>(object));
    if (className == QLatin1String("HtmlLabel"))
        return new HtmlLabelAccessible(static_cast<HtmlLabel*>(object));
    // The application's interface is replaced only for the application instance itself, and only
    // when it is a QGuiApplication.
    if (object == QCoreApplication::instance() && object->inherits("QGuiApplication"))
        return new ApplicationAccessible;
    return nullptr;
}

} // namespace

namespace Accessibility {

void install()
{
    // The static local runs its initialiser once, so repeated calls install the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace Accessibility
