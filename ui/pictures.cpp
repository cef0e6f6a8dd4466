/*
 * Paints the program's icons with QPainter onto transparent square pixmaps. The folder, note,
 * page, iPod, monitor, arrow and plus helpers combine into the playlist, song, sort, toolbar and
 * search pictures. Toolbar and menu keys are matched in any case and first looked up in
 * themeName() as freedesktop icon names. toolbar() uses the theme's icon when the theme has one
 * and otherwise draws it, while menu() never draws. program() prefers a theme icon named "tarvex"
 * and otherwise draws its own at four sizes.
 */
#include "ui/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace pictures {

namespace {

const QColor kFolderBack(0xd9, 0xa4, 0x41);
const QColor kFolderFront(0xf3, 0xc6, 0x5f);
const QColor kNote(0x1f, 0x3a, 0x70);

// A new QPixmap starts with undefined contents, so this fill is what makes everything outside the
// drawing transparent.
QPixmap blank(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A quaver: a filled head at (x, y) with its stem and flag, scaled by `s`.
void drawNote(QPainter &p, qreal x, qreal y, qreal s, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // restore() undoes the rotation, so only the head is tilted by 20 degrees about (x, y). The
    // stem and flag are drawn untilted.
    p.save();
    p.translate(x, y);
    p.rotate(-20);
    p.drawEllipse(QRectF(-3.2 * s, -2.2 * s, 6.4 * s, 4.4 * s));
    p.restore();
    // The stem sits on the head's right side, running from 0.8 to 11 units above its centre. With
    // s = 1 the head is 6.4 by 4.4 and the stem is 10.2 long.
    p.setPen(QPen(color, 1.3 * s, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(x + 2.8 * s, y - 0.8 * s), QPointF(x + 2.8 * s, y - 11 * s));
    QPainterPath flag;
    flag.moveTo(x + 2.8 * s, y - 11 * s);
    flag.cubicTo(x + 4 * s, y - 8 * s, x + 7.5 * s, y - 8 * s, x + 6 * s, y - 4 * s);
    // The flag is an open curve, and with a brush its inside would be filled. The painter is left
    // with no brush afterwards.
    p.setBrush(Qt::NoBrush);
    p.drawPath(flag);
}

// Draws the back panel with a tab on its upper left: it runs up to 38% of the width at 12% of the
// height, then slopes down to the 24% line at 46%. A lighter front panel then covers the lower
// 66%, outlined with the same darker pen.
void drawFolder(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(kFolderBack.darker(140), 1));
    p.setBrush(kFolderBack);
    QPainterPath back;
    back.moveTo(r.left(), r.top() + r.height() * 0.12);
    back.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.12);
    back.lineTo(r.left() + r.width() * 0.46, r.top() + r.height() * 0.24);
    back.lineTo(r.right(), r.top() + r.height() * 0.24);
    back.lineTo(r.right(), r.bottom());
    back.lineTo(r.left(), r.bottom());
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(kFolderFront);
    p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.34, r.width(), r.height() * 0.66));
}

// The folder leaves 1.5 pixels on each side. The note scales by size / 28, so at 48 pixels s is
// about 1.71 and the head sits at (20.16, 37.44).
QIcon folderIcon(int size, bool withNote)
{
    QPixmap pixmap = blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawFolder(p, QRectF(1.5, size * 0.12, size - 3, size * 0.8));
    if (withNote)
        drawNote(p, size * 0.42, size * 0.78, size / 28.0, kNote);
    p.end();
    return QIcon(pixmap);
}

// Drawn on 12 pixels. The down triangle has its base at y 4 and its tip at y 9; the up one has its
// base at y 8 and its tip at y 3.
QIcon triangle(bool pointingDown)
{
    QPixmap pixmap = blank(12);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x50, 0x50, 0x50));
    QPolygonF shape;
    if (pointingDown)
        shape << QPointF(2, 4) << QPointF(10, 4) << QPointF(6, 9);
    else
        shape << QPointF(2, 8) << QPointF(10, 8) << QPointF(6, 3);
    p.drawPolygon(shape);
    p.end();
    return QIcon(pixmap);
}

void drawArrow(QPainter &p, bool right, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPolygonF arrow;
    arrow << QPointF(4, 16) << QPointF(15, 5) << QPointF(15, 11) << QPointF(28, 11) << QPointF(28, 21)
          << QPointF(15, 21) << QPointF(15, 27);
    // Mirroring x to 32 - x turns the left arrow, tip at (4, 16), into a right one with its tip at
    // (28, 16) on the 32-pixel canvas.
    if (right) {
        for (QPointF &point : arrow)
            point.setX(32 - point.x());
    }
    p.drawPolygon(arrow);
}

