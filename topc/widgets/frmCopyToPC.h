#pragma once

#include "topc/widgets/mainviewstate.h"

#include <QDialog>
#include <QPointer>

class clsITunesDB;
class IFileExistsDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class frmTemplates;

// The Copy to PC window: where the copies go, how they are named, and the run. Not modal: the
// main window stays usable, and the run takes the main window's view and selection as they are
// when Transfer is pressed.
class frmCopyToPC : public QDialog {
    Q_OBJECT

public:
    frmCopyToPC(QWidget *owner, clsITunesDB &db, MainViewProvider mainView);
    ~frmCopyToPC() override;

    // The folder piece put behind the chosen folder: a playlist's folder name and "/",
    // "(Playlist name)/", or empty.
    QString strSelectedPlaylist;

    // The window became the active one: the folder box takes the stored folder (with the playlist
    // piece) when that changed since the box last took it; the controls are enabled.
    void activate();
    // The Transfer button.
    void runTransfer();
    bool isRunning() const { return m_running; }

    // Tests: the file-exists dialog to use instead of the window's own (not owned).
    void setFileExistsDialog(IFileExistsDialog *dialog) { m_fileExistsOverride = dialog; }

    QLineEdit *txtFolder() const { return m_txtFolder; }
    QLineEdit *txtFormat() const { return m_txtFormat; }
    QLabel *lblExample() const { return m_lblExample; }
    QPlainTextEdit *txtUsage() const { return m_txtUsage; }
    QPushButton *cmdBrowse() const { return m_cmdBrowse; }
    QPushButton *cmdTemplate() const { return m_cmdTemplate; }
    QPushButton *cmdExtract() const { return m_cmdExtract; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }
    frmTemplates *templates();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshExample();
    void browse();
    void chooseTemplate();
    void setControlsEnabled(bool enabled);

    clsITunesDB &m_db;
    MainViewProvider m_mainView;
    IFileExistsDialog *m_fileExistsOverride = nullptr;
    bool m_running = false;
    bool m_closeAfterRun = false;
    QString m_takenFolder;  // the stored folder and piece the box last took
    bool m_folderTaken = false;

    QLineEdit *m_txtFolder;
    QPushButton *m_cmdBrowse;
    QPlainTextEdit *m_txtUsage;
    QLabel *m_lblExample;
    QLineEdit *m_txtFormat;
    QPushButton *m_cmdTemplate;
    QPushButton *m_cmdExtract;
    QPushButton *m_cmdCancel;
    QPointer<frmTemplates> m_templates;
};
