// tilo05: the cash register.
#include "entry/wiring.h"
#include "shell/singleinstance.h"
#include "shell/tform1.h"
#include "windows.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnel05 - pokladna"));
    QApplication::setApplicationDisplayName(QString());
    QApplication::setQuitOnLastWindowClosed(true);

    // A second start brings the running one to the front and ends silently.
    shell::SingleInstance instance(shell::instanceKey(QStringLiteral("Varnel05 - pokladna")));
    if (!instance.claim())
        return 0;

    StartOptions options;
    options.programFile = QCoreApplication::applicationFilePath();
    options.arguments = QCoreApplication::arguments().mid(1);
    auto Form1 = std::make_unique<TForm1>(options);
    QObject::connect(&instance, &shell::SingleInstance::raiseRequested, Form1.get(), [&] {
        if (Form1->isMinimized())
            Form1->showNormal();
        Form1->raise();
        Form1->activateWindow();
    });
    if (!Form1->FormCreate())
        return 1;
    TQRLabelsForm QRLabelsForm(Form1.get());
    entry::attachEntryWindow(*Form1);
    TQuickReport4 QuickReport4(Form1.get());
    Tdefinice definice(Form1.get());
    Ttpoklkniha tpoklkniha(Form1.get());
    TForm4 Form4(Form1.get());

    Form1->loadStoredSettings();
    Form1->show();
    Form1->FormShow();
    const int rc = QApplication::exec();
    Form1.reset();
    return rc;
}
