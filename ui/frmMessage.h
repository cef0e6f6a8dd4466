#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// A longer message with a scroll bar and "Ok", such as the list of files that could not be read.
// The caller sets the text and shows it modally.
class frmMessage : public QDialog {
    Q_OBJECT

public:
    explicit frmMessage(QWidget *parent = nullptr);

    void setText(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPlainTextEdit *m_text;
    QPushButton *m_cmdOk;
};
