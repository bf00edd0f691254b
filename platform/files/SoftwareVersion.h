#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <optional>

// A four-part version major.minor.release.build, each part 0-65535: read from text, written
// back, formatted, and compared. The version reader, the update check and their callers all go
// through it.
struct SoftwareVersion
{
    std::array<quint16, 4> parts {};

    // Exactly four dot-separated runs of ASCII digits (leading zeros allowed), with spaces,
    // tabs and line ends around the whole ignored; nothing else.
    static std::optional<SoftwareVersion> parse(QStringView text);
    // The parts without leading zeros: "01.0.2.0" reads back as "1.0.2.0".
    QString toString() const;
    // printf-like substitution done by our own code, integer conversions only: "%d", "%i",
    // "%u", "%x", "%X", "%o" (with optional "-" or "0" flag and a width) take the four parts in
    // order; "%%" gives "%". Anything else, and conversions past the fourth, stay as written.
    QString format(const QString& fmt) const;

    friend bool operator==(const SoftwareVersion&, const SoftwareVersion&) = default;
};

// Whether candidate is a later version than current: the first part that differs decides,
// major first, as numbers ("1.0.1.10" is newer than "1.0.1.9").
bool isNewer(const SoftwareVersion& candidate, const SoftwareVersion& current);
