#pragma once

#include "shell/optionslogic.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The Options window: the settings that have no other editor. Ok applies them and saves
// tarvex.ini at once; Cancel closes. From a network share the values can be looked at only.
class frmOptions : public QDialog {
    Q_OBJECT

public:
    explicit frmOptions(QWidget *parent = nullptr);

    // The controls' contents, and filling them.
    options::Values values() const;
    void showValues(const options::Values &values);

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdP2PHelp_Click();
    // "...": the folder chooser; a chosen folder is taken at once, whatever Ok or Cancel do later.
    void cmdBrowse_Click();
    // "...": `folder` is what the folder chooser returned (empty when cancelled).
    void takeBrowsedFolder(const QString &folder);

private:
    void Form_Load();

    QCheckBox *m_chkITunesFiles;
    QCheckBox *m_chkAllowP2P;
    QPushButton *m_cmdP2PHelp;
    QLineEdit *m_txtDefaultFolder;
    QPushButton *m_cmdBrowse;
    QComboBox *m_cboClickPlaylist;
    QComboBox *m_cboClickSong;
    std::array<QLineEdit *, options::kWidthBoxCount> m_widthBoxes{};
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
};
