/*
 * Logs each box shown and answers from the queue first.
 */
#include "platform/testing/scriptedmessagebox.h"

namespace platform {

ScriptedMessageBox::ScriptedMessageBox() { installMessageBox(this); }

ScriptedMessageBox::~ScriptedMessageBox()
{
    if (&messageBox() == this)
        installMessageBox(nullptr);
}

MessageAnswer ScriptedMessageBox::show(MessageIcon icon, const QString &text, MessageButtons buttons)
{
    m_shown.append({icon, text, buttons});
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    // With nothing queued, only a YesNo question gets No; every other button set gets Ok.
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

void ScriptedMessageBox::clear()
{
    m_shown.clear();
    // Clearing drops any queued answers as well as the record.
    m_answers.clear();
}

}  // namespace platform
