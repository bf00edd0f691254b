#pragma once

#include <QString>

// Mark-up from a server cut down to what Qt's rich text reads and lays out in bounded time. Qt's
// HTML reader takes time that grows with the square of the nesting (64 KiB of open <b> or
// <ul><li> tags: seconds to minutes), and its layout with the number of paragraphs and line
// breaks; a style sheet costs its rules times the elements, a long run of combining marks the
// square of its length. A notice of a few lines needs none of that.
namespace BoundedMarkup {

// Open elements at most; deeper tags are dropped, their text kept. Only a <b> or <strong> with
// no bold element open, and an <a> with no link open, still go in: one level each.
inline constexpr int kMaxDepth = 16;
// Start tags kept at most, line breaks and paragraphs included.
inline constexpr int kMaxElements = 512;
// Line breaks and paragraph starts (<br>, <p>, <li>, <td>, <div>, ...) kept at most; later ones
// become a space.
inline constexpr int kMaxBreaks = 256;
// Combining marks and format characters after one base character; more are dropped (the
// stream-safe limit of Unicode's normalisation report).
inline constexpr int kMaxMarks = 30;

// The text as mark-up in which every tag is one the reader knows, written out in full and
// balanced: the elements above within the bounds; comments, declarations, <style>, <script>
// and <title> with their content, and unknown tags dropped (their text kept); a '<' that starts
// no tag escaped; numeric character references written as the characters they stand for.
QString of(const QString& html);

} // namespace BoundedMarkup
