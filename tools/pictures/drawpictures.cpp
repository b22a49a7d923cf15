// Draws the interface pictures of the application at double resolution and
// writes them as PNG files, plus the Base64 source of the message icons.
//
//   drawpictures <resources/pictures> <src/kit/bvmsg_icons.cpp>
//
// Square icons are designed on a 32-unit grid and scaled to their pixel size.
// Pictures used as shapes (toolbar buttons, folder and file shapes) are black
// silhouettes: their darkness marks where a colour shows.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>
#include <map>

namespace {

using Draw = std::function<void(QPainter &)>;

// kInk is the colour of the black silhouettes and of the glyphs drawn in cut mode, where only the
// shape's coverage matters, not its colour.
const QColor kInk(0, 0, 0);
const QColor kBlue(0, 128, 255);
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);
const QColor kOrange(255, 128, 0);

// Makes a transparent premultiplied w x h image with antialiasing and, unless grid is zero or
// less, scales the painter so grid units span the image: a 64 x 64 picture on the 32 grid gets 2
// pixels per unit, so (16, 16) lands at pixel (32, 32). With grid 0 the drawing is in pixels.
QImage render(int w, int h, const Draw &draw, double grid = 32.0)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (grid > 0)
        p.scale(w / grid, h / grid);
    draw(p);
    return image;
}

// Round caps and joins keep stroke ends and corners soft at every scale.
QPen pen(const QColor &c, double width)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A filled ellipse without outline; the default box (1, 1, 30, 30) fills almost all of the 32-unit
// grid.
void disc(QPainter &p, const QColor &c, const QRectF &r = QRectF(1, 1, 30, 30))
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(r);
}

// Removes what is drawn next from the picture (a glyph cut out of a shape).
void cut(QPainter &p) { p.setCompositionMode(QPainter::CompositionMode_Clear); }
// Restores normal compositing after cut; without it everything drawn later on the same painter
// would keep erasing.
void paintOver(QPainter &p) { p.setCompositionMode(QPainter::CompositionMode_SourceOver); }

// Each point of the three-point tick is scaled about the origin, then shifted by at: with scale
// 0.55 and at (7.2, 7.2) the start (9, 16.5) lands at (12.15, 16.275).
void check(QPainter &p, const QColor &c, double width, double scale = 1.0, QPointF at = {0, 0})
{
    QPainterPath path;
    path.moveTo(at + QPointF(9, 16.5) * scale);
    path.lineTo(at + QPointF(14, 21.5) * scale);
    path.lineTo(at + QPointF(23, 11) * scale);
    p.setPen(pen(c, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Two diagonals from inset to 32 - inset on each axis; inset 11 gives a cross spanning 11 to 21.
void cross(QPainter &p, const QColor &c, double width, double inset = 10)
{
    p.setPen(pen(c, width));
    p.drawLine(QPointF(inset, inset), QPointF(32 - inset, 32 - inset));
    p.drawLine(QPointF(32 - inset, inset), QPointF(inset, 32 - inset));
}

// A dot centred at (16, 9) above a rounded bar from y 13 to 25.
void letterI(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(16, 9), 2.4, 2.4);
    p.drawRoundedRect(QRectF(14, 13, 4, 12), 1.2, 1.2);
}

// The bar runs 11 units down from top and the dot sits 15 below top: with top 10, bar 10 to 21 and
// dot at 25.
void exclamation(QPainter &p, const QColor &c, double top = 10)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(14.2, top, 3.6, 11), 1.6, 1.6);
    p.drawEllipse(QPointF(16, top + 15), 2.2, 2.2);
}

// The text becomes a path at the origin and is moved so the path's bounding box centre meets the
// box centre, which centres the visible ink rather than the font's line box; size is set as the
// font's pixel size, truncated to an integer.
void glyph(QPainter &p, const QString &text, const QRectF &box, const QColor &c, double size, bool bold = true)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(size));
    f.setBold(bold);
    QPainterPath path;
    path.addText(0, 0, f, text);
    const QRectF b = path.boundingRect();
    p.save();
    p.translate(box.center() - b.center());
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
    p.restore();
}

// Apex at the top middle of r, base along its bottom edge.
QPainterPath trianglePath(const QRectF &r)
{
    QPainterPath path;
    path.moveTo(r.center().x(), r.top());
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    return path;
}

