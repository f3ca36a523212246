// "Export tabulky": the format (Word preselected) and what to do with the
// file: save it where the user chooses, or view it.
#pragma once

#include "exporttable.h"

#include <QDialog>

#include <optional>

class QListWidget;
class QPushButton;

namespace reference {

enum class ExportAction { Save, View };

struct ExportChoice {
    ExportFormat format = ExportFormat::Word;
    ExportAction action = ExportAction::View;
};

class ExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExportDialog(QWidget *parent = nullptr);

    QListWidget *formats;
    QPushButton *saveButton;  // "Export &do souboru"
    QPushButton *viewButton;  // "&Prohlížet"
    QPushButton *cancelButton;

    ExportFormat format() const;
    void setFormat(ExportFormat format);
    // The choice once a button closed the dialog.
    std::optional<ExportChoice> choice() const { return choice_; }

private:
    void choose(ExportAction action);
    std::optional<ExportChoice> choice_;
};

}  // namespace reference
