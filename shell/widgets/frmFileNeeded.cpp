/*
 * Modal dialog that names a missing system file. Download first fetches the website's locations
 * file into a private temporary file. It then looks up the file's address with findFileLocation
 * and opens that address in the browser when it is a web address. Last, it reveals the second text
 * and the Exit button, which closes the dialog with accept.
 */
#include "shell/widgets/frmFileNeeded.h"

#include "common/productinfo.h"
#include "platform/desktop.h"
#include "platform/download.h"
#include "platform/messagebox.h"
#include "shell/filelocations.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <algorithm>

using platform::MessageIcon;

namespace {

// Builds a read-only, selectable, word-wrapped label that serves as a borderless text box.
QLabel *borderlessText(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);  // the file name is never markup
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

frmFileNeeded::frmFileNeeded(const QString &filename, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_filename(filename),
      m_locationsUrl(QString(productinfo::kWebsite) + QStringLiteral("/downloads/locations.txt"))
{
    setWindowTitle(QStringLiteral("System file missing"));
    setModal(true);

    QString text1 = QStringLiteral("\nTarvex couldnt find a standard system file (<filename>). \n This can be downloaded "
                                   "automatically.\n-\nClick the Download button to download this file.\n");
    // The placeholder is replaced, case-insensitively, with the name given to the constructor.
    text1.replace(QStringLiteral("<filename>"), m_filename, Qt::CaseInsensitive);
    Text1 = borderlessText(QStringLiteral("Text1"), text1, this);
    Command1 = new QPushButton(QStringLiteral("Download!"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Text2 = borderlessText(QStringLiteral("Text2"),
                           QStringLiteral("\nOnce the download has finished, install the package(s) with \nyour "
                                          "system's software manager (or apt) and restart \nTarvex.\n"),
                           this);
    Text2->hide();
    Command2 = new QPushButton(QStringLiteral("Exit"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog
    layout->addWidget(Text1);
    layout->addWidget(Command1, 0, Qt::AlignHCenter);
    layout->addWidget(Text2);
    layout->addWidget(Command2, 0, Qt::AlignHCenter);
    // Wide enough that no line of either text wraps, whatever the file name and the desktop's font.
    int widest = 0;
    // Each line is measured on its own, since the texts hold their own line breaks. The 8 extra
    // pixels keep the widest line from wrapping at the label's edge.
    for (const QLabel *text : {Text1, Text2}) {
        for (const QString &line : text->text().split(QLatin1Char('\n')))
            widest = std::max(widest, text->fontMetrics().horizontalAdvance(line));
    }
    Text1->setMinimumWidth(widest + 8);
    Text2->setMinimumWidth(widest + 8);

    connect(Command1, &QPushButton::clicked, this, &frmFileNeeded::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::accept);
}

void frmFileNeeded::Command1_Click()
{
    platform::showMessage(MessageIcon::Information,
                          QStringLiteral("Tarvex will now connect to the Tarvex website to get the location of ") + m_filename);

    // A private file of our own in the temporary folder, never a fixed name another user could
    // have placed a link at; it is gone once read.
    QTemporaryFile local(QDir::tempPath() + QStringLiteral("/tarvex-locations-XXXXXX.txt"));
    QString error;
    // open() creates the temporary file. When it or the download fails, the error is shown and the
    // second text and Exit stay hidden, so the user can press Download again.
    if (!local.open() || !platform::downloadToFile(m_locationsUrl, local, &error)) {
        platform::showMessage(MessageIcon::None,
                              QStringLiteral("There was an error downloading the locations file from the Tarvex "
                                             "website...\r\rPlease try again later, or visit the FAQ page on the Tarvex "
                                             "website"));
        return;
    }
    // Rewound so the read starts at the first byte, whatever position the download left.
    local.seek(0);
    const std::optional<QString> location = findFileLocation(local.readAll(), m_filename);
    local.close();
    local.remove();
    // When the file has no entry, the location found earlier is kept, and it is empty on a first
    // attempt.
    if (location)
        m_filelocation = *location;

    // Only a web address is handed to the desktop: the file could name anything else.
    if (platform::isWebAddress(m_filelocation))
        platform::desktop().open(m_filelocation);

    // Shown even when no address was found or opened.
    Text2->show();
    Command2->show();
}
