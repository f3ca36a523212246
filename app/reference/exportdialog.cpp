/*
 * Builds the dialog that asks for an export format and an action. Both buttons and a double click
 * on a format end in choose(), which stores the pair and accepts; Storno rejects and leaves the
 * choice empty. The clipboard can be saved to but not viewed, and this rule is kept both in the
 * button's state and in choose().
 */
#include "exportdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace reference {

ExportDialog::ExportDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Export tabulky"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Formát:"), this));
    formats = new QListWidget(this);
    formats->setObjectName(QStringLiteral("formats"));
    for (const ExportFormat f : exportFormats()) {
        auto *item = new QListWidgetItem(formatName(f), formats);
        // The format travels with the item, so format() does not depend on the row's position.
        item->setData(Qt::UserRole, static_cast<int>(f));
    }
    layout->addWidget(formats);
    auto *buttons = new QHBoxLayout;
    saveButton = new QPushButton(QStringLiteral("Export &do souboru"), this);
    viewButton = new QPushButton(QStringLiteral("&Prohlížet"), this);
    cancelButton = new QPushButton(QStringLiteral("Storno"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    viewButton->setObjectName(QStringLiteral("viewButton"));
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(viewButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    viewButton->setDefault(true);
    connect(saveButton, &QPushButton::clicked, this, [this] { choose(ExportAction::Save); });
    connect(viewButton, &QPushButton::clicked, this, [this] { choose(ExportAction::View); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(formats, &QListWidget::itemDoubleClicked, this, [this] { choose(ExportAction::View); });
    // The clipboard is no file to view.
    connect(formats, &QListWidget::currentRowChanged, this,
            [this] { viewButton->setEnabled(format() != ExportFormat::Clipboard); });
    // Comes after the connections, so that the row change also sets the state of the view button.
    setFormat(ExportFormat::Word);
}

ExportFormat ExportDialog::format() const
{
    const QListWidgetItem *item = formats->currentItem();
    // Without a current item the answer is Word, the same as the preselection.
    return item ? static_cast<ExportFormat>(item->data(Qt::UserRole).toInt()) : ExportFormat::Word;
}

void ExportDialog::setFormat(ExportFormat format)
{
    formats->setCurrentRow(static_cast<int>(exportFormats().indexOf(format)));
}

void ExportDialog::choose(ExportAction action)
{
    // A double click gets here even while the view button is disabled.
    if (action == ExportAction::View && format() == ExportFormat::Clipboard)
        return;
    // Stored before accept(), so the choice is there when the dialog reports its result.
    choice_ = ExportChoice{format(), action};
    accept();
}

}  // namespace reference
