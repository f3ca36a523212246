#include "dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

int WidgetDialogs::message(const MessageRequest &request)
{
    QMessageBox box(parent_);
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    switch (request.icon) {
    case DialogIcon::Information: box.setIcon(QMessageBox::Information); break;
    case DialogIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case DialogIcon::Stop: box.setIcon(QMessageBox::Critical); break;
    case DialogIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    QList<QAbstractButton *> buttons;
    for (qsizetype i = 0; i < request.buttons.size(); ++i)
        buttons << box.addButton(request.buttons.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
    box.exec();
    const qsizetype index = buttons.indexOf(box.clickedButton());
    return index < 0 ? 0 : static_cast<int>(index) + 1;
}

std::optional<QString> WidgetDialogs::input(const InputRequest &request)
{
    QDialog dialog(parent_);
    dialog.setWindowTitle(request.caption);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(request.prompt, &dialog));
    auto *edit = new QLineEdit(&dialog);
    edit->setMinimumWidth(260);
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(request.okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(request.cancelButton, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}

}  // namespace shell
