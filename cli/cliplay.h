#pragma once

#include <QStringList>
#include <QTextStream>

class clsITunesDB;

// `play INDEX...`: plays the songs one after another through the window's player, printing each
// song's line as it starts and the track time every second, until the last one ends.
int playSongs(clsITunesDB &db, const QStringList &args, QTextStream &out, QTextStream &err);
