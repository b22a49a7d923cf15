// Draws every interface picture (at its shown, half size, with its name) and
// every drawn control of the kit in its states onto one sheet.
//   sheet <output.png>

#include "kit/button.h"
#include "kit/bvmsg.h"
#include "kit/bvmsgdialog.h"
#include "kit/bvswitch.h"
#include "kit/menubutton.h"
#include "kit/pictures.h"
#include "kit/retinacanvas.h"
#include "kit/splitter.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

// The zero-delay timer is queued before run is called, so it fires once an event loop processes
// events while the dialog is up; the lambda takes the active modal widget as the dialog, grabs it
// into shot and closes it with done(0), after which the grabbed image is returned.
QImage dialogShot(BVMsg::Operation op, const QString &title, const QString &text, QWidget *parent = nullptr)
{
    QImage shot;
    QTimer::singleShot(0, [&shot] {
        auto *d = qobject_cast<BVMsg::Dialog *>(QApplication::activeModalWidget());
        shot = d->grab().toImage();
        d->done(0);
    });
    BVMsg::Dialog dialog(parent);
    dialog.run(op, title, text, parent);
    return shot;
}

// The widget is shown before grab so the image is taken of a shown widget at its current size.
QImage widgetShot(QWidget &w)
{
    w.show();
    return w.grab().toImage();
}

