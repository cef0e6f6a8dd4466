#include "browser/textorder.h"

#include <algorithm>

QCollator listCollator(const QLocale &locale)
{
    // The C and POSIX locales name no language; they compare like the common (root) one does,
    // not by character code.
    const QLocale language = locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
    QCollator collator(language);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

std::vector<int> textSortOrder(const std::vector<QString> &texts, Qt::SortOrder order, const QLocale &locale)
{
    const QCollator collator = listCollator(locale);
    const size_t count = texts.size();
    // Each text's key is made once; comparing two keys is then a plain byte comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(count);
    for (const QString &text : texts)
        keys.push_back(collator.sortKey(text));
    std::vector<int> positions(count);
    for (size_t row = 0; row < count; ++row)
        positions[row] = static_cast<int>(row);
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
        const int c = keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    return positions;
}