// The triangle is first shrunk by 1.5 on every side, then united with a 3-wide round-joined stroke
// of its outline, which adds the 1.5 back and rounds the corners, so the shape fills r with soft
// tips.
void warningTriangle(QPainter &p, const QColor &c, const QRectF &r = QRectF(1.5, 2.5, 29, 27))
{
    QPainterPathStroker rounder;
    rounder.setWidth(3);
    rounder.setJoinStyle(Qt::RoundJoin);
    const QPainterPath tri = trianglePath(r.adjusted(1.5, 1.5, -1.5, -1.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(tri.united(rounder.createStroke(tri)));
}

// A body on the lower 78% joined with a tab 42% wide that starts 8% down and overlaps the body;
// for (2, 4, 28, 24) the body starts at y 9.28 and the tab spans y 5.92 to 11.92.
QPainterPath folderPath(const QRectF &r)
{
    const double w = r.width(), h = r.height();
    QPainterPath path;
    path.addRoundedRect(QRectF(r.left(), r.top() + h * 0.22, w, h * 0.78), w * 0.06, w * 0.06);
    QPainterPath tab;
    tab.addRoundedRect(QRectF(r.left(), r.top() + h * 0.08, w * 0.42, h * 0.25), w * 0.05, w * 0.05);
    return path.united(tab);
}

// A rectangle whose top-right corner is cut by fold units along both edges, leaving a diagonal.
QPainterPath pagePath(const QRectF &r, double fold)
{
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    return path;
}

// With a positive line width the page is outlined and the dog-ear's two inner edges are drawn
// unfilled; with zero there is no pen, giving a plain silhouette.
void page(QPainter &p, const QRectF &r, double fold, const QColor &fill, const QColor &line, double lineWidth)
{
    p.setPen(lineWidth > 0 ? pen(line, lineWidth) : Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(pagePath(r, fold));
    if (lineWidth > 0) {
        QPainterPath ear;
        ear.moveTo(r.right() - fold, r.top());
        ear.lineTo(r.right() - fold, r.top() + fold);
        ear.lineTo(r.right(), r.top() + fold);
        p.setBrush(Qt::NoBrush);
        p.drawPath(ear);
    }
}

// eh is the end ellipse height, 22% of r; the body path runs down the left, along the lower half
// of the bottom ellipse, up the right and over the top half, then a lighter top ellipse and two
// lower half-arcs at 45% and 72% of the height draw the rim and bands.
void cylinder(QPainter &p, const QRectF &r, const QColor &body, const QColor &rim)
{
    const double eh = r.height() * 0.22;
    QPainterPath path;
    path.moveTo(r.left(), r.top() + eh / 2);
    path.lineTo(r.left(), r.bottom() - eh / 2);
    path.arcTo(QRectF(r.left(), r.bottom() - eh, r.width(), eh), 180, 180);
    path.lineTo(r.right(), r.top() + eh / 2);
    path.arcTo(QRectF(r.left(), r.top(), r.width(), eh), 0, 180);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPath(path);
    p.setPen(pen(rim, r.width() * 0.05));
    p.setBrush(body.lighter(130));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), eh));
    p.setBrush(Qt::NoBrush);
    for (double y : {0.45, 0.72})
        p.drawArc(QRectF(r.left(), r.top() + r.height() * y - eh / 2, r.width(), eh), 180 * 16, 180 * 16);
}

// An outlined tapered bin with lid, handle and three ribs; when full, two white sheets tilted
// opposite ways stick out above the lid.
void trashCan(QPainter &p, const QColor &c, bool full)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath body;
    body.moveTo(8, 10);
    body.lineTo(10, 29);
    body.lineTo(22, 29);
    body.lineTo(24, 10);
    p.drawPath(body);
    p.drawLine(QPointF(6, 9), QPointF(26, 9));
    p.drawLine(QPointF(13, 9), QPointF(14, 5.5));
    p.drawLine(QPointF(14, 5.5), QPointF(18, 5.5));
    p.drawLine(QPointF(18, 5.5), QPointF(19, 9));
    p.setPen(pen(c, 1.4));
    for (double x : {13.0, 16.0, 19.0})
        p.drawLine(QPointF(x, 13), QPointF(x, 26));
    if (full) {
        p.setPen(pen(c, 1.4));
        p.setBrush(QColor(255, 255, 255));
        p.save();
        p.translate(11, 1);
        p.rotate(-18);
        p.drawRect(QRectF(0, 0, 7, 8));
        p.restore();
        p.save();
        p.translate(17, 0);
        p.rotate(14);
        p.drawRect(QRectF(0, 0, 7, 8));
        p.restore();
    }
}

// Drawn lying along the x axis around the origin, then turned -45 degrees about the grid centre
// (16, 16) so the tip points up and right.
void pencil(QPainter &p, const QColor &c, const QColor &tip)
{
    p.save();
    p.translate(16, 16);
    p.rotate(-45);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(-8, -3.5, 16, 7), 1.2, 1.2);
    QPainterPath point;
    point.moveTo(8.8, -3.5);
    point.lineTo(14, 0);
    point.lineTo(8.8, 3.5);
    point.closeSubpath();
    p.setBrush(tip);
    p.drawPath(point);
    p.setBrush(c.darker(140));
    p.drawRect(QRectF(-11, -3.5, 2.2, 7));
    p.restore();
}

// A right-pointing five-sided tag with a white hole; the hole's outline is 70% of the body's line
// width, and both outlines are left out when lineWidth is 0.
void tag(QPainter &p, const QColor &fill, const QColor &line, double lineWidth)
{
    QPainterPath path;
    path.moveTo(4, 9);
    path.lineTo(18, 9);
    path.lineTo(28, 16);
    path.lineTo(18, 23);
    path.lineTo(4, 23);
    path.closeSubpath();
    p.setPen(lineWidth > 0 ? pen(line, lineWidth) : Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
    p.setBrush(QColor(255, 255, 255));
    p.setPen(lineWidth > 0 ? pen(line, lineWidth * 0.7) : Qt::NoPen);
    p.drawEllipse(QPointF(19.5, 16), 2, 2);
}

// A white card, a header band over the top 30%, and a 3 x 3 grid of day squares; for width 24 a
// cell is 6 wide and the squares start at x 7.6, 13.6 and 19.6, each 3.6 wide.
void calendar(QPainter &p, const QRectF &r, const QColor &header)
{
    p.setPen(pen(QColor(110, 110, 110), 1.2));
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(r, 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(header);
    QPainterPath top;
    top.addRoundedRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.3), 2.5, 2.5);
    p.drawPath(top);
    p.setBrush(QColor(90, 90, 90));
    const double cw = r.width() / 4.0, ch = r.height() * 0.6 / 3.0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(r.left() + cw * (col + 0.6), r.top() + r.height() * 0.38 + ch * row, cw * 0.6, ch * 0.55));
}

