#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writes values into a Windows-style initialisation file the way the Windows profile functions
// do, touching only what must change, because the file is the user's and may hold other
// programs' sections:
//
// - Section and key names match without regard to case or surrounding blanks; a name already in
//   the file keeps its spelling, a new one is written as given, without surrounding blanks.
// - An existing key's line is rewritten in place as "<key as in file>=<value>", keeping its line
//   end; when it already holds the value the line is left alone. A line without "=" that is
//   only the key's name is that key. Only the first of duplicate sections and the first of
//   duplicate keys count.
// - A new key goes right after the last key line of its section (a non-blank, non-comment line;
//   with or without "="), or right after the section line when there is none.
// - A new section goes at the end of the file, after a CR LF when the file does not end in a
//   line break.
// - Every line the write adds ends in CR LF; all other bytes stay as they are.
// - Lines whose first non-blank character is ';' are comments.
// - Encodings: a UTF-16LE byte-order mark keeps the file UTF-16LE, a UTF-8 mark keeps UTF-8;
//   a file without a mark, and a new file, use the locale's codeset (no mark).
//
// Values are written as given: the caller trims them. A section name, key name or value that
// holds a line break (CR or LF) is refused with HarrowfinchError; nothing is written then.
namespace IniFile {

struct Entry
{
    QString key;
    QString value;
};

// The file's new bytes after writing the entries in order into the section. Pure: the
// original may be empty (a new file) and may hold any bytes.
QByteArray withValues(const QByteArray& original, const QString& section, const QList<Entry>& entries);
QByteArray withValue(const QByteArray& original, const QString& section, const QString& key,
                     const QString& value);

// Writes the entries into the file at path, all of them in one replacement of the file: a
// temporary file beside it is written, flushed and renamed over it, so a failure or a crash
// leaves either the old or the new content. Nothing is written when no byte would change. An
// existing file keeps its mode, and its owner and group where the saver may set them (root);
// a file created here is readable and writable by its owner only, since it may hold a secret.
// Raises HarrowfinchError("Unable to write to " + path + ...) when the file cannot be read or
// written or a name or value holds a line break; the file is then as it was.
void writeValues(const QString& path, const QString& section, const QList<Entry>& entries);

} // namespace IniFile
