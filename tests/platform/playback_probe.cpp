// Prints what playback of MP3 files (or, given "mp4", of MP4 audio files) lacks on this system, an
// empty line when nothing: run by playermodule_test under GStreamer plug-in folders of its choosing.
#include "platform/playermodule.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool mp4 = app.arguments().value(1) == QLatin1String("mp4");
    QTextStream(stdout) << platform::PlayerModule::program().missingComponent(mp4 ? platform::AudioFormat::Mp4
                                                                                 : platform::AudioFormat::Mp3)
                        << Qt::endl;
    return 0;
}