// Both hands leave the centre: one straight up, the other down to the right.
void clock(QPainter &p, const QColor &face, const QColor &hands)
{
    p.setPen(pen(hands, 2));
    p.setBrush(face);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    p.drawLine(QPointF(16, 16), QPointF(16, 8.5));
    p.drawLine(QPointF(16, 16), QPointF(21.5, 19));
}

// Paper tray, body, output sheet, two text lines and a green light; lineWidth 0 drops the outlines
// but the text lines keep their 1-wide pen.
void printer(QPainter &p, const QColor &body, const QColor &paper, double lineWidth)
{
    p.setPen(lineWidth > 0 ? pen(body.darker(150), lineWidth) : Qt::NoPen);
    p.setBrush(paper);
    p.drawRect(QRectF(9, 3, 14, 9));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3, 11, 26, 12), 2.5, 2.5);
    p.setBrush(paper);
    p.drawRect(QRectF(9, 19, 14, 10));
    p.setPen(pen(body.darker(150), 1));
    p.drawLine(QPointF(11, 23), QPointF(21, 23));
    p.drawLine(QPointF(11, 26), QPointF(19, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 200, 90));
    p.drawEllipse(QPointF(25, 15), 1.3, 1.3);
}

// Eight rounded teeth, each spanning radius 6 to 14 above the origin, are rotated by i * 45
// degrees and moved to (16, 16), united with a ring of radius 9.5, and a hole of radius 4 is cut
// out.
void gear(QPainter &p, const QColor &c)
{
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-2.6, -14, 5.2, 8), 1, 1);
        QTransform t;
        t.translate(16, 16);
        t.rotate(i * 45);
        teeth.addPath(t.map(tooth));
    }
    QPainterPath ring;
    ring.addEllipse(QPointF(16, 16), 9.5, 9.5);
    QPainterPath hole;
    hole.addEllipse(QPointF(16, 16), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(ring.united(teeth).subtracted(hole));
}

// d is the unit direction and n its normal; the head's tip reaches 0.4 * head past to and its back
// corners sit head behind, 0.8 * head to each side. from and to must differ, since their distance
// divides the direction.
void arrow(QPainter &p, const QColor &c, QPointF from, QPointF to, double width, double head)
{
    p.setPen(pen(c, width));
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF n(-d.y(), d.x());
    QPainterPath h;
    h.moveTo(to + d * head * 0.4);
    h.lineTo(to - d * head + n * head * 0.8);
    h.lineTo(to - d * head - n * head * 0.8);
    h.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(h);
}

// An open V from (12, 7) through (21, 16) to (12, 25) pointing right, or its mirror pointing left.
void chevron(QPainter &p, const QColor &c, bool right, double width)
{
    p.setPen(pen(c, width));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    if (right) {
        path.moveTo(12, 7);
        path.lineTo(21, 16);
        path.lineTo(12, 25);
    } else {
        path.moveTo(20, 7);
        path.lineTo(11, 16);
        path.lineTo(20, 25);
    }
    p.drawPath(path);
}

// The top edge of r down to an apex at the centre of its bottom edge.
void smallTriangleDown(QPainter &p, const QColor &c, const QRectF &r)
{
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.center().x(), r.bottom());
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
}

// A shell with its top-right corner cut, a shutter with a slot, and a label with three lines.
void floppy(QPainter &p, const QColor &body)
{
    QPainterPath shell;
    shell.moveTo(4, 4);
    shell.lineTo(24, 4);
    shell.lineTo(28, 8);
    shell.lineTo(28, 28);
    shell.lineTo(4, 28);
    shell.closeSubpath();
    p.setPen(pen(body.darker(160), 1));
    p.setBrush(body);
    p.drawPath(shell);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 224, 230));
    p.drawRect(QRectF(9, 4, 13, 9));
    p.setBrush(body.darker(140));
    p.drawRect(QRectF(17.5, 5.5, 3, 6));
    p.setBrush(QColor(250, 250, 250));
    p.drawRoundedRect(QRectF(7.5, 16, 17, 12), 1, 1);
    p.setPen(pen(QColor(170, 170, 170), 0.8));
    for (double y : {19.5, 22.5, 25.5})
        p.drawLine(QPointF(10, y), QPointF(22, y));
}

