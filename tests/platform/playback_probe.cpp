// Prints what MP3 playback lacks on this system (an empty line when nothing): run by
// playbacksupport_test under GStreamer plug-in folders of its choosing.
#include "platform/multimedia/playbacksupport.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << platform::missingPlaybackComponent() << Qt::endl;
    return 0;
}