// A small iPod: body, screen and wheel.
void drawIPod(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    p.setBrush(QColor(0xf4, 0xf4, 0xf4));
    p.drawRoundedRect(r, r.width() * 0.18, r.width() * 0.18);
    p.setBrush(QColor(0x9c, 0xc3, 0xe6));
    p.drawRect(QRectF(r.left() + r.width() * 0.15, r.top() + r.height() * 0.1, r.width() * 0.7, r.height() * 0.33));
    p.setBrush(QColor(0xd8, 0xd8, 0xd8));
    const qreal d = r.width() * 0.62;
    p.drawEllipse(QRectF(r.center().x() - d / 2, r.top() + r.height() * 0.5, d, d));
}

void drawMonitor(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(QColor(0x5d, 0x8f, 0xd0));
    p.drawRoundedRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.7), 2, 2);
    p.setBrush(QColor(0x60, 0x60, 0x60));
    p.drawRect(QRectF(r.center().x() - r.width() * 0.2, r.top() + r.height() * 0.8, r.width() * 0.4, r.height() * 0.12));
}

void drawSmallArrow(QPainter &p, QPointF from, QPointF to)
{
    p.setPen(QPen(QColor(0x1b, 0x8a, 0x3c), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // dir is the unit vector along the line. For (8, 26) to (17, 26) it is (1, 0) and the normal
    // is (0, 1), giving head points (20, 26), (13, 30) and (13, 22).
    const QPointF dir = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF normal(-dir.y(), dir.x());
    QPolygonF head;
    head << to + dir * 3 << to - dir * 4 + normal * 4 << to - dir * 4 - normal * 4;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1b, 0x8a, 0x3c));
    p.drawPolygon(head);
}

// A green plus in the lower right corner, for the pictures that add something.
void drawPlus(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1b, 0x8a, 0x3c));
    // The circle spans 17 to 31 around (24, 24), and each bar is 9 pixels long across its centre.
    p.drawEllipse(QRectF(17, 17, 14, 14));
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(24, 19.5), QPointF(24, 28.5));
    p.drawLine(QPointF(19.5, 24), QPointF(28.5, 24));
}

// A page with a musical note.
void drawSongPage(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    p.setBrush(Qt::white);
    // The fold cuts the top right corner by 30% of the width. The note scales by width / 16, which
    // is 1.125 for the 18-wide add-file page.
    const qreal fold = r.width() * 0.3;
    QPolygonF page;
    page << r.topLeft() << QPointF(r.right() - fold, r.top()) << QPointF(r.right(), r.top() + fold) << r.bottomRight()
         << r.bottomLeft();
    p.drawPolygon(page);
    drawNote(p, r.left() + r.width() * 0.4, r.top() + r.height() * 0.72, r.width() / 16, kNote);
}

}  // namespace

QIcon playlistLarge() { return folderIcon(48, true); }
QIcon playlistSmall() { return folderIcon(16, false); }

QIcon song()
{
    QPixmap pixmap = blank(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    p.setBrush(Qt::white);
    QPolygonF page;
    // Half-pixel coordinates put the 1-pixel outline on pixel centres, so it stays sharp under
    // antialiasing.
    page << QPointF(2.5, 0.5) << QPointF(10.5, 0.5) << QPointF(13.5, 3.5) << QPointF(13.5, 15.5) << QPointF(2.5, 15.5);
    p.drawPolygon(page);
    drawNote(p, 6.5, 12.5, 0.75, kNote);
    p.end();
    return QIcon(pixmap);
}

// Ascending uses the downward triangle and descending the upward one.
QIcon sortAscending() { return triangle(true); }
QIcon sortDescending() { return triangle(false); }

QIcon drawnToolbar(const QString &key)
{
    QPixmap pixmap = blank(32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Keys match in any case. A key without a branch here, such as "exit", "options" or "about",
    // gives a transparent 32-pixel picture.
    const QString k = key.toLower();
    if (k == QLatin1String("back")) {
        drawArrow(p, false, QColor(0x2f, 0x6f, 0xc4));
    } else if (k == QLatin1String("forward")) {
        drawArrow(p, true, QColor(0x2f, 0x6f, 0xc4));
    } else if (k == QLatin1String("topc")) {
        drawIPod(p, QRectF(1, 2, 12, 20));
        drawMonitor(p, QRectF(15, 10, 16, 20));
        drawSmallArrow(p, QPointF(8, 26), QPointF(17, 26));
    } else if (k == QLatin1String("toipod") || k == QLatin1String("import")) {
        // "toipod" and "import" share this picture.
        drawMonitor(p, QRectF(1, 10, 16, 20));
        drawIPod(p, QRectF(19, 2, 12, 20));
        drawSmallArrow(p, QPointF(14, 6), QPointF(19, 6));
    } else if (k == QLatin1String("addfile")) {
        drawSongPage(p, QRectF(4.5, 2.5, 18, 24));
        drawPlus(p);
    } else if (k == QLatin1String("addfolder")) {
        drawFolder(p, QRectF(1.5, 4, 26, 22));
        drawNote(p, 12, 21, 0.9, kNote);
        drawPlus(p);
    } else if (k == QLatin1String("remove")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xc6, 0x28, 0x28));
        p.drawRoundedRect(QRectF(5, 13, 22, 6), 2, 2);
    } else if (k == QLatin1String("delete")) {
        p.setPen(QPen(QColor(0xc6, 0x28, 0x28), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
    } else if (k == QLatin1String("search")) {
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 3));
        p.setBrush(QColor(0xd6, 0xea, 0xfa));
        p.drawEllipse(QRectF(4, 4, 16, 16));
        p.setPen(QPen(QColor(0x6b, 0x45, 0x1e), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19, 19), QPointF(28, 28));
    } else if (k == QLatin1String("mediaplayer")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2e, 0x7d, 0x32));
        p.drawEllipse(QRectF(2, 2, 28, 28));
        p.setBrush(Qt::white);
        QPolygonF play;
        play << QPointF(12, 9) << QPointF(23, 16) << QPointF(12, 23);
        p.drawPolygon(play);
    } else if (k == QLatin1String("view")) {
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
        // Draws two by two squares of 11 pixels at a 13-pixel pitch, covering 4 to 28. The squares
        // on the diagonal are blue and the others yellow.
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column) {
                p.setBrush(row == column ? QColor(0x5d, 0x8f, 0xd0) : QColor(0xf3, 0xc6, 0x5f));
                p.drawRect(QRectF(4 + column * 13, 4 + row * 13, 11, 11));
            }
    }
    p.end();
    return QIcon(pixmap);
}

