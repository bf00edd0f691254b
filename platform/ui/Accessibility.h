#pragma once

// What a screen reader is given beyond Qt's own interfaces:
// - a clickable label (ClickLabel) is a link, or a picture when it shows one, with a Press
//   action that runs what a left click runs;
// - every link of an HTML label (HtmlLabel) is a link object of its own under the label, named
//   by its text, whose Press action does what a click on it does (the label emits the same
//   linkActivated). Qt's AT-SPI bridge has no hypertext interface to offer them otherwise;
// - the application's top-level list leaves out the offscreen windows of Qt Quick widgets (the
//   embedded browser's), which are never shown: the view itself carries their content.
namespace Accessibility {

// Installs these interfaces; later calls do nothing.
void install();

} // namespace Accessibility
