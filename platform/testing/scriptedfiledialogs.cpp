/*
 * Every dialog call appends to opened() and takes at most one queued answer. An empty queue gives
 * an empty answer, which callers read as cancel.
 */
#include "platform/testing/scriptedfiledialogs.h"

namespace platform {

ScriptedFileDialogs::ScriptedFileDialogs() { installFileDialogs(this); }

ScriptedFileDialogs::~ScriptedFileDialogs()
{
    if (&fileDialogs() == this)
        installFileDialogs(nullptr);
}

QString ScriptedFileDialogs::chooseFolder(QObject *owner, const QString &startFolder)
{
    m_opened.append({true, owner, startFolder, {}});
    return m_answers.isEmpty() ? QString() : m_answers.dequeue();
}

QStringList ScriptedFileDialogs::openFileNames(QObject *owner, const QStringList &filters)
{
    // Filters are recorded joined with ";;", Qt's filter separator.
    m_opened.append({false, owner, {}, filters.join(QStringLiteral(";;"))});
    const QString answer = m_answers.isEmpty() ? QString() : m_answers.dequeue();
    // Empty lines are dropped: "/a\n\n/b" gives two paths, and an empty answer gives an empty
    // list.
    return answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString ScriptedFileDialogs::saveFileName(QObject *owner, const QString &fileName, const QString &filterName,
                                          const QString &pattern)
{
    // Records the filter as it would read, e.g. "Songs (*.mp3)".
    m_opened.append({false, owner, fileName, QStringLiteral("%1 (%2)").arg(filterName, pattern)});
    return m_answers.isEmpty() ? QString() : m_answers.dequeue();
}

}  // namespace platform