QString themeName(const QString &key)
{
    // freedesktop names of the pictures that mean the same on every desktop.
    static const std::pair<const char *, const char *> kNames[] = {
        {"back", "go-previous"},           {"forward", "go-next"},           {"topc", "document-save"},
        {"toipod", "multimedia-player"},   {"delete", "edit-delete"},        {"search", "edit-find"},
        {"import", "multimedia-player"},   {"addfile", "document-open"},     {"addfolder", "folder-open"},
        {"remove", "list-remove"},
        {"mediaplayer", "media-playback-start"}, {"view", "view-list-icons"}, {"exit", "application-exit"},
        {"options", "preferences-system"}, {"about", "help-about"},
    };
    const QString k = key.toLower();
    // A linear lookup in any case. "toipod" and "import" map to the same name, and an unknown key
    // gives an empty string.
    for (const auto &[ours, theirs] : kNames)
        if (k == QLatin1String(ours))
            return QString::fromLatin1(theirs);
    return {};
}

QIcon toolbar(const QString &key)
{
    const QString name = themeName(key);
    // The drawn picture is used both for a key without a theme name and for one the current theme
    // lacks.
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return drawnToolbar(key);
}

QIcon menu(const QString &key)
{
    const QString name = themeName(key);
    // Menus get no drawn fallback, so an unknown key gives a null QIcon.
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
}

QIcon program()
{
    if (QIcon::hasThemeIcon(QStringLiteral("tarvex")))
        return QIcon::fromTheme(QStringLiteral("tarvex"));
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap = blank(size);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Each size is drawn once in 64-unit coordinates and then scaled. At 16 pixels the factor
        // is 0.25, so the tile from 2 to 62 lands on 0.5 to 15.5.
        p.scale(size / 64.0, size / 64.0);
        // A rounded blue tile with a white player and its wheel, as the installed icon.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2f, 0x5a, 0x9c));
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
        p.setBrush(QColor(0xf4, 0xf4, 0xf4));
        p.drawRoundedRect(QRectF(18, 8, 28, 48), 6, 6);
        p.setBrush(QColor(0x9c, 0xc3, 0xe6));
        p.drawRect(QRectF(22, 12, 20, 14));
        p.setBrush(QColor(0xc8, 0xc8, 0xc8));
        p.drawEllipse(QRectF(23, 30, 18, 18));
        p.setBrush(QColor(0xf4, 0xf4, 0xf4));
        p.drawEllipse(QRectF(29, 36, 6, 6));
        p.end();
        // Each size is added as its own pixmap, so QIcon can pick the one nearest the size asked
        // for.
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPixmap searchPanel()
{
    QPixmap pixmap = blank(64);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawFolder(p, QRectF(2, 10, 44, 36));
    drawNote(p, 18, 40, 1.2, kNote);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 4));
    // The lens's alpha of 200 lets the folder behind it show through.
    p.setBrush(QColor(0xd6, 0xea, 0xfa, 200));
    p.drawEllipse(QRectF(30, 24, 22, 22));
    p.setPen(QPen(QColor(0x6b, 0x45, 0x1e), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(49, 44), QPointF(59, 56));
    p.end();
    return pixmap;
}

}  // namespace pictures
