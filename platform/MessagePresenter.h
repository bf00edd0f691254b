#pragma once

#include <QString>

#include <functional>

// Every message box of the program goes through here: a modal box with one OK button,
// centred in the available area of the primary screen. Tests install a hook that records
// every request instead of blocking, also one made while the program is ending. Once the
// program is ending (Quitting) no box is shown.
class MessagePresenter
{
public:
    enum class Icon { Information, Warning, Critical };

    struct Message
    {
        Icon icon;
        QString title;
        QString text;
    };

    using Hook = std::function<void(const Message&)>;

    static void show(Icon icon, const QString& title, const QString& text);

    // An empty hook restores the real box.
    static void setTestHook(Hook hook);
};
