// tilo05: the cash register.
#include "program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    StartOptions options;
    options.programFile = QCoreApplication::applicationFilePath();
    // mid(1) drops the program's own name, so a start without arguments passes on an empty list.
    options.arguments = QCoreApplication::arguments().mid(1);
    return runTilo05(std::move(options));
}
