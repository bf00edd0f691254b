#pragma once

#include <QTabWidget>
#include <QWidget>
#include <optional>

// A ribbon along the top of a window: tabs of captioned groups of large buttons, drawn light
// and flat. The tab headers can be hidden, leaving only the groups of the current tab.
class Ribbon : public QTabWidget
{
    Q_OBJECT
    Q_PROPERTY(bool showTabHeaders READ showTabHeaders WRITE setShowTabHeaders)

public:
    explicit Ribbon(QWidget* parent = nullptr);

    bool showTabHeaders() const { return m_showTabHeaders; }
    void setShowTabHeaders(bool show);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_showTabHeaders = true;
};

// One group of a ribbon tab: its buttons side by side (laid out by the group's own layout),
// its caption centred underneath, a thin separator on its right. A group shows its own
// caption when one was set, even an empty one, and otherwise the caption of its toolbar.
class RibbonGroup : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(QString toolbarCaption READ toolbarCaption WRITE setToolbarCaption)

public:
    explicit RibbonGroup(QWidget* parent = nullptr);

    QString caption() const { return m_caption.value_or(QString()); }
    void setCaption(const QString& caption);
    QString toolbarCaption() const { return m_toolbarCaption; }
    void setToolbarCaption(const QString& caption);

    // The text drawn under the buttons.
    QString shownCaption() const { return m_caption.value_or(m_toolbarCaption); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateMargins();

    std::optional<QString> m_caption;
    QString m_toolbarCaption;
};
