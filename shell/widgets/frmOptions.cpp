/*
 * Builds the Options dialog in code and moves values between its controls and the settings through
 * the options logic. Construction lays out the three frames, fixes the window size and fills the
 * controls from options::load via showValues. Ok reads the controls back with values and lets
 * options::apply correct the width boxes and store everything. It then shows the corrected widths
 * and saves the configuration, while Cancel only closes. The browse button changes the settings at
 * once, whatever Ok or Cancel do later.
 */
#include "shell/widgets/frmOptions.h"

#include "platform/messagebox.h"
#include "shell/modMain.h"
#include "shell/modOpenDir.h"
#include "ui/frmInfo.h"
#include "ui/presentresult.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A check box with its box right of the caption (placed with Qt::AlignAbsolute, so that its
// right-to-left direction does not also move it to the right edge).
QCheckBox *checkBox(const QString &name, const QString &caption)
{
    auto *box = new QCheckBox(caption);
    box->setObjectName(name);
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

// Auto-default is off so Enter keeps going to Ok, the one default button, instead of to whichever
// button has the focus.
QPushButton *button(const QString &name, const QString &caption, const QString &toolTip)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    b->setToolTip(toolTip);
    b->setAutoDefault(false);
    return b;
}

QGroupBox *frame(const QString &name, const QString &caption)
{
    auto *box = new QGroupBox(caption);
    box->setObjectName(name);
    box->setFont(tahoma(true));  // the frame's caption; its controls get the plain face back below
    return box;
}

// The width boxes in the order of options::kWidthBoxEntries, with their labels and their place in
// the frame's three columns.
struct WidthBox {
    const char *name;
    const char *label;
    // The label goes in grid column column * 2 and its box in column * 2 + 1, on grid row 1 + row,
    // below the note in row 0.
    int column;
    int row;
};
// Entry i here is shown and read as Values::widths[i], so this order must stay that of
// kWidthBoxEntries.
constexpr std::array<WidthBox, options::kWidthBoxCount> kWidthBoxes{{
    {"txtTitle", "Title:", 0, 0},
    {"txtArtist", "Artist:", 0, 1},
    {"txtAlbum", "Album:", 0, 2},
    {"txtGenre", "Genre:", 0, 3},
    {"txtLength", "Length:", 1, 0},
    {"txtFilesize", "Filesize:", 1, 1},
    {"txtTrackNbr", "Track Nbr:", 1, 2},
    {"txtComments", "Comments:", 1, 3},
    {"txtFileType", "File type:", 2, 0},
    {"txtFilename", "Filename:", 2, 1},
}};

}  // namespace

