// seznamic.txt: remembered tax IDs, one "DIČ;identification" per line,
// lines ending CR LF. Written in UTF-8; files from the Windows program in
// windows-1250 are read as well.
#pragma once

#include <QString>
#include <QStringList>

namespace entry {

// The lines of the file; empty when it does not exist.
QStringList loadTaxIds(const QString &path);
// Writes the lines, each ended by CR LF. Throws std::runtime_error with the
// path and the system's reason.
void saveTaxIds(const QString &path, const QStringList &lines);
// The first line whose tax ID equals taxId (case counts) takes the new
// identification; without one a line is appended. Creates the file.
void rememberTaxId(const QString &path, const QString &taxId, const QString &identification);

}  // namespace entry
