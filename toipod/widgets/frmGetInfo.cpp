/*
 * Builds and runs the one-value tag dialog: exec fills the prompt from dataName and dataValue,
 * accept runs the optional value check before taking the entry, and reject empties dataValue. exec
 * clears m_leaving and only accept and reject set it, so closeEvent refuses any other close while
 * the dialog is open.
 */
#include "toipod/widgets/frmGetInfo.h"

#include "platform/messagebox.h"
#include "ui/twips.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmGetInfo::frmGetInfo(QWidget *owner)
    // A fixed tool window without minimise, maximise or close box, and so without a task-bar entry.
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_label(new QLabel(this)),
      m_txtValue(new QLineEdit(this)),
      m_cmdChange(new QPushButton(QStringLiteral("Ok"), this)),
      m_Label1(new QLabel(QStringLiteral("(Press ESC to exit this window without setting a new value)"), this))
{
    setObjectName(QStringLiteral("frmGetInfo"));
    setFont(tahoma());
    m_label->setObjectName(QStringLiteral("label"));
    m_txtValue->setObjectName(QStringLiteral("txtValue"));
    m_cmdChange->setObjectName(QStringLiteral("cmdChange"));
    m_cmdChange->setToolTip(QStringLiteral("Click here to set the new value"));
    m_cmdChange->setDefault(true);
    m_Label1->setObjectName(QStringLiteral("Label1"));

    auto *layout = new QVBoxLayout(this);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_label);
    auto *row = new QHBoxLayout;
    row->addWidget(m_txtValue, 1);
    row->addWidget(m_cmdChange);
    layout->addLayout(row);
    layout->addWidget(m_Label1);
    m_txtValue->setMinimumWidth(tw(3600));

    connect(m_cmdChange, &QPushButton::clicked, this, &frmGetInfo::accept);
}

void frmGetInfo::setValueCheck(std::function<bool(const QString &)> accepts, const QString &refusal)
{
    m_accepts = std::move(accepts);
    m_refusal = refusal;
}

int frmGetInfo::exec()
{
    m_label->setText(QStringLiteral("Enter the new ") + dataName + QLatin1Char(':'));
    setWindowTitle(QStringLiteral("Tarvex - Change ") + dataName);
    m_txtValue->setText(dataValue);
    m_txtValue->selectAll();
    m_txtValue->setFocus();
    m_leaving = false;
    // Resizes for the new label text first, so the rect() used to centre the dialog below is its
    // final size.
    adjustSize();
    if (QWidget *owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
    return QDialog::exec();
}

void frmGetInfo::accept()
{
    const QString value = m_txtValue->text();
    // An empty entry skips the check and is taken, as is any entry when no check was set; a
    // refused entry keeps the dialog open with its text selected for correction.
    if (!value.isEmpty() && m_accepts && !m_accepts(value)) {
        platform::showMessage(platform::MessageIcon::Warning, m_refusal);
        m_txtValue->selectAll();
        m_txtValue->setFocus();
        return;
    }
    dataValue = value;
    // Marks this leave as one started by Ok, which closeEvent lets through.
    m_leaving = true;
    QDialog::accept();
}

void frmGetInfo::reject()
{
    // After ESC the caller reads an empty dataValue, which changes nothing.
    dataValue.clear();
    m_leaving = true;
    QDialog::reject();
}

void frmGetInfo::closeEvent(QCloseEvent *event)
{
    // No close box: the window manager's close (Alt+F4) does not leave the dialog either.
    if (!m_leaving) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