frmOptions::frmOptions(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_chkITunesFiles(checkBox(QStringLiteral("chkITunesFiles"), QStringLiteral("Create iTunes import files"))),
      m_chkAllowP2P(checkBox(QStringLiteral("chkAllowP2P"), QStringLiteral("Allow P2P sharing over network"))),
      m_cmdP2PHelp(button(QStringLiteral("cmdP2PHelp"), QStringLiteral("What?"), QStringLiteral("Click here for more info"))),
      m_txtDefaultFolder(new QLineEdit),
      m_cmdBrowse(button(QStringLiteral("cmdBrowse"), QStringLiteral("..."), QStringLiteral("Browse"))),
      m_cboClickPlaylist(new QComboBox),
      m_cboClickSong(new QComboBox),
      m_cmdOK(button(QStringLiteral("cmdOK"), QStringLiteral("Ok"), QStringLiteral("Save settings"))),
      m_cmdCancel(button(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), QStringLiteral("Close without saving")))
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Tarvex - Options"));
    setFont(tahoma());

    m_txtDefaultFolder->setObjectName(QStringLiteral("txtDefaultFolder"));
    m_cboClickPlaylist->setObjectName(QStringLiteral("cboClickPlaylist"));
    // Actions are kept by item index, so reordering the items changes which action a stored
    // setting selects.
    m_cboClickPlaylist->addItems({QStringLiteral("View playlist"), QStringLiteral("Transfer playlist"),
                                  QStringLiteral("Play playlist ")});
    m_cboClickSong->setObjectName(QStringLiteral("cboClickSong"));
    m_cboClickSong->addItems({QStringLiteral("Transfer song"), QStringLiteral("Play song")});

    QGroupBox *general = frame(QStringLiteral("fraGeneral"), QStringLiteral("General Options"));
    auto *generalLayout = new QGridLayout(general);
    generalLayout->addWidget(m_chkAllowP2P, 0, 0, 1, 2, Qt::AlignLeft | Qt::AlignAbsolute);
    generalLayout->addWidget(m_cmdP2PHelp, 0, 2);
    generalLayout->addWidget(new QLabel(QStringLiteral("Default Extract folder:")), 1, 0, 1, 3);
    generalLayout->addWidget(m_txtDefaultFolder, 2, 0, 1, 2);
    generalLayout->addWidget(m_cmdBrowse, 2, 2);
    // The browse button is held to the width of the What? button above it.
    m_cmdBrowse->setMaximumWidth(m_cmdP2PHelp->sizeHint().width());

    QGroupBox *actions = frame(QStringLiteral("fraActions"), QStringLiteral("Default Actions"));
    auto *actionsLayout = new QGridLayout(actions);
    auto *playlistLabel = new QLabel(QStringLiteral("Double-click playlist action:"));
    playlistLabel->setBuddy(m_cboClickPlaylist);
    auto *songLabel = new QLabel(QStringLiteral("Double-click song action:"));
    songLabel->setBuddy(m_cboClickSong);
    actionsLayout->addWidget(playlistLabel, 0, 0);
    actionsLayout->addWidget(m_cboClickPlaylist, 0, 1);
    actionsLayout->addWidget(songLabel, 1, 0);
    actionsLayout->addWidget(m_cboClickSong, 1, 1);
    actionsLayout->setColumnStretch(1, 1);

    QGroupBox *widths = frame(QStringLiteral("fraWidths"), QStringLiteral("Column Widths"));
    auto *widthsLayout = new QGridLayout(widths);
    auto *note = new QLabel(QStringLiteral(
        "Values are in percentages, (eg. 100 = normal column width, 50 = half normal column width etc...)"));
    note->setObjectName(QStringLiteral("lblWidthNote"));
    note->setWordWrap(true);
    // The note spans all six grid columns, that is, the three label-and-box pairs.
    widthsLayout->addWidget(note, 0, 0, 1, 6);
    for (int box = 0; box < options::kWidthBoxCount; ++box) {
        const WidthBox &place = kWidthBoxes[static_cast<size_t>(box)];
        auto *edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(place.name));
        edit->setMaxLength(6);
        // Wide enough for the six characters the box accepts, plus 12 pixels for frame and
        // margins.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
        auto *label = new QLabel(QString::fromLatin1(place.label));
        label->setBuddy(edit);
        widthsLayout->addWidget(label, 1 + place.row, place.column * 2);
        widthsLayout->addWidget(edit, 1 + place.row, place.column * 2 + 1);
        m_widthBoxes[static_cast<size_t>(box)] = edit;
    }
    // Only the box columns 1, 3 and 5 stretch; the labels keep their natural width.
    for (int column = 1; column < 6; column += 2)
        widthsLayout->setColumnStretch(column, 1);

    // The frames' captions are bold, their contents not.
    for (QGroupBox *box : {general, actions, widths})
        for (QWidget *child : box->findChildren<QWidget *>())
            child->setFont(tahoma());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    m_cmdOK->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_chkITunesFiles, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    layout->addWidget(general);
    layout->addWidget(actions);
    layout->addWidget(widths);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(m_cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);
    connect(m_cmdP2PHelp, &QPushButton::clicked, this, &frmOptions::cmdP2PHelp_Click);
    connect(m_cmdBrowse, &QPushButton::clicked, this, &frmOptions::cmdBrowse_Click);

    // The window keeps its drawn size, 6030 x 6765 twips, unless the desktop's font needs more.
    const int width = std::max(tw(6030), layout->totalMinimumSize().width());
    // The word-wrapped note makes the height depend on the width, so the height is asked for at
    // the chosen width when the layout can give it.
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalMinimumSize().height();
    setFixedSize(width, std::max(tw(6765), needed));
    // Called last, once every control exists to be filled.
    Form_Load();
}