// Text is 10 pixels high and kept to a 150 by 14 box, the same 150-pixel width as the narrowest
// picture cell.
void label(QPainter &p, int x, int y, const QString &text)
{
    p.setPen(QColor(60, 60, 60));
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    p.drawText(QRect(x, y, 150, 14), Qt::AlignLeft | Qt::AlignTop, text);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // With no argument the sheet is written to sheet.png in the working directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sheet.png");

    // The canvas starts at a fixed 1600 by 2000 and is cut down to the used height before saving.
    QImage sheet(1600, 2000, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(236, 236, 236));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // Pictures, half size, in cells of 150 x (picture + name).
    const QStringList names = QDir(QStringLiteral(":/pictures")).entryList({QStringLiteral("*.png")}, QDir::Files,
                                                                          QDir::Name);
    // rowHeight holds the tallest picture in the current row, so the next row starts below it.
    int x = 10, y = 10, rowHeight = 0;
    for (const QString &file : names) {
        const QImage pic(QStringLiteral(":/pictures/") + file);
        // Pictures are halved, and the height is kept between 1 and 200: a 300 by 600 picture
        // gives w 150 and h 200.
        const int w = std::max(1, pic.width() / 2), h = std::min(200, std::max(1, pic.height() / 2));
        // A cell is at least 150 wide; when it would pass 1590 the row wraps, moving down by the
        // tallest picture plus 22 for its name.
        if (x + std::max(w, 150) > 1590) {
            x = 10;
            y += rowHeight + 22;
            rowHeight = 0;
        }
        p.fillRect(QRect(x, y, w, h), QColor(255, 255, 255));
        // Only the top h*2 source rows are drawn, so a height-capped picture is cropped, not
        // squashed: the 600-high example shows its top 400 rows in 200 pixels.
        p.drawImage(QRectF(x, y, w, h), pic, QRectF(0, 0, pic.width(), std::min(pic.height(), h * 2)));
        label(p, x, y + h + 2, file.chopped(4));
        x += std::max(w, 150) + 8;
        rowHeight = std::max(rowHeight, h);
    }
    y += rowHeight + 30;

    // Toolbar buttons in their four looks, normal and light palette.
    const QImage shapes[] = {Pictures::PicButDB(), Pictures::PicButList(), Pictures::PicButAdd(),
                             Pictures::PicButShare(), Pictures::PicPLeft()};
    x = 10;
    for (bool invers : {false, true}) {
        if (invers)
            p.fillRect(QRect(x - 4, y - 4, 5 * 4 * 46 + 8, 44), QColor(60, 60, 60));
        for (const QImage &shape : shapes) {
            for (int look = 0; look < 4; ++look) {
                // A fresh button is made for each look, sized to half its shape, and ButPic(look)
                // is scaled to that size.
                MenuButton b;
                b.isInvers = invers;
                b.resize(shape.width() / 2, shape.height() / 2);
                b.setBackdrop(shape);
                b.show();
                p.drawImage(x, y, b.ButPic(look).scaled(b.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                x += 46;
            }
        }
        x = 10;
        y += 50;
    }
    MenuSplitter sep;
    sep.resize(4, 32);
    p.drawImage(10, y, widgetShot(sep));
    VSplit line;
    line.resize(3, 60);
    p.drawImage(30, y, widgetShot(line));
    Splitter grip;
    grip.resize(12, 24);
    grip.setBackdrop(Pictures::PicSplitter());
    p.drawImage(50, y, widgetShot(grip));
    Button close;
    close.resize(22, 22);
    // The close button is drawn only through its Paint signal, so drawCloseButton must be
    // connected before the grab.
    QObject::connect(&close, &Button::Paint, &close, [&close](QPainter *cp) { drawCloseButton(close, *cp); });
    p.drawImage(80, y, widgetShot(close));
    RetinaCanvas canvas;
    canvas.resize(64, 64);
    canvas.setBackdrop(Pictures::PicDB());
    p.drawImage(120, y, widgetShot(canvas));
    int sx = 200;
    // Each tuple is on, PosX and enabled; every switch is painted into an 80 by 22 image and drawn
    // at double size, 180 pixels apart, the last one disabled.
    for (auto [on, pos, enabled] : {std::tuple{false, 0, true}, std::tuple{true, 50, true}, std::tuple{true, 20, true},
                                    std::tuple{false, 30, true}, std::tuple{true, 50, false}}) {
        QImage img(80, 22, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter sp(&img);
        SwitchState s;
        s.isON = on;
        s.PosX = pos;
        paintSwitch(sp, s, 80, 22, enabled);
        sp.end();
        p.drawImage(QRect(sx, y, 160, 44), img);
        sx += 180;
    }
    y += 80;

    // Message dialogs.
    x = 10;
    // dialogRow holds the tallest dialog in the current row.
    int dialogRow = 0;
    const struct { BVMsg::Operation op; const char *title; const char *text; } messages[] = {
        {BVMsg::Operation::Info, "Information", "Un message d'information sur une ligne."},
        {BVMsg::Operation::Ok, "Les données ont été copiées avec succès.", ""},
        {BVMsg::Operation::Error, "L'erreur suivante s'est produite lors de la dernière opération:",
         "no such table: <b>Item</b>"},
        {BVMsg::Operation::Warning, "Une erreur s'est produite lors de la sauvegarde!\rVeuillez vérifier que vous "
                                    "possédez les droits d'écriture à cet emplacement.", "Texte."},
        {BVMsg::Operation::Delete, "Voulez-vous réellement supprimer cet enregistrement?",
         "Le fichier sera déplacé dans la corbeille."},
        {BVMsg::Operation::Ask, "Les modifications n'ont pas été enregistrées.",
         "Souhaitez-vous enregistrer ces données?"},
    };
    for (const auto &m : messages) {
        const QImage shot = dialogShot(m.op, QString::fromUtf8(m.title), QString::fromUtf8(m.text));
        // Dialogs wrap like the pictures, at 1590 with 10-pixel gaps.
        if (x + shot.width() > 1590) {
            x = 10;
            y += dialogRow + 10;
            dialogRow = 0;
        }
        p.drawImage(x, y, shot);
        x += shot.width() + 10;
        dialogRow = std::max(dialogRow, shot.height());
    }
    p.end();
    // The sheet is cut to 10 pixels below the last dialog row, but never beyond the original 2000.
    sheet = sheet.copy(0, 0, 1600, std::min(2000, y + dialogRow + 10));
    // The exit code is 0 when the image is saved and 1 when saving fails.
    return sheet.save(out) ? 0 : 1;
}
