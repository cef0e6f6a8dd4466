#include "browser/textorder.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList sorted(const QStringList &texts, Qt::SortOrder order, const QLocale &locale)
{
    const std::vector<QString> keys(texts.begin(), texts.end());
    QStringList result;
    for (int position : textSortOrder(keys, order, locale))
        result << texts.at(position);
    return result;
}

}  // namespace

// Accented and mixed-case titles sort as the language does, not by character code: "Über" and
// "Ça" among the U and C words, upper and lower case side by side.
TEST(TextOrder, AccentsAndCaseFollowTheLanguage)
{
    const QStringList titles{QStringLiteral("Zebra"), QStringLiteral("Über alles"), QStringLiteral("apple"),
                             QStringLiteral("Ça ira"), QStringLiteral("Banana"), QStringLiteral("uber"),
                             QStringLiteral("cab"), QStringLiteral("Éclair"), QStringLiteral("eagle"),
                             QStringLiteral("10 songs"), QStringLiteral("2 songs")};
    const QStringList ascending{QStringLiteral("10 songs"), QStringLiteral("2 songs"), QStringLiteral("apple"),
                                QStringLiteral("Banana"), QStringLiteral("Ça ira"), QStringLiteral("cab"),
                                QStringLiteral("eagle"), QStringLiteral("Éclair"), QStringLiteral("uber"),
                                QStringLiteral("Über alles"), QStringLiteral("Zebra")};
    struct Case {
        QLocale locale;
        const char *name;
    };
    // The C locale (a desktop session without a language) orders like English, not by code.
    for (const Case &c : {Case{QLocale(QLocale::German, QLocale::Germany), "de_DE"},
                          Case{QLocale(QLocale::English, QLocale::UnitedStates), "en_US"}, Case{QLocale::c(), "C"}}) {
        EXPECT_EQ(sorted(titles, Qt::AscendingOrder, c.locale), ascending) << c.name;
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(sorted(titles, Qt::DescendingOrder, c.locale), descending) << c.name;
    }
}

// Texts that differ only in case are equal: they keep their order in both directions, as the
// rows of a sorted list keep playlist order among equal cells.
TEST(TextOrder, EqualTextsKeepTheirOrder)
{
    const QStringList titles{QStringLiteral("rock"), QStringLiteral("Pop"), QStringLiteral("ROCK"),
                             QStringLiteral("Rock"), QStringLiteral("")};
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(sorted(titles, Qt::AscendingOrder, en),
              (QStringList{QStringLiteral(""), QStringLiteral("Pop"), QStringLiteral("rock"), QStringLiteral("ROCK"),
                           QStringLiteral("Rock")}));
    EXPECT_EQ(sorted(titles, Qt::DescendingOrder, en),
              (QStringList{QStringLiteral("rock"), QStringLiteral("ROCK"), QStringLiteral("Rock"),
                           QStringLiteral("Pop"), QStringLiteral("")}));
}
