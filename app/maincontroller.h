#pragma once

#include <QList>
#include <QObject>
#include <QString>

class frmMain;

// The answer to F5 while songs are being copied or the iPod updated.
inline const QString kBusyReadingAgainMessage =
    QStringLiteral("Tarvex is copying songs or updating the iPod right now. Press F5 again when that has finished.");

// Carries out the main window's commands: connects each to the subsystem that does its work and
// makes it available in the window. A command whose subsystem is not connected here stays
// unavailable (its controls disabled).
class MainController : public QObject {
    Q_OBJECT

public:
    explicit MainController(frmMain &window, QObject *parent = nullptr);

signals:
    // A failure that ends the program (the database could not be read again after an update).
    void programMustEnd(int exitCode);

private:
    void deleteSongs(const QList<qint32> &songs);
    // The Options window, modal; the song columns are shared out again when it has closed.
    void showOptions();
    void transferToPC();
    // The Copy to iPod window after the opening checks; the one open is shown again.
    void copyToIPod();
    // Withdraws the commands that update the iPod while an update runs, and gives them back after.
    void holdUpdateCommands(bool hold);
    void exportM3U(const QList<qint32> &songs);
    // F5: reads the database again and rebuilds the view, unless a copy or an update runs.
    void readAgain();

    frmMain &m_window;
    bool m_heldDelete = false;
    bool m_heldToIPod = false;
};
