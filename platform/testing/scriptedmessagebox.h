#pragma once

#include "platform/messagebox.h"

#include <QList>
#include <QQueue>

namespace platform {

// Answers message boxes for a test. It installs itself for its lifetime (and restores the stderr
// default when destroyed), records every box shown and answers from the queued answers; with the
// queue empty an Ok box is answered Ok and a question No.
class ScriptedMessageBox : public IMessageBox {
public:
    struct Shown {
        MessageIcon icon;
        QString text;
        MessageButtons buttons;
    };

    ScriptedMessageBox();
    ~ScriptedMessageBox() override;
    ScriptedMessageBox(const ScriptedMessageBox &) = delete;
    ScriptedMessageBox &operator=(const ScriptedMessageBox &) = delete;

    void queueAnswer(MessageAnswer answer) { m_answers.enqueue(answer); }
    MessageAnswer show(MessageIcon icon, const QString &text, MessageButtons buttons = MessageButtons::Ok) override;

    const QList<Shown> &shown() const { return m_shown; }
    // The text of the last box, empty when none was shown.
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    void clear();

private:
    QList<Shown> m_shown;
    QQueue<MessageAnswer> m_answers;
};

}  // namespace platform
