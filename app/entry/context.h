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
    QString workingTable;                        // the workstation's working table
    QStringList receiptTypes, expenditureTypes;  // type entries of the centre
    int currentLine = 1;                         // the line being entered
    QString vys;                                 // "Vystavuje"
    QString idnt;                                // "Identifikátor pokladny"
    QString cst;                                 // "Středisko" of the settings
    QString currentCentre;                       // the centre in force
    bool eetActive = false;                      // "aktivní EET"
    bool viewMode = false;                       // a stored line is shown (main window's viewState 2)
    QString programDir;                          // regpost, its files and seznamic.txt
    QString settingsFile;                        // the program's own settings file
    shell::BusyFactory makeBusy;                 // the busy window
};

}  // namespace entry