// State 0 draws a check, 1 an arrow to the right, 2 an arrow to the left, and any other value a
// red cross.
void syncPicture(QPainter &p, int state)
{
    // Two archives side by side; the sign between them tells the state.
    cylinder(p, QRectF(2, 9, 9, 14), QColor(70, 130, 200), QColor(40, 80, 140));
    cylinder(p, QRectF(21, 9, 9, 14), QColor(70, 130, 200), QColor(40, 80, 140));
    switch (state) {
    case 0: check(p, kGreen, 2.6, 0.55, QPointF(7.2, 7.2)); break;
    case 1: arrow(p, QColor(40, 40, 40), QPointF(12, 16), QPointF(19, 16), 2, 3); break;
    case 2: arrow(p, QColor(40, 40, 40), QPointF(20, 16), QPointF(13, 16), 2, 3); break;
    default:
        p.setPen(pen(kRed, 2.2));
        p.drawLine(QPointF(13, 13), QPointF(19, 19));
        p.drawLine(QPointF(19, 13), QPointF(13, 19));
        break;
    }
}

// An optional translucent shadow, two offset pages with text lines, a gradient folder in front,
// and a white "K" centred in the folder's lower part.
void logo(QPainter &p, bool withShadow)
{
    // A stack of papers with a folder tab: the archive of paperwork.
    if (withShadow) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawRoundedRect(QRectF(5, 6.5, 24, 24), 3, 3);
    }
    page(p, QRectF(9, 3, 17, 21), 4, QColor(250, 250, 250), QColor(150, 150, 150), 0.6);
    page(p, QRectF(7, 5, 17, 21), 4, QColor(255, 255, 255), QColor(150, 150, 150), 0.6);
    p.setPen(pen(QColor(170, 170, 170), 0.7));
    for (double y : {11.0, 13.5, 16.0})
        p.drawLine(QPointF(10, y), QPointF(20, y));
    p.setPen(Qt::NoPen);
    QLinearGradient g(0, 14, 0, 30);
    g.setColorAt(0, QColor(60, 140, 230));
    g.setColorAt(1, QColor(20, 90, 190));
    p.setBrush(g);
    p.drawPath(folderPath(QRectF(3, 13, 26, 17)));
    glyph(p, QStringLiteral("K"), QRectF(3, 17, 26, 13), QColor(255, 255, 255), 10);
}

// Pixel size, drawing, and the grid handed to render; grid 0 means the drawing is in pixels.
struct Picture
{
    int w;
    int h;
    Draw draw;
    double grid = 32.0;
};

