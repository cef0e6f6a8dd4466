#pragma once

#include "topc/modSmartCopy.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The file-exists dialog: what to do with a file that already stands where a copy goes. Only its
// buttons end it; Rename keeps it open until the name stays in the folder.
class frmSmartCopy : public QDialog, public IFileExistsDialog {
    Q_OBJECT

public:
    explicit frmSmartCopy(QWidget *parent = nullptr);

    FileExistsAnswer ask(const QString &fileName) override;

    QLineEdit *txtRename() const { return m_txtRename; }
    QPushButton *button(const QString &name) const;  // cmdRename, cmdOverwrite, ...

public slots:
    void reject() override {}  // no Esc, no close box: a choice must be made

private:
    void choose(FileExistsAction action);

    QLabel *m_lblMessage;
    QLineEdit *m_txtRename;
    FileExistsAction m_action = FileExistsAction::Skip;
    QString m_actionData;
};
