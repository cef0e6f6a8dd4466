// tarvex: the window program. Its own folder decides where the iPod is.

#include "app/maincontroller.h"
#include "browser/frmMain.h"
#include "platform/desktop.h"
#include "platform/filedialogs.h"
#include "platform/messagebox.h"
#include "platform/qt/qtdesktop.h"
#include "platform/qt/qtfiledialogs.h"
#include "platform/qt/qtmessagebox.h"
#include "shell/LogoScreen.h"
#include "shell/programend.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvex"));

    // The program ends when its last window closes, a progress window included.
    ProgramEnd programEnd;

    platform::QtMessageBox messageBox;
    platform::installMessageBox(&messageBox);
    platform::QtDesktop desktop;
    platform::installDesktop(&desktop);
    platform::QtFileDialogs fileDialogs;
    platform::installFileDialogs(&fileDialogs);

    frmMain mainWindow;
    LogoScreen splash(&mainWindow, [&mainWindow] { return mainWindow.beginITunesDBParse(); });
    mainWindow.setSplash(&splash);
    MainController controller(mainWindow);
    QObject::connect(&controller, &MainController::programMustEnd, &app, [](int exitCode) { QCoreApplication::exit(exitCode); });

    // A failed start-up has told the user why; the program ends without showing its window.
    if (!splash.load())
        return 1;
    const int exitCode = QApplication::exec();
    platform::installMessageBox(nullptr);
    platform::installDesktop(nullptr);
    platform::installFileDialogs(nullptr);
    return exitCode;
}
