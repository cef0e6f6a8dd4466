// tarvex: the window program. Its own folder decides where the iPod is.

#include "app/maincontroller.h"
#include "app/mediaplayerhookup.h"
#include "app/playbackstart.h"
#include "browser/frmMain.h"
#include "platform/bundledplugins.h"
#include "platform/desktop.h"
#include "platform/filedialogs.h"
#include "platform/messagebox.h"
#include "platform/qt/qtdesktop.h"
#include "platform/qt/qtfiledialogs.h"
#include "platform/qt/qtmessagebox.h"
#include "platform/sound/systemmixer.h"
#include "shell/widgets/LogoScreen.h"
#include "shell/widgets/programend.h"
#include "ui/pictures.h"

#include <QApplication>

#include <memory>

int main(int argc, char **argv)
{
    platform::useBundledPlugins();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvex"));
    // Every window carries the program's icon; the desktop matches the windows to tarvex.desktop.
    QApplication::setWindowIcon(pictures::program());
    QGuiApplication::setDesktopFileName(QStringLiteral("tarvex"));

    // The program ends when its last window closes, a progress window included.
    ProgramEnd programEnd;

    platform::QtMessageBox messageBox;
    platform::installMessageBox(&messageBox);
    platform::QtDesktop desktop;
    platform::installDesktop(&desktop);
    platform::QtFileDialogs fileDialogs;
    platform::installFileDialogs(&fileDialogs);

    // The audio device is made when the first song is played, so that neither the start nor a
    // program that never plays loads the sound system; it outlives the window.
    std::unique_ptr<platform::IAudioBackend> audio;
    platform::SystemMixer mixer;
    frmMain mainWindow;
    MediaPlayerHookup player(mainWindow, mixer);
    LogoScreen splash(&mainWindow, [&mainWindow, &player, &audio] {
        const bool started = mainWindow.beginITunesDBParse();
        // Playback that cannot work says what the system lacks instead of staying silent.
        if (started)
            startPlayback(player, audio, &mainWindow);
        return started;
    });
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
