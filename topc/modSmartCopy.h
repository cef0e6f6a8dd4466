#pragma once

#include "platform/keepresponsive.h"
#include "topc/songsource.h"

#include <QString>

// Copying one song file to the PC, with the choices offered when a file already stands at the
// target.

enum class FileExistsAction { Overwrite, OverwriteAll, Rename, Skip, SkipAll };

struct FileExistsAnswer {
    FileExistsAction action = FileExistsAction::Skip;
    QString actionData;  // the new file name, for Rename
};

// The file-exists dialog as the copy sees it: the window asks the user, tests and the command line
// answer from a script or an option.
class IFileExistsDialog {
public:
    virtual ~IFileExistsDialog() = default;
    // A file named `fileName` (name and extension) exists at the target: what now?
    virtual FileExistsAnswer ask(const QString &fileName) = 0;
};

// A name the Rename choice may take: not empty, no separator, no "..", so the renamed copy stays
// in the target's folder; no control character, and no longer than a file system takes.
bool isAcceptableRenameName(const QString &name);

// Clears the all-choices (Overwrite All, Skip All) of the previous transfer.
void resetSmartCopy();
bool overwriteAllChosen();
bool skipAllChosen();

struct SmartCopyResult {
    bool copied = false;
    QString target;  // where the copy went (the renamed target after a Rename)
    QString errors;  // the error lines, each ended by CR LF; empty when none
    qint64 bytesCopied = 0;
};

// Copies `source` (a song file on the iPod) to `target` (its folder exists), asking `dialog` when
// a file stands at the target. Errors are gathered, not shown: the caller reports them. A source
// that cannot be opened as a regular file (without links below the iPod's root, when given) is
// missing.
SmartCopyResult smartCopy(const SongSource &source, const QString &target, IFileExistsDialog &dialog,
                          const platform::KeepResponsive &keepResponsive = {});

// The error line of a song whose file `source` is not on the iPod.
QString missingSourceError(const QString &source);

// The message a failing copy shows: "Error(s) ocurred while transferring..." and the error lines.
QString smartCopyErrorMessage(const QString &errors);
