// seznamic.txt: remembered tax IDs, one "DIČ;identification" per line,
// lines ending CR LF. The Windows programs of the suite share the file in
// windows-1250; it is written back in the encoding it was read in, a new
// file in UTF-8.
#pragma once

#include <QString>
#include <QStringList>

namespace entry {

// The lines of the file, empty ones dropped; nothing when it does not exist.
QStringList loadTaxIds(const QString &path);
// Writes the lines, each ended by CR LF, empty ones dropped, in the encoding
// of the file they replace. Throws std::runtime_error with the path and the
// reason (the system's, or a character windows-1250 cannot hold); the file
// is then left as it was.
void saveTaxIds(const QString &path, const QStringList &lines);
// The first line whose tax ID equals taxId (case counts) takes the new
// identification; without one a line is appended. Creates the file.
void rememberTaxId(const QString &path, const QString &taxId, const QString &identification);

}  // namespace entry
