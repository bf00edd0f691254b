#pragma once

#include <QString>

// Rich text that loads nothing. Qt's rich text fetches what mark-up names: pictures (<img>,
// background attributes, CSS url()) and style sheets (<link>), from any path, file:, qrc: or
// data: address, and reads a named file whole, even a FIFO or /dev/zero. Text from a server
// must never reach the disk or the memory that way.
namespace InertHtml {

// The same text rebuilt from what it shows: paragraphs (margins and indent up to 100 px each,
// alignment), line breaks, bold, italic, underlined and struck-out text, text colour and size
// (up to 36 pt or 48 px),
// sub- and superscript, and links. Nothing else survives: a picture leaves its alternative text,
// a table or a list its paragraphs, and an empty paragraph nothing. The mark-up is first cut to
// its bounds (BoundedMarkup), so reading it and laying the result out take bounded time, then
// read by a document that loads no resource; the result names none, so a label given it loads
// nothing either.
QString fromHtml(const QString& html);

} // namespace InertHtml
