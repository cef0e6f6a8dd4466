/*
 * Builds the Copy to PC window and drives one transfer from it. The constructor lays out three
 * numbered steps and ties the folder and format boxes to the example line. Each activation may
 * refill the folder box from the settings. Transfer checks the input, disables the controls and
 * runs a TransferRun on the stack, with the progress window and the wrapped file-exists dialog.
 * m_running blocks a second run and turns a close request made during the run into
 * m_closeAfterRun, which is acted on once run returns.
 */
#include "topc/widgets/frmCopyToPC.h"

#include "platform/messagebox.h"
#include "shell/config.h"
#include "shell/modOpenDir.h"
#include "topc/filenametemplate.h"
#include "topc/transferrun.h"
#include "topc/widgets/frmSmartCopy.h"
#include "topc/widgets/frmTemplates.h"
#include "ui/frmProgress.h"
#include "ui/twips.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The file-exists question comes up over the progress window, but its parent is the copy window,
// which the window manager gives the focus to once it is answered: the progress window takes it back, so
// the report that follows is at the front with the focus, as at the start of the run.
class FocusBackToProgress : public IFileExistsDialog {
public:
    // Only a reference is held, so the wrapped dialog must outlive this object. In runTransfer,
    // both live in the same block.
    explicit FocusBackToProgress(IFileExistsDialog &dialog) : m_dialog(dialog) {}
    FileExistsAnswer ask(const QString &fileName) override
    {
        const FileExistsAnswer answer = m_dialog.ask(fileName);
        frmProgress *progress = frmProgress::instance();
        progress->raise();
        progress->activateWindow();
        return answer;
    }

private:
    IFileExistsDialog &m_dialog;
};

// One numbered step: the large number beside a frame captioned with the step's question.
QGroupBox *addStep(QVBoxLayout *layout, QWidget *parent, const char *number, const char *question)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QString::fromLatin1(number), parent);
    QFont big = tahoma(true);
    big.setPointSize(24);
    label->setFont(big);
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    label->setMinimumWidth(tw(600));
    auto *frame = new QGroupBox(QString::fromLatin1(question), parent);
    row->addWidget(label);
    row->addWidget(frame, 1);
    layout->addLayout(row);
    return frame;
}

}  // namespace

