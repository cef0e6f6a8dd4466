#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The small modal dialog that asks for one new tag value of the selected rows of the import list.
// It can only be left with Ok (or Enter) or ESC; ESC leaves dataValue empty, which changes nothing.
class frmGetInfo : public QDialog {
    Q_OBJECT

public:
    explicit frmGetInfo(QWidget *owner);

    // The name of the value asked for ("Artist") and, around exec(), the value shown when the
    // dialog opens and the value entered when it closes (empty after ESC).
    QString dataName;
    QString dataValue;

    // A value that `accepts` refuses is not taken: Ok shows `refusal` and the dialog stays open so
    // that the user can correct it. An empty value is always taken (it changes nothing).
    void setValueCheck(std::function<bool(const QString &)> accepts, const QString &refusal);

    // Fills the label, caption and text box from dataName and dataValue, centres the dialog on its
    // owner and shows it modally.
    int exec() override;

    QLabel *label() const { return m_label; }
    QLineEdit *txtValue() const { return m_txtValue; }
    QPushButton *cmdChange() const { return m_cmdChange; }

public slots:
    void accept() override;  // Ok, Enter
    void reject() override;  // ESC

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_label;
    QLineEdit *m_txtValue;
    QPushButton *m_cmdChange;
    QLabel *m_Label1;
    std::function<bool(const QString &)> m_accepts;
    QString m_refusal;
    bool m_leaving = false;
};
