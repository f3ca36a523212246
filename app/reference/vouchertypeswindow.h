// "Definice dokladů": the voucher types of the workstation's centre edited on
// their working copy. The handlers call the copy and the export; the window
// only shows them.
#pragma once

#include "exportdialog.h"
#include "shell/busy.h"
#include "shell/dialogs.h"
#include "typegridmodel.h"

#include <QDialog>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

class QGroupBox;
class QPushButton;
class QTableView;
class QToolButton;

class VoucherTypesWindow : public QDialog {
    Q_OBJECT
public:
    explicit VoucherTypesWindow(QWidget *parent = nullptr);
    ~VoucherTypesWindow() override;

    // The copy edited from the next show on; none between uses.
    void setCopy(reference::WorkingCopy *copy);
    void setDialogs(shell::Dialogs *dialogs) { dialogs_ = dialogs; }

    // What tests put in place of the desktop: the export dialog, the file
    // dialog (empty when cancelled), the viewer and the busy window.
    std::function<std::optional<reference::ExportChoice>()> chooseExport;
    std::function<QString(const QString &suggested)> saveFileName;
    std::function<bool(const QString &path)> openFile;
    shell::BusyFactory makeBusy;
    // Where the files to view are written, for as long as the window lives.
    QString viewFolder() const;

    reference::TypeGridModel *model() const { return model_; }

    QGroupBox *typesGroup;
    QTableView *typesGrid;
    QToolButton *navFirst, *navPrior, *navNext, *navLast, *navInsert, *navDelete, *navPost, *navCancel;
    QPushButton *exportButton, *saveButton, *cancelButton;  // "Opsat", "Zapsat", "Storno"

    // Handlers.
    void prepareForShow();
    void restoreColumns();
    // False when the row was refused (the user was told; it stays in edit).
    bool postRow();
    // True when the user agreed to the delete.
    bool confirmDelete();
    void insertRow();
    void save();
    void exportTypes();
    void deleteRow();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void fitColumns();
    void moveTo(int row);
    void currentRowChanged(int row, int previous);
    void showError(const std::exception &e);
    void exportTable(const reference::ExportTable &table);

    shell::Dialogs *dialogs_;
    std::unique_ptr<shell::WidgetDialogs> ownDialogs_;
    reference::TypeGridModel *model_;
    bool extraColumn_ = false;
    bool reverting_ = false;
    std::unique_ptr<QTemporaryDir> viewDir_;
};
