/*
 * A modal chooser that lists each ready-made filename template as the file name it would produce,
 * with ".mp3" appended, and hands back the template behind the chosen row. choose() fills the list
 * through activate() only when the list is empty, runs the dialog, and returns m_selectedTemplate.
 * select() sets that value before accepting, and rejection or the close box clear it. Row numbers
 * double as indexes into readyMadeTemplates(), so the list and the templates must stay in the same
 * order. The close box also empties the list, so the next choose() rebuilds it with no row
 * selected.
 */
#include "topc/widgets/frmTemplates.h"

#include "topc/filenametemplate.h"
#include "ui/twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>

#include <algorithm>
#include <QPushButton>

namespace {

constexpr int kButtonWidth = 1335;
constexpr int kButtonHeight = 375;
constexpr int kNoteHeight = 495;

}  // namespace

frmTemplates::frmTemplates(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_lstTemplates(new QListWidget(this)),
      m_cmdOk(new QPushButton(QStringLiteral("Select"), this)),
      m_cmdCancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_lblNote(new QLabel(QStringLiteral("Remember you can customize the filename pattern in the 'Copy to PC' window!"), this))
{
    setWindowTitle(QStringLiteral("Tarvex - Choose a filename template"));
    setObjectName(QStringLiteral("frmTemplates"));
    m_lstTemplates->setObjectName(QStringLiteral("lstTemplates"));
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    m_cmdOk->setToolTip(QStringLiteral("Use the selected template"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setToolTip(QStringLiteral("Close the window without selecting a template"));
    m_lblNote->setWordWrap(true);
    setFont(tahoma());

    connect(m_lstTemplates, &QListWidget::itemClicked, this, [this] { m_cmdOk->setEnabled(true); });
    // Keyboard moves enable Select through this. A row of -1, sent when the current row is reset
    // or the list is cleared, must leave Select as it is.
    connect(m_lstTemplates, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            m_cmdOk->setEnabled(true);
    });
    connect(m_cmdOk, &QPushButton::clicked, this, &frmTemplates::select);
    // Cancel also answers the Esc key, through reject().
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Because of this, Cancel and Esc make choose() return an empty string, even after an earlier
    // pick.
    connect(this, &QDialog::rejected, this, [this] { m_selectedTemplate.clear(); });
    resize(tw(5400), tw(3900));
}

QString frmTemplates::choose()
{
    activate();
    exec();
    return m_selectedTemplate;
}

void frmTemplates::activate()
{
    if (m_lstTemplates->count() > 0)
        return;  // only hidden before: the earlier selection and Select stay as they were
    for (const QString &format : readyMadeTemplates())
        m_lstTemplates->addItem(templateExampleForm(format) + QStringLiteral(".mp3"));
    m_lstTemplates->setCurrentRow(-1);
    m_cmdOk->setEnabled(false);
}

void frmTemplates::select()
{
    const int row = m_lstTemplates->currentRow();
    // With no current row the value is -1. The upper bound stops a row past the template set from
    // indexing it.
    if (row < 0 || row >= readyMadeTemplates().size())
        return;
    m_selectedTemplate = readyMadeTemplates().at(row);
    accept();
}

void frmTemplates::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int w = width() * 15;  // twips
    const int h = height() * 15;
    const int margin = 120;
    m_lstTemplates->setGeometry(tw(margin), tw(margin), tw(std::max(w - 350, 300)), tw(std::max(h - 1650, 300)));
    // For a window 360 by 260 pixels, w = 5400 and h = 3900. That puts buttonTop at 3100, Ok at x
    // 2300, Cancel at x 3800, and the note at 2400, just under the list's bottom at 120 + 2250 =
    // 2370.
    const int buttonTop = h - 800;
    m_cmdOk->setGeometry(tw(w - 3100), tw(buttonTop), tw(kButtonWidth), tw(kButtonHeight));
    m_cmdCancel->setGeometry(tw(w - 1600), tw(buttonTop), tw(kButtonWidth), tw(kButtonHeight));
    m_lblNote->setGeometry(tw(margin), tw(buttonTop - 700), tw(std::max(w - 350, 300)), tw(kNoteHeight));
}

void frmTemplates::closeEvent(QCloseEvent *event)
{
    // The close box discards the window: nothing chosen, and the list is filled afresh next time.
    m_selectedTemplate.clear();
    m_lstTemplates->clear();
    QDialog::closeEvent(event);
}
