#pragma once

#include "HarrowfinchError.h"

#include <QString>

#include <exception>
#include <utility>

// The default handling of an error that escapes an event handler: a modal error box titled
// with the application title, the program then carries on.
namespace ErrorBox {

// The executable's file name without folder, cut at its first ".", every letter after the
// first in lower case ("MyTool.v2" gives "Mytool").
QString applicationTitle(const QString& executablePath);
QString applicationTitle(); // of the running program

// Appends "." when the last character sorts after "." (so "…)" gets one, "…!" does not).
QString withFullStop(const QString& message);

void show(const QString& message);
// Shows the message of an exception that is currently being handled.
void showCurrentException();

// Wraps an event handler so that an exception it raises ends in the error box.
template<typename Handler>
auto guarded(Handler handler)
{
    return [handler = std::move(handler)](auto&&... args) {
        try {
            handler(std::forward<decltype(args)>(args)...);
        } catch (...) {
            showCurrentException();
        }
    };
}

} // namespace ErrorBox
