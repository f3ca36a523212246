// The versions the update compares: the internet version from the published
// setuptilo.ver and the program version from the running program file.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace update {

// The first 19 characters of the third TAB field of the second line; empty
// when that line has fewer fields. Nothing for a file of fewer than two lines.
std::optional<QString> internetVersion(const QByteArray &content);

// A real time written "yyyy-mm-dd hh:mm:ss", nothing more or less. Anything
// else would be compared character by character as if it were one, and
// "GARBAGE" is greater than every date.
bool isVersionTime(const QString &version);

// The build time the installer carries in its header, which the maker's
// signature covers: the third line is exactly
// "# build-time: yyyy-mm-dd hh:mm:ss". Nothing when it is missing or not a time.
std::optional<QString> installerBuildTime(const QByteArray &head);

// The modification time of the program file, "yyyy-mm-dd hh:mm:ss".
QString programVersion(const QString &programFile);

// The version without blanks, "-" and ":" (2017-02-22 17:59:57 → 20170222175957).
QString versionKey(const QString &version);

// Strictly greater keys, compared character by character.
bool isNewer(const QString &internet, const QString &program);

}  // namespace update