// Every child widget is created with this window as its parent, so they all go with it.
// WA_DeleteOnClose makes a completed close() delete the window itself.
frmCopyToPC::frmCopyToPC(QWidget *owner, clsITunesDB &db, MainViewProvider mainView)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      m_db(db),
      m_mainView(std::move(mainView)),
      m_txtFolder(new QLineEdit(this)),
      m_cmdBrowse(new QPushButton(QStringLiteral("..."), this)),
      m_txtUsage(new QPlainTextEdit(this)),
      m_lblExample(new QLabel(this)),
      m_txtFormat(new QLineEdit(this)),
      m_cmdTemplate(new QPushButton(QStringLiteral("Templates..."), this)),
      m_cmdExtract(new QPushButton(QStringLiteral("Transfer"), this)),
      m_cmdCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("frmCopyToPC"));
    setWindowTitle(QStringLiteral("Tarvex - Copy to PC"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(tahoma());

    m_txtFolder->setObjectName(QStringLiteral("txtFolder"));
    m_cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    m_cmdBrowse->setToolTip(QStringLiteral("Browse"));
    m_cmdBrowse->setFixedWidth(tw(500));
    m_txtUsage->setObjectName(QStringLiteral("txtUsage"));
    m_txtUsage->setReadOnly(true);
    m_txtUsage->setTabStopDistance(tw(1500));
    m_txtUsage->setPlainText(QStringLiteral(" %t = Title\t%l = Album\t%n = Track Nbr\n %a = Artist\t%g = Genre\t"));
    m_txtUsage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_txtUsage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height fits two lines of the key plus both frame edges and a margin. With the scroll
    // bars off, the key shows whole.
    m_txtUsage->setFixedHeight(m_txtUsage->fontMetrics().lineSpacing() * 2 + 2 * m_txtUsage->frameWidth() + 10);
    m_lblExample->setObjectName(QStringLiteral("lblExample"));
    m_lblExample->setFont(tahoma(true));
    m_lblExample->setWordWrap(true);
    m_lblExample->setMinimumHeight(m_lblExample->fontMetrics().lineSpacing() * 2);
    m_lblExample->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_txtFormat->setObjectName(QStringLiteral("txtFormat"));
    m_cmdTemplate->setObjectName(QStringLiteral("cmdTemplate"));
    m_cmdTemplate->setToolTip(QStringLiteral("Click here to choose from a list of pre-made templates"));
    m_cmdExtract->setObjectName(QStringLiteral("cmdExtract"));
    m_cmdExtract->setToolTip(QStringLiteral("Begin the transfer!"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setToolTip(QStringLiteral("Return to Tarvex without copying any music"));
    // Without auto-default, no button becomes the default when focused, so Enter in a text box
    // does not start a transfer.
    for (QPushButton *button : {m_cmdBrowse, m_cmdTemplate, m_cmdExtract, m_cmdCancel})
        button->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    auto *where = new QHBoxLayout(addStep(layout, this, "1.", "Where do you want to copy your music to?"));
    where->addWidget(m_txtFolder, 1);
    where->addWidget(m_cmdBrowse);

    auto *how = new QGridLayout(addStep(layout, this, "2.", "How to you want your music to appear on the PC?"));
    how->addWidget(new QLabel(QStringLiteral("  Key:"), this), 0, 0, Qt::AlignTop);
    how->addWidget(m_txtUsage, 0, 1, 1, 2);
    how->addWidget(m_lblExample, 1, 0, 1, 3);
    how->addWidget(m_txtFormat, 2, 0, 1, 2);
    how->addWidget(m_cmdTemplate, 2, 2);
    how->setColumnStretch(1, 1);

    auto *now = new QHBoxLayout(addStep(layout, this, "3.", "Do you want to copy the music now?"));
    now->addStretch(1);
    now->addWidget(m_cmdExtract);
    now->addWidget(m_cmdCancel);
    now->addStretch(1);

    // Load: the template from the settings and its example.
    m_txtFormat->setText(appSettings().defaultExtractFormat);
    connect(m_txtFormat, &QLineEdit::textChanged, this, &frmCopyToPC::refreshExample);
    connect(m_txtFolder, &QLineEdit::textChanged, this, &frmCopyToPC::refreshExample);
    // The filter adds a missing trailing '/' when the folder box loses focus.
    m_txtFolder->installEventFilter(this);
    connect(m_cmdBrowse, &QPushButton::clicked, this, &frmCopyToPC::browse);
    connect(m_cmdTemplate, &QPushButton::clicked, this, &frmCopyToPC::chooseTemplate);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_cmdExtract, &QPushButton::clicked, this, &frmCopyToPC::runTransfer);
    refreshExample();

    setFixedWidth(tw(8400));
    // The height is taken from sizeHint only after the layout is complete and the width is fixed.
    setFixedHeight(sizeHint().height());
    if (owner)
        move(owner->window()->geometry().center() - rect().center());
}

frmCopyToPC::~frmCopyToPC() = default;

frmTemplates *frmCopyToPC::templates()
{
    // The templates window is made on first use and then reused. Being held by QPointer, it is
    // made again if it has been destroyed.
    if (!m_templates)
        m_templates = new frmTemplates(this);
    return m_templates;
}

void frmCopyToPC::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // ActivationChange arrives on both gaining and losing the activation, and isActiveWindow keeps
    // only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activate();
}

void frmCopyToPC::activate()
{
    // The box takes the stored folder only when it or the playlist piece changed since the box
    // last took them (the Options window chose another folder, another playlist was sent here):
    // a folder the user typed survives a message box and a visit to another window.
    const QString folder = appSettings().defaultExtractFolder;
    // With no stored folder, the box is left as the user has it.
    if (!folder.isEmpty()) {
        const QString stored = withTrailingSeparator(folder) + strSelectedPlaylist;
        // The stored value is compared with what the box last took, not with the box's text, so
        // the user's typing never counts as a change.
        if (!m_folderTaken || stored != m_takenFolder) {
            m_txtFolder->setText(stored);
            m_takenFolder = stored;
            m_folderTaken = true;
        }
    }
    // While a run goes on the controls stay disabled: no second run.
    if (!m_running)
        setControlsEnabled(true);
}

void frmCopyToPC::refreshExample() { m_lblExample->setText(exampleLine(m_txtFolder->text(), m_txtFormat->text())); }

bool frmCopyToPC::eventFilter(QObject *watched, QEvent *event)
{
    // An empty box becomes "/". The event is still passed on, so the line edit handles its focus
    // loss as usual.
    if (watched == m_txtFolder && event->type() == QEvent::FocusOut && !m_txtFolder->text().endsWith(QLatin1Char('/')))
        m_txtFolder->setText(m_txtFolder->text() + QLatin1Char('/'));
    return QDialog::eventFilter(watched, event);
}

void frmCopyToPC::browse()
{
    const QString chosen = browseForFolder(this);
    // A cancelled browse leaves both the settings and the box untouched.
    if (chosen.isEmpty())
        return;
    const QString folder = withTrailingSeparator(chosen);
    appSettings().defaultExtractFolder = folder;
    m_txtFolder->setText(folder + strSelectedPlaylist);
    // m_takenFolder is recorded here, so the next activation does not write the same folder into
    // the box again.
    m_takenFolder = m_txtFolder->text();
    m_folderTaken = true;
}

void frmCopyToPC::chooseTemplate()
{
    const QString chosen = templates()->choose();
    if (!chosen.isEmpty())
        m_txtFormat->setText(chosen);
}

void frmCopyToPC::setControlsEnabled(bool enabled)
{
    for (QWidget *control : std::initializer_list<QWidget *>{m_cmdExtract, m_cmdCancel, m_cmdBrowse, m_txtFormat, m_txtFolder})
        control->setEnabled(enabled);
}

void frmCopyToPC::runTransfer()
{
    // The event pump runs during the transfer, so this guard keeps a second click from starting a
    // nested run.
    if (m_running)
        return;
    const QString format = m_txtFormat->text();
    // The format is stored before the check, so it is kept even when the check refuses the
    // transfer.
    appSettings().defaultExtractFormat = format;
    const ViewSelection view = m_mainView ? m_mainView() : ViewSelection{};
    const TransferCheck check = checkTransfer(m_txtFolder->text(), format, view.playlistView);
    if (check != TransferCheck::Ok) {
        platform::showMessage(platform::MessageIcon::Warning, transferCheckMessage(check));
        return;
    }
    // The cleaned folder is written back, so the box shows the folder that was actually used.
    QString folder = m_txtFolder->text();
    removeInvalidChars(folder, true);
    m_txtFolder->setText(folder);

    setControlsEnabled(false);
    m_running = true;
    TransferTotals totals;
    {
        frmSmartCopy ownDialog(this);
        // A test's override replaces the window's own dialog. The own dialog is still built, but
        // it is not asked.
        FocusBackToProgress dialog(m_fileExistsOverride ? *m_fileExistsOverride : ownDialog);
        progressWindow().setOwner(this);
        TransferRun transfer(m_db, progressWindow(), dialog);
        transfer.setKeepResponsive(platform::eventPump());
        const TransferRequest request{withTrailingSeparator(folder), format, view.playlistView,
                                      view.playlistView ? view.playlists : view.songs,
                                      appSettings().createITunesImportFiles};
        totals = transfer.run(request);
    }  // the file-exists dialog is discarded with the copying
    // m_running is cleared before any close(), so closeEvent lets that close through.
    m_running = false;

    if (totals.totalFiles <= 0) {
        platform::showMessage(platform::MessageIcon::Warning, kNothingTransferredMessage);
        close();
        return;
    }
    // A close asked for during the run, with at least one song selected, is carried out now.
    if (m_closeAfterRun) {
        close();
        return;
    }
    // The window stays, disabled, until the progress window is closed, which closes it too.
    connect(frmProgress::instance(), &frmProgress::discarded, this, &QWidget::close);
}

void frmCopyToPC::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window alive while run is still executing inside runTransfer.
    // The close is repeated there once the run ends.
    if (m_running) {
        // The run is on the stack: the window goes when it ends.
        m_closeAfterRun = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
