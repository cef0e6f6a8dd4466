#pragma once

#include <QDialog>

class QPlainTextEdit;

// A help text shown next to the window that asked for it. The caller places the window first.
class frmInfo : public QDialog {
    Q_OBJECT

public:
    explicit frmInfo(QWidget *parent = nullptr);

    // Shows `info` modally; returns when the user has closed the window.
    void setInfo(const QString &info);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPlainTextEdit *m_txt;
};
