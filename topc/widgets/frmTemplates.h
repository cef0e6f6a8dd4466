#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// The template chooser: the ready-made filename templates in their example form. Hidden, not
// discarded, between uses, so the earlier choice stays; the close box discards the choice.
class frmTemplates : public QDialog {
    Q_OBJECT

public:
    explicit frmTemplates(QWidget *parent = nullptr);

    // Shows the chooser modally; the chosen template, or empty when nothing was chosen.
    QString choose();
    QString selectedTemplate() const { return m_selectedTemplate; }

    QListWidget *lstTemplates() const { return m_lstTemplates; }
    QPushButton *cmdOk() const { return m_cmdOk; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void activate();
    void select();

    QListWidget *m_lstTemplates;
    QPushButton *m_cmdOk;
    QPushButton *m_cmdCancel;
    QLabel *m_lblNote;
    QString m_selectedTemplate;
};
