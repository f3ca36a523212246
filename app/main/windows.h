// The windows the program keeps for its whole run besides the main window.
// Until their own parts of the program arrive they are empty frames.
#pragma once

#include <QDialog>

#define POKLADNA_FRAME(Name, Caption)                                                                                  \
    class Name : public QDialog {                                                                                      \
    public:                                                                                                            \
        explicit Name(QWidget *parent = nullptr) : QDialog(parent) { setWindowTitle(QStringLiteral(Caption)); }        \
    };

POKLADNA_FRAME(TQRLabelsForm, "Pokladní doklad")
POKLADNA_FRAME(TQuickReport4, "Seznam dokladů")
POKLADNA_FRAME(Tdefinice, "Definice typů dokladů")
POKLADNA_FRAME(Ttpoklkniha, "Pokladní kniha")
POKLADNA_FRAME(TForm4, "Seznam DIČ")

#undef POKLADNA_FRAME
