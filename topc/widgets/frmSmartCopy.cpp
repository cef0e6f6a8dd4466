/*
 * Builds the file-exists dialog and turns a button press into an answer. ask puts the file's name
 * in the rename box and runs the dialog modally. It then returns the chosen action together with a
 * name, which a Rename choice sets. Every button goes through choose, which checks a rename before
 * storing the action and accepting. With reject emptied, accept is the way out of exec.
 * Afterwards, the window that was active before the question is activated again if it is still
 * visible.
 */
#include "topc/widgets/frmSmartCopy.h"

#include "ui/twips.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

frmSmartCopy::frmSmartCopy(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_lblMessage(new QLabel(QStringLiteral("A file with this name already exists. What do you want to do?"), this)),
      m_txtRename(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmSmartCopy"));
    setWindowTitle(QStringLiteral("Tarvex - Error copying file"));
    setFont(tahoma());
    m_lblMessage->setFont(tahoma(true));
    QPalette red = m_lblMessage->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_lblMessage->setPalette(red);
    m_txtRename->setObjectName(QStringLiteral("txtRename"));
    m_txtRename->setMinimumWidth(tw(4000));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblMessage);
    auto *renameRow = new QHBoxLayout;
    renameRow->addWidget(m_txtRename, 1);
    layout->addLayout(renameRow);
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);

    // Each button gets an object name so button() can find it. Auto-default is off, and the click
    // is bound to choose with that button's action.
    const auto addButton = [this](QBoxLayout *row, const char *caption, const char *name, FileExistsAction action) {
        auto *button = new QPushButton(QString::fromLatin1(caption), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        row->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, action] { choose(action); });
        return button;
    };
    // Rename is the default button, so Enter in the rename box asks for the rename.
    addButton(renameRow, "Rename", "cmdRename", FileExistsAction::Rename)->setDefault(true);
    addButton(buttons, "Overwrite", "cmdOverwrite", FileExistsAction::Overwrite);
    addButton(buttons, "Overwrite All", "cmdOverwriteAll", FileExistsAction::OverwriteAll);
    addButton(buttons, "Skip", "cmdSkip", FileExistsAction::Skip);
    addButton(buttons, "Skip All", "cmdSkipAll", FileExistsAction::SkipAll);
    // SetFixedSize makes the layout fix the dialog to its size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QPushButton *frmSmartCopy::button(const QString &name) const { return findChild<QPushButton *>(name); }

void frmSmartCopy::choose(FileExistsAction action)
{
    if (action == FileExistsAction::Rename) {
        // A name that would leave the folder (or name none) is refused: the dialog stays.
        if (!isAcceptableRenameName(m_txtRename->text())) {
            // The beep and the selected text show the refusal, and the user can type over the name
            // at once.
            QApplication::beep();
            m_txtRename->setFocus();
            m_txtRename->selectAll();
            return;
        }
        // m_actionData is set only by Rename. After another choice, it still holds the name from
        // an earlier rename.
        m_actionData = m_txtRename->text();
    }
    // m_action keeps its value between questions. Skip is its value until a button is first
    // pressed.
    m_action = action;
    accept();
}

FileExistsAnswer frmSmartCopy::ask(const QString &fileName)
{
    m_txtRename->setText(fileName);
    m_txtRename->setFocus();
    // The question comes up over the progress window; once answered, that window has the focus
    // again (not this dialog's parent, which lies beneath it).
    const QPointer<QWidget> activeBefore = QApplication::activeWindow();
    exec();
    if (activeBefore && activeBefore->isVisible())
        activeBefore->activateWindow();
    return {m_action, m_actionData};
}
