#pragma once

#include "platform/messagebox.h"

#include <QPointer>
#include <QWidget>

namespace platform {

// Modal QMessageBox captioned "Tarvex", over `parent` or, without one, over the active window.
class QtMessageBox : public IMessageBox {
public:
    explicit QtMessageBox(QWidget *parent = nullptr) : m_parent(parent) {}
    MessageAnswer show(MessageIcon icon, const QString &text, MessageButtons buttons = MessageButtons::Ok) override;

private:
    QPointer<QWidget> m_parent;
};

}  // namespace platform