// Each key becomes the file name; std::map keeps the keys sorted, so the pictures are written in
// name order.
std::map<QString, Picture> pictures()
{
    std::map<QString, Picture> all;
    const QColor grey(90, 90, 90);
    // Row, menu and mark icons (drawn 16 x 16).
    all["IcBookmark"] = {32, 32, [](QPainter &p) {
        QPainterPath path;
        path.moveTo(9, 4);
        path.lineTo(23, 4);
        path.lineTo(23, 28);
        path.lineTo(16, 22);
        path.lineTo(9, 28);
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 120, 40));
        p.drawPath(path);
    }};
    all["IcCal"] = {32, 32, [](QPainter &p) { calendar(p, QRectF(4, 5, 24, 23), QColor(220, 60, 50)); }};
    all["IcCalAll"] = {32, 32, [](QPainter &p) {
        calendar(p, QRectF(8, 2, 21, 20), QColor(160, 160, 160));
        calendar(p, QRectF(3, 9, 21, 20), QColor(220, 60, 50));
    }};
    all["IcCheck"] = {32, 32, [](QPainter &p) { check(p, QColor(40, 160, 60), 4); }};
    all["IcContract"] = {32, 32, [](QPainter &p) {
        page(p, QRectF(6, 3, 20, 26), 5, QColor(255, 255, 255), QColor(110, 110, 110), 1.2);
        p.setPen(pen(QColor(150, 150, 150), 1));
        for (double y : {11.0, 14.0, 17.0})
            p.drawLine(QPointF(9.5, y), QPointF(22, y));
        QPainterPath sign;
        sign.moveTo(10, 24);
        sign.cubicTo(12, 19, 14, 27, 16, 23);
        sign.cubicTo(17, 21, 19, 25, 22, 23);
        p.setPen(pen(QColor(30, 70, 170), 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(sign);
    }};
    all["IcDB"] = {32, 32, [](QPainter &p) { cylinder(p, QRectF(6, 4, 20, 24), QColor(70, 130, 200), QColor(40, 80, 140)); }};
    all["IcDel"] = {32, 32, [](QPainter &p) {
        disc(p, QColor(220, 50, 40), QRectF(3, 3, 26, 26));
        cross(p, QColor(255, 255, 255), 3.2, 11);
    }};
    // Only 16 pixels for the 32-unit grid: half a pixel per unit.
    all["IcDown"] = {16, 16, [](QPainter &p) { smallTriangleDown(p, QColor(80, 80, 80), QRectF(7, 11, 18, 11)); }};
    all["IcUp"] = {16, 16, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(80, 80, 80));
        p.drawPath(trianglePath(QRectF(7, 10, 18, 11)));
    }};
    all["IcDropList"] = {32, 32, [](QPainter &p) {
        p.setPen(pen(kInk, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        smallTriangleDown(p, kInk, QRectF(10, 13, 12, 8));
    }};
    all["IcEdit"] = {32, 32, [](QPainter &p) { pencil(p, QColor(130, 130, 130), QColor(90, 90, 90)); }};
    all["IcEditOver"] = {32, 32, [](QPainter &p) { pencil(p, QColor(12, 122, 254), QColor(20, 60, 140)); }};
    all["IcFile"] = {32, 32, [](QPainter &p) { page(p, QRectF(6, 3, 20, 26), 6, kInk, kInk, 0); }};
    all["IcFileM"] = {32, 32, [](QPainter &p) {
        QLinearGradient g(0, 3, 0, 29);
        g.setColorAt(0, QColor(255, 255, 255, 120));
        g.setColorAt(1, QColor(0, 0, 0, 50));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(pagePath(QRectF(6, 3, 20, 26), 6));
        QPainterPath ear;
        ear.moveTo(20, 3);
        ear.lineTo(20, 9);
        ear.lineTo(26, 9);
        ear.closeSubpath();
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawPath(ear);
        p.setPen(pen(QColor(255, 255, 255, 140), 1));
        for (double y : {14.0, 18.0, 22.0})
            p.drawLine(QPointF(10, y), QPointF(22, y));
    }};
    all["IcFolder"] = {32, 32, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawPath(folderPath(QRectF(2, 4, 28, 24)));
    }};
    all["IcFolderM"] = {32, 32, [](QPainter &p) {
        QLinearGradient g(0, 4, 0, 28);
        g.setColorAt(0, QColor(255, 255, 255, 110));
        g.setColorAt(1, QColor(0, 0, 0, 45));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(folderPath(QRectF(2, 4, 28, 24)));
        p.setPen(pen(QColor(255, 255, 255, 150), 1));
        p.drawLine(QPointF(3.5, 11.5), QPointF(28.5, 11.5));
    }};
    all["IcHistory"] = {32, 32, [](QPainter &p) { clock(p, QColor(255, 255, 255), QColor(40, 110, 200)); }};
    all["IcInfo"] = {32, 32, [](QPainter &p) {
        disc(p, kBlue, QRectF(2, 2, 28, 28));
        letterI(p, QColor(255, 255, 255));
    }};
    all["IcMenu"] = {28, 28, [](QPainter &p) { smallTriangleDown(p, QColor(70, 70, 70), QRectF(8, 12, 16, 9)); }};
    all["IcMenuRight"] = {28, 28, [](QPainter &p) {
        QPainterPath path;
        path.moveTo(12, 8);
        path.lineTo(21, 16);
        path.lineTo(12, 24);
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 70, 70));
        p.drawPath(path);
    }};
    all["IcOk"] = {32, 32, [](QPainter &p) {
        disc(p, QColor(40, 160, 60), QRectF(3, 3, 26, 26));
        check(p, QColor(255, 255, 255), 3.2);
    }};
    all["IcTag"] = {32, 32, [](QPainter &p) { tag(p, QColor(240, 170, 40), QColor(170, 110, 20), 1.2); }};
    all["IcTagOFF"] = {32, 32, [](QPainter &p) { tag(p, QColor(255, 255, 255), QColor(150, 150, 150), 1.6); }};
    all["IcTagON"] = {32, 32, [](QPainter &p) { tag(p, QColor(12, 122, 254), QColor(10, 80, 180), 1.2); }};
    // Carried by some of the records, not all: an open tag with a dash, as a mixed check box shows.
    all["IcTagMixed"] = {32, 32, [](QPainter &p) {
        tag(p, QColor(255, 255, 255), QColor(10, 80, 180), 1.6);
        p.setPen(pen(QColor(12, 122, 254), 3.2));
        p.drawLine(QPointF(7.5, 16), QPointF(14.5, 16));
    }};
    all["IcTrash"] = {32, 32, [](QPainter &p) { trashCan(p, QColor(100, 100, 100), false); }};
    all["IcTrashFull"] = {32, 32, [](QPainter &p) { trashCan(p, QColor(100, 100, 100), true); }};
    all["IcWarning"] = {32, 32, [](QPainter &p) {
        warningTriangle(p, kOrange, QRectF(2, 3, 28, 26));
        exclamation(p, QColor(255, 255, 255), 11);
    }};

    // Toolbar and pager buttons: black shapes the buttons tint.
    all["PicButAdd"] = {64, 64, [](QPainter &p) {
        // An outlined page, a black disc over its corner, then a plus cut through the disc so the
        // plus shows as transparent strokes.
        page(p, QRectF(5, 3, 19, 25), 5, Qt::NoBrush, kInk, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(23, 23), 7.5, 7.5);
        cut(p);
        p.drawRect(QRectF(22, 18.5, 2, 9));
        p.drawRect(QRectF(18.5, 22, 9, 2));
        paintOver(p);
    }};
    // The grid is widened in proportion to the 82-pixel width, so across the picture a unit is 82
    // / 41 = 2 pixels, as in the 64-pixel squares, and the drop triangle fits beside the cylinder
    // at x 30 to 37.
    all["PicButDB"] = {82, 64, [](QPainter &p) {
        p.setPen(pen(kInk, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 4, 18, 6));
        p.drawLine(QPointF(5, 7), QPointF(5, 26));
        p.drawLine(QPointF(23, 7), QPointF(23, 26));
        p.drawArc(QRectF(5, 23, 18, 6), 180 * 16, 180 * 16);
        p.drawArc(QRectF(5, 11, 18, 6), 180 * 16, 180 * 16);
        p.drawArc(QRectF(5, 17, 18, 6), 180 * 16, 180 * 16);
        smallTriangleDown(p, kInk, QRectF(30, 14, 7, 5));
    }, 32.0 * 82 / 64};
    all["PicButDel"] = {64, 64, [](QPainter &p) { trashCan(p, kInk, false); }};
    all["PicButEdit"] = {64, 64, [](QPainter &p) { pencil(p, kInk, kInk); }};
    all["PicButGrid"] = {64, 64, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRoundedRect(QRectF(5 + c * 8, 5 + r * 8, 6, 6), 1, 1);
    }};
    all["PicButList"] = {64, 64, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        for (int r = 0; r < 5; ++r) {
            p.drawRect(QRectF(5, 6 + r * 4.5, 3, 2.4));
            p.drawRect(QRectF(10, 6 + r * 4.5, 17, 2.4));
        }
    }};
    all["PicButTable"] = {64, 64, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        for (int r = 0; r < 3; ++r) {
            p.drawRect(QRectF(5, 5 + r * 8, 6, 6));
            p.drawRect(QRectF(13, 5.5 + r * 8, 14, 2));
            p.drawRect(QRectF(13, 9 + r * 8, 9, 1.6));
        }
    }};
    all["PicButView"] = {64, 64, [](QPainter &p) {
        QPainterPath eye;
        eye.moveTo(3, 16);
        eye.quadTo(16, 3, 29, 16);
        eye.quadTo(16, 29, 3, 16);
        p.setPen(pen(kInk, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(eye);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(16, 16), 5, 5);
    }};
    all["PicButPrint"] = {64, 64, [](QPainter &p) { printer(p, kInk, kInk, 0); }};
    all["PicButShare"] = {82, 64, [](QPainter &p) {
        p.setPen(pen(kInk, 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath box;
        box.moveTo(10, 12);
        box.lineTo(6, 12);
        box.lineTo(6, 28);
        box.lineTo(22, 28);
        box.lineTo(22, 12);
        box.lineTo(18, 12);
        p.drawPath(box);
        // The arrow rises from inside the open box, whose top is left unclosed between x 10 and 18
        // to let it through.
        arrow(p, kInk, QPointF(14, 20), QPointF(14, 5), 2, 3.5);
        smallTriangleDown(p, kInk, QRectF(30, 14, 7, 5));
    }, 32.0 * 82 / 64};
    all["PicButLeft"] = {40, 40, [](QPainter &p) { chevron(p, kInk, false, 3.2); }};
    all["PicButRight"] = {40, 40, [](QPainter &p) { chevron(p, kInk, true, 3.2); }};
    all["PicPLeft"] = {64, 64, [](QPainter &p) {
        p.setPen(pen(kInk, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        arrow(p, kInk, QPointF(22, 16), QPointF(11, 16), 2.4, 3.6);
    }};
    all["PicPRight"] = {64, 64, [](QPainter &p) {
        p.setPen(pen(kInk, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        arrow(p, kInk, QPointF(10, 16), QPointF(21, 16), 2.4, 3.6);
    }};

    // Close buttons (drawn 22 x 22).
    all["PicClose"] = {44, 44, [](QPainter &p) {
        disc(p, QColor(190, 190, 190), QRectF(3, 3, 26, 26));
        cross(p, QColor(255, 255, 255), 3, 11);
    }};
    all["PicClosePressed"] = {44, 44, [](QPainter &p) {
        disc(p, QColor(110, 110, 110), QRectF(3, 3, 26, 26));
        cross(p, QColor(255, 255, 255), 3, 11);
    }};

    // Shading and control pieces.
    all["PicColorMask"] = {32, 32, [](QPainter &p) {
        // White fades out over the top half and black fades in over the bottom, lightening and
        // darkening whatever it is laid on.
        QLinearGradient g(0, 0, 0, 32);
        g.setColorAt(0, QColor(255, 255, 255, 130));
        g.setColorAt(0.5, QColor(255, 255, 255, 0));
        g.setColorAt(1, QColor(0, 0, 0, 60));
        p.fillRect(QRectF(0, 0, 32, 32), g);
    }};
    all["PicCurl"] = {48, 48, [](QPainter &p) {
        QPainterPath curl;
        curl.moveTo(32, 16);
        curl.quadTo(24, 24, 16, 32);
        curl.lineTo(32, 32);
        curl.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 120, 120, 120));
        p.drawPath(curl);
        QPainterPath fold;
        fold.moveTo(32, 17);
        fold.quadTo(22, 20, 17, 32);
        fold.quadTo(25, 25, 32, 17);
        QLinearGradient g(18, 18, 30, 30);
        g.setColorAt(0, QColor(250, 250, 250));
        g.setColorAt(1, QColor(200, 200, 200));
        p.setBrush(g);
        QPainterPath flap;
        flap.moveTo(32, 16);
        flap.lineTo(16, 32);
        flap.quadTo(20, 20, 32, 16);
        p.drawPath(flap);
    }};
    // Grid 0: the gradient is laid out in the picture's own 128 x 512 pixels.
    all["PicListMask"] = {128, 512, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 512);
        g.setColorAt(0, QColor(255, 255, 255, 200));
        g.setColorAt(1, QColor(236, 238, 242, 200));
        p.fillRect(QRectF(0, 0, 128, 512), g);
    }, 0};
    all["PicScrollBack"] = {16, 5, [](QPainter &p) {
        QLinearGradient g(0, 0, 16, 0);
        g.setColorAt(0, QColor(225, 225, 225));
        g.setColorAt(0.5, QColor(245, 245, 245));
        g.setColorAt(1, QColor(225, 225, 225));
        p.fillRect(QRectF(0, 0, 16, 5), g);
        p.fillRect(QRectF(0, 0, 1, 5), QColor(200, 200, 200));
    }, 0};
    all["PicShaBot"] = {16, 8, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 8);
        g.setColorAt(0, QColor(0, 0, 0, 0));
        g.setColorAt(1, QColor(0, 0, 0, 70));
        p.fillRect(QRectF(0, 0, 16, 8), g);
    }, 0};
    all["PicShaTop"] = {16, 8, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 8);
        g.setColorAt(0, QColor(0, 0, 0, 70));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(QRectF(0, 0, 16, 8), g);
    }, 0};
    all["PicSplitter"] = {24, 48, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        for (double x : {6.0, 11.0, 16.0}) {
            p.setBrush(QColor(120, 120, 120));
            p.drawRoundedRect(QRectF(x, 12, 2, 24), 1, 1);
            p.setBrush(QColor(255, 255, 255));
            p.drawRect(QRectF(x + 2, 12, 1, 24));
        }
    }, 0};
    all["PicDragDoc"] = {128, 128, [](QPainter &p) {
        // The page body lies under the preview area; its dog-ear sits in the
        // corner piece (82, 0, 46, 28) that is drawn again over the preview.
        p.setPen(Qt::NoPen);
        // The shadow is the same page shape shifted 3 pixels right and down.
        p.setBrush(QColor(0, 0, 0, 50));
        p.drawPath(pagePath(QRectF(23, 5, 84, 120), 24));
        page(p, QRectF(20, 2, 84, 120), 24, QColor(255, 255, 255), QColor(150, 150, 150), 2);
    }, 0};
    all["PicSaveInfo"] = {760, 320, [](QPainter &p) {
        p.setPen(pen(QColor(200, 190, 140), 3));
        p.setBrush(QColor(255, 252, 228));
        p.drawRoundedRect(QRectF(3, 3, 754, 314), 24, 24);
    }, 0};

    // Window and page pictures.
    all["PicConfig"] = {64, 64, [](QPainter &p) { gear(p, QColor(110, 110, 110)); }};
    all["PicSetting"] = {64, 64, [](QPainter &p) {
        p.setPen(pen(QColor(110, 110, 110), 2));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(5, 8 + i * 8), QPointF(27, 8 + i * 8));
        p.setPen(pen(QColor(80, 80, 80), 1.2));
        p.setBrush(QColor(255, 255, 255));
        // Each knob's x on its line: 11, 21 and 15 on the lines at y 8, 16 and 24.
        const double knobs[] = {11, 21, 15};
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(knobs[i], 8 + i * 8), 3.2, 3.2);
    }};
    all["PicDBPrefs"] = {64, 64, [](QPainter &p) { cylinder(p, QRectF(6, 3, 20, 26), QColor(110, 110, 110), QColor(70, 70, 70)); }};
    all["PicDollar"] = {64, 64, [](QPainter &p) {
        p.setPen(pen(QColor(110, 110, 110), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        glyph(p, QStringLiteral("$"), QRectF(3, 3, 26, 26), QColor(110, 110, 110), 19);
    }};
    all["PicDB"] = {128, 128, [](QPainter &p) { cylinder(p, QRectF(5, 2, 22, 28), QColor(70, 130, 200), QColor(40, 80, 140)); }};
    all["PicDBFolder"] = {128, 128, [](QPainter &p) {
        QLinearGradient g(0, 8, 0, 30);
        g.setColorAt(0, QColor(110, 170, 235));
        g.setColorAt(1, QColor(50, 120, 210));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(folderPath(QRectF(1, 5, 30, 25)));
        cylinder(p, QRectF(10, 13, 12, 15), QColor(240, 240, 240), QColor(120, 120, 120));
    }};
    all["PicPrinter"] = {128, 128, [](QPainter &p) { printer(p, QColor(120, 125, 135), QColor(255, 255, 255), 0.8); }};
    all["PicFolder"] = {96, 96, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawPath(folderPath(QRectF(2, 4, 28, 24)));
    }};
    all["PicFolderExport"] = {96, 96, [](QPainter &p) {
        QLinearGradient g(0, 6, 0, 28);
        g.setColorAt(0, QColor(110, 170, 235));
        g.setColorAt(1, QColor(50, 120, 210));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(folderPath(QRectF(2, 6, 28, 23)));
        arrow(p, QColor(255, 255, 255), QPointF(10, 21), QPointF(22, 14), 2.4, 3.5);
    }};
    all["PicImport"] = {96, 96, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        QPainterPath tray;
        tray.moveTo(3, 19);
        tray.lineTo(9, 19);
        tray.lineTo(11, 23);
        tray.lineTo(21, 23);
        tray.lineTo(23, 19);
        tray.lineTo(29, 19);
        tray.lineTo(29, 29);
        tray.lineTo(3, 29);
        tray.closeSubpath();
        p.drawPath(tray);
        arrow(p, kInk, QPointF(16, 2), QPointF(16, 16), 3.2, 4.5);
    }};
    all["PicInfo"] = {128, 128, [](QPainter &p) {
        disc(p, kBlue);
        letterI(p, QColor(255, 255, 255));
    }};
    all["PicKartovex"] = {300, 300, [](QPainter &p) { logo(p, false); }};
    all["PicLogo"] = {384, 384, [](QPainter &p) { logo(p, true); }};
    all["PicNoDoc"] = {190, 260, [](QPainter &p) {
        page(p, QRectF(6, 6, 178, 248), 40, QColor(246, 246, 246), QColor(180, 180, 180), 4);
        glyph(p, QStringLiteral("?"), QRectF(6, 40, 178, 180), QColor(200, 200, 200), 110);
    }, 0};
    all["PicOk"] = {256, 256, [](QPainter &p) {
        disc(p, QColor(40, 160, 60));
        check(p, QColor(255, 255, 255), 3.6);
    }};
    all["PicSave"] = {96, 96, [](QPainter &p) { floppy(p, QColor(80, 110, 160)); }};
    all["PicSaveWarning"] = {96, 96, [](QPainter &p) {
        floppy(p, QColor(150, 155, 165));
        warningTriangle(p, kOrange, QRectF(14, 13, 17, 16));
        p.save();
        // Centres the half-size exclamation, designed around x 16 from top 10, in the small
        // triangle: 22.5 - 8 = 14.5 puts the bar's centre at x 22.5, and 17 - 5 = 12 puts its top
        // at y 17.
        p.translate(22.5 - 16 * 0.5, 17 - 10 * 0.5);
        p.scale(0.5, 0.5);
        exclamation(p, QColor(255, 255, 255), 10);
        p.restore();
    }};
    all["PicSyncOK"] = {256, 256, [](QPainter &p) { syncPicture(p, 0); }};
    all["PicSyncRight"] = {256, 256, [](QPainter &p) { syncPicture(p, 1); }};
    all["PicSyncLeft"] = {256, 256, [](QPainter &p) { syncPicture(p, 2); }};
    // State 4 is not one of the three named cases, so it takes the red cross.
    all["PicSyncError"] = {256, 256, [](QPainter &p) { syncPicture(p, 4); }};
    return all;
}

