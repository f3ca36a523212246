// What the entry window takes from the main window: the connection, the
// working table, the type lists, the settings and the current line.
#pragma once

#include "db/db.h"
#include "shell/busy.h"

#include <QString>
#include <QStringList>

namespace entry {

struct EntryContext {
    db::Connection *connection = nullptr;
    QString pracovnitab;          // the workstation's working table
    QStringList typyP, typyV;     // type entries of the centre
    int aktradek = 1;             // the line being entered
    QString vys;                  // "Vystavuje"
    QString idnt;                 // "Identifikátor pokladny"
    QString cst;                  // "Středisko" of the settings
    QString aktstredisko;         // the centre in force
    bool aktivniEet = false;      // "aktivní EET"
    bool viewMode = false;        // a stored line is shown (main window's Tag 2)
    QString programDir;           // regpost, its files and seznamic.txt
    QString settingsFile;         // the program's own settings file
    shell::BusyFactory makeBusy;  // the busy window
};

}  // namespace entry