void frmOptions::Form_Load()
{
    // From a network share Ok is disabled, so the window only shows the values.
    m_cmdOK->setEnabled(!runningFromShare());
    showValues(options::load(appSettings()));
}

options::Values frmOptions::values() const
{
    options::Values values;
    values.allowP2P = m_chkAllowP2P->isChecked();
    values.iTunesFiles = m_chkITunesFiles->isChecked();
    // currentIndex is -1 when nothing is selected, and apply then keeps the stored action.
    values.playlistAction = m_cboClickPlaylist->currentIndex();
    values.songAction = m_cboClickSong->currentIndex();
    values.defaultFolder = m_txtDefaultFolder->text();
    for (int box = 0; box < options::kWidthBoxCount; ++box)
        values.widths[static_cast<size_t>(box)] = m_widthBoxes[static_cast<size_t>(box)]->text();
    return values;
}

void frmOptions::showValues(const options::Values &values)
{
    m_chkAllowP2P->setChecked(values.allowP2P);
    m_chkITunesFiles->setChecked(values.iTunesFiles);
    // An action of -1 clears the selection.
    m_cboClickPlaylist->setCurrentIndex(values.playlistAction);
    m_cboClickSong->setCurrentIndex(values.songAction);
    m_txtDefaultFolder->setText(values.defaultFolder);
    for (int box = 0; box < options::kWidthBoxCount; ++box)
        m_widthBoxes[static_cast<size_t>(box)]->setText(values.widths[static_cast<size_t>(box)]);
}

void frmOptions::cmdOK_Click()
{
    // Checked again because the slot is public and can be called while the button is disabled.
    if (!m_cmdOK->isEnabled())
        return;
    options::Values current = values();
    // apply corrects current.widths in place, for example "abc" to "100" and "30" to "50", and
    // reports whether any box was raised.
    const bool raised = options::apply(current, appSettings());
    // The boxes show what was taken.
    for (int box = 0; box < options::kWidthBoxCount; ++box)
        m_widthBoxes[static_cast<size_t>(box)]->setText(current.widths[static_cast<size_t>(box)]);
    if (raised)
        platform::showMessage(platform::MessageIcon::Information, options::kNarrowColumnMessage);
    // The save's result goes to presentMessage, and the dialog is accepted either way.
    presentMessage(saveConfig());
    accept();
}

void frmOptions::cmdCancel_Click()
{
    reject();
}

void frmOptions::cmdP2PHelp_Click()
{
    frmInfo info(this);
    // The help window is placed relative to the Options window: offset across by its width less a
    // fixed amount, and down by a fixed amount.
    info.move(pos() + QPoint(width() - tw(700), tw(800)));
    info.setInfo(options::p2pHelpText());
}

void frmOptions::cmdBrowse_Click()
{
    // A cancelled chooser returns an empty folder, which changes nothing.
    takeBrowsedFolder(browseForFolder(this));
}

void frmOptions::takeBrowsedFolder(const QString &folder)
{
    // The folder is written to the settings before the box shows it, so a later Cancel does not
    // undo it.
    if (const std::optional<QString> taken = options::takeBrowsedFolder(folder, appSettings()))
        m_txtDefaultFolder->setText(*taken);
}