// The six message icons, 128 x 128: one flat shape with its glyph cut out.
std::map<QString, Draw> messageIcons()
{
    // Each icon draws its shape, switches to cut, and draws the glyph, which erases it from the
    // shape; Delete has no cut and is only a red cross. No paintOver follows, as nothing is drawn
    // after the glyph.
    std::map<QString, Draw> all;
    all["Information"] = [](QPainter &p) { disc(p, kBlue); cut(p); letterI(p, kInk); };
    all["Success"] = [](QPainter &p) { disc(p, kGreen); cut(p); check(p, kInk, 3.6); };
    all["Error"] = [](QPainter &p) { disc(p, kRed); cut(p); cross(p, kInk, 3.6, 10.5); };
    all["Warning"] = [](QPainter &p) { warningTriangle(p, kOrange); cut(p); exclamation(p, kInk, 11); };
    all["Delete"] = [](QPainter &p) { cross(p, kRed, 6, 5.5); };
    all["Question"] = [](QPainter &p) {
        disc(p, kBlue);
        cut(p);
        glyph(p, QStringLiteral("?"), QRectF(1, 1, 30, 30), kInk, 21);
    };
    return all;
}

// Encodes the image as PNG into memory; a failed save leaves the array empty.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Writes every picture into the folder given first, stopping with 1 at the first write that fails,
// then rewrites the source file given second; too few arguments give 2.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        qWarning("usage: drawpictures <pictures folder> <message icons source>");
        return 2;
    }
    // The folder is not created here, so a missing folder makes the first save fail.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const auto &[name, pic] : pictures()) {
        // PicOk is the one key whose file name differs: it is written as PicOK.png.
        const QString file = name == QLatin1String("PicOk") ? QStringLiteral("PicOK.png") : name + QStringLiteral(".png");
        if (!render(pic.w, pic.h, pic.draw, pic.grid).save(out.filePath(file), "PNG")) {
            qWarning("cannot write %s", qPrintable(file));
            return 1;
        }
    }
    QFile source(QString::fromLocal8Bit(argv[2]));
    if (!source.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QByteArray text = "// Generated by tools/pictures/drawpictures: the message icons as Base64 PNG.\n"
                      "#include \"kit/bvmsg.h\"\n\nnamespace BVMsg {\n\nQByteArray iconBase64(Icon which)\n{\n"
                      "    switch (which) {\n";
    // One case per message icon, in the map's sorted name order, so the file comes out the same on
    // each run for the same drawings.
    for (const auto &[name, draw] : messageIcons()) {
        const QByteArray b64 = png(render(128, 128, draw)).toBase64();
        text += "    case Icon::" + name.toLatin1() + ":\n        return QByteArrayLiteral(\n";
        // The Base64 text is split into 100-character string literals on separate lines; adjacent
        // literals join into one at compile time.
        for (qsizetype i = 0; i < b64.size(); i += 100)
            text += "            \"" + b64.mid(i, 100) + "\"\n";
        text += "        );\n";
    }
    // Values without a case fall out of the switch and get an empty array.
    text += "    }\n    return {};\n}\n\n} // namespace BVMsg\n";
    source.write(text);
    return 0;
}
