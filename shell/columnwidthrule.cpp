/*
 * Turns a column width's text into a 16-bit number, then applies the narrowest-width rule on top
 * of it. accepted() rejects only what number() rejects, so the Options window and the settings
 * file parse widths the same way.
 */
#include "shell/columnwidthrule.h"

namespace columnwidth {

std::optional<qint16> number(const QString &text)
{
    const qsizetype digitsFrom = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // A lone "-" or an empty text has no digits.
    if (text.size() == digitsFrom)
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Digits alone can still overflow, e.g. "40000", or a 30-digit text that toLongLong itself
    // fails on.
    if (!ok || value < -32768 || value > 32767)
        return std::nullopt;
    return static_cast<qint16>(value);
}

std::optional<Width> accepted(const QString &text)
{
    const std::optional<qint16> value = number(text);
    if (!value)
        return std::nullopt;
    if (*value < kNarrowest)
        return Width{kNarrowest, true};
    return Width{*value, false};
}

}  // namespace columnwidth
