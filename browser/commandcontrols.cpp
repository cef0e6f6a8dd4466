/*
 * Keeps the actions that give each command, with their tool tips, in arrays indexed by the
 * command's enum value. setAvailable rewrites those tips, and apply enables each action from both
 * its command's availability and the view's state.
 */
#include "browser/commandcontrols.h"

#include <QAction>

namespace {

// The enum value indexes both arrays directly, so every command must stay below kMainCommandCount.
constexpr size_t slot(MainCommand command)
{
    return static_cast<size_t>(command);
}

QString unavailableTip(const QString &toolTip)
{
    return toolTip.isEmpty() ? QStringLiteral("Not available yet") : toolTip + QStringLiteral(" (not available yet)");
}

}  // namespace

void CommandControls::add(MainCommand command, QAction *control, const QString &toolTip)
{
    m_controls[slot(command)].append({control, toolTip});
    // The tip reflects availability at the moment the control is added; later changes reach it
    // through setAvailable.
    control->setToolTip(m_available[slot(command)] ? toolTip : unavailableTip(toolTip));
}

void CommandControls::setAvailable(MainCommand command, bool available)
{
    m_available[slot(command)] = available;
    for (const Control &control : m_controls[slot(command)])
        control.action->setToolTip(available ? control.toolTip : unavailableTip(control.toolTip));
}

bool CommandControls::isAvailable(MainCommand command) const
{
    return m_available[slot(command)];
}

void CommandControls::apply(const ToolbarState &state) const
{
    for (size_t c = 0; c < m_controls.size(); ++c) {
        const auto command = static_cast<MainCommand>(c);
        // Only these two commands depend on the view; every other command is allowed whenever it
        // is available.
        const bool allowed = command == MainCommand::ToIPod ? state.toIPod
                             : command == MainCommand::Delete ? state.remove
                                                              : true;
        for (const Control &control : m_controls[c])
            control.action->setEnabled(allowed && m_available[c]);
    }
}
