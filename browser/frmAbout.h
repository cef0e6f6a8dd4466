#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

// The About box: who wrote the program and whom to write to.
class frmAbout : public QDialog {
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent = nullptr);

    // The heading (an empty line, then the main programmer) and the credits list, line by line.
    static QString headingText();
    static QString creditsText();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QTextEdit *m_text2;
    QTextEdit *m_text1;
    QPushButton *m_cmdClose;
};
