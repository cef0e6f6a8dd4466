// Prints what playback of MP3 files (or, given "mp4", "wav" or "aiff", of those) lacks on this system, an
// empty line when nothing: run by playermodule_test under GStreamer plug-in folders of its choosing.
#include "platform/playermodule.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The kind of song by a file name of that kind: "mp3", "mp4", "wav", "aiff".
    const platform::AudioFormat format = platform::audioFormatOfFile(QStringLiteral("song.") + app.arguments().value(1));
    QTextStream(stdout) << platform::PlayerModule::program().missingComponent(format) << Qt::endl;
    return 0;
}
