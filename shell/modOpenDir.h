#pragma once

#include <QObject>
#include <QString>

// The folder chooser shared by the windows. They all share the folder it returned last.

// Opens the platform's folder chooser, owned by `owner`, starting at the folder returned last
// (or at its default). Returns the chosen folder, or empty when cancelled; either becomes
// lastBrowsedFolder.
QString browseForFolder(QObject *owner);

QString lastBrowsedFolder();
// Tests only: a fresh start.
void setLastBrowsedFolder(const QString &folder);
