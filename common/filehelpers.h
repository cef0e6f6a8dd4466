#pragma once

#include <QString>

// The folder and file helpers shared by the database's writers and the copies to and from the iPod.

// Creates every missing folder along `path` up to its last "/" (the text after it, a file name,
// is not created).
void createFolders(const QString &path);

