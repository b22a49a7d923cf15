#pragma once

#include <QDate>
#include <QPoint>
#include <QWidget>

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "editor/bvcalender_logic.h"
#include "kit/languages.h"

class QEventLoop;
class QLabel;
class QPainter;
class QTimer;
class BVCalender;

// A child of the calendar that draws nothing by itself: it hands its paint,
// press, release, enter and leave to the calendar's handlers, itself first.
class CalenderCanvas : public QWidget
{
    Q_OBJECT

public:
    enum class Role { Day, LeftB, LeftS, ToDay, RightS, RightB };

    CalenderCanvas(BVCalender *owner, Role role, int index);

    Role role() const { return m_role; }
    int Index() const { return m_index; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    BVCalender *m_owner;
    Role m_role;
    int m_index;
};

// The date picker: a balloon pop-up with one month as six weeks of seven
// days, year and month arrows and a dot for the current month. PopUp opens
// it under a date field, waits in a nested event loop and returns the picked
// day, or a null date when the balloon was dismissed (Escape, a press outside
// it, the application losing activation, the balloon losing the focus).
//
// Positions are in pixels from the balloon's top-left corner at its design
// size of 268 x 242; every child keeps its distance to the right and bottom
// edges when PopUp gives the balloon another size.
class BVCalender : public QWidget
{
    Q_OBJECT

public:
    explicit BVCalender(QWidget *parent = nullptr);
    ~BVCalender() override;

    // Opens on `date` (today when null) with that day selected; (x, y) is the
    // point of the parent window the arrow points at, arrowPos the arrow's
    // offset from the middle of its edge, tag the caller's number (kept in
    // Tag). A call made while another PopUp still waits returns a null date
    // at once and leaves the open balloon to its first caller.
    QDate PopUp(const QDate &date, int x, int y, int arrowPos, int tag);

    // Rebuilds the title, the captions and the 42 cells for CalDate's month.
    void SubCalender();

    // The balloon's opacity in percent.
    void setAlphaValue(int percent);

    // The children, by their names.
    CalenderCanvas *CanvasJour(int index) const { return m_cells.at(index); }
    QLabel *LabelDay(int index) const { return m_captions.at(index); }
    CalenderCanvas *ButtonLeftB() const { return m_leftB; }
    CalenderCanvas *ButtonLeftS() const { return m_leftS; }
    CalenderCanvas *ButtonToDay() const { return m_toDay; }
    CalenderCanvas *ButtonRightS() const { return m_rightS; }
    CalenderCanvas *ButtonRightB() const { return m_rightB; }
    QTimer *TimerStart() const { return m_timerStart; }
    QTimer *TimerClose() const { return m_timerClose; }

    // Localised weekday abbreviations (0 Sunday ... 6 Saturday) and month
    // names (1 January ... 12 December).
    static constexpr Languages::Text Cons_D[7] = {
        {u"BVCalender.Cons_D0", u"Dim"},
        {u"BVCalender.Cons_D1", u"Lun"},
        {u"BVCalender.Cons_D2", u"Mar"},
        {u"BVCalender.Cons_D3", u"Mer"},
        {u"BVCalender.Cons_D4", u"Jeu"},
        {u"BVCalender.Cons_D5", u"Ven"},
        {u"BVCalender.Cons_D6", u"Sam"},
    };
    static constexpr Languages::Text Cons_M[12] = {
        {u"BVCalender.Cons_M1", u"Janvier"},
        {u"BVCalender.Cons_M2", u"Février"},
        {u"BVCalender.Cons_M3", u"Mars"},
        {u"BVCalender.Cons_M4", u"Avril"},
        {u"BVCalender.Cons_M5", u"Mai"},
        {u"BVCalender.Cons_M6", u"Juin"},
        {u"BVCalender.Cons_M7", u"Juillet"},
        {u"BVCalender.Cons_M8", u"Août"},
        {u"BVCalender.Cons_M9", u"Septembre"},
        {u"BVCalender.Cons_M10", u"Octobre"},
        {u"BVCalender.Cons_M11", u"Novembre"},
        {u"BVCalender.Cons_M12", u"Décembre"},
    };
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_D[0], Cons_D[1], Cons_D[2], Cons_D[3], Cons_D[4], Cons_D[5],
        Cons_D[6], Cons_M[0], Cons_M[1], Cons_M[2], Cons_M[3], Cons_M[4], Cons_M[5], Cons_M[6], Cons_M[7], Cons_M[8],
        Cons_M[9], Cons_M[10], Cons_M[11]};

    // What the wait reads of the pointer: the button state and the position
    // in screen pixels. Tests replace it; null restores the real pointer.
    struct Pointer
    {
        bool buttonDown = false;
        QPoint globalPos;
    };
    void setPointerProbe(std::function<Pointer()> probe);

    // Handlers of the day cells and the header buttons.
    void CanvasJour_Paint(CalenderCanvas *cell, QPainter &g);
    bool CanvasJour_MouseDown(CalenderCanvas *cell, int x, int y);
    void CanvasJour_MouseUp(CalenderCanvas *cell, int x, int y);
    void CanvasJour_MouseEnter(CalenderCanvas *cell);
    void CanvasJour_MouseExit(CalenderCanvas *cell);
    void Button_Paint(CalenderCanvas *button, QPainter &g);
    bool Button_MouseDown(CalenderCanvas *button, int x, int y);
    void Button_MouseUp(CalenderCanvas *button, int x, int y);
    void Button_MouseEnter(CalenderCanvas *button);
    void Button_MouseExit(CalenderCanvas *button);
    void TimerStart_Action();
    void TimerClose_Action();

    // State, read by the drawing and by the date fields.
    QDate CalDate;        // a day of the shown month
    QString Month;        // the title: month name, two blanks, year
    BVCalenderLogic::Cells Items{};
    int SelDay = 0;       // day of the year of the date PopUp opened on
    int SelYear = 0;
    int alphaValue = 0;   // opacity in percent, as last applied
    const QWidget *MouseOver = nullptr; // the cell or button under the pointer or held
    int FirstDayOfWeek = 1; // 0 Sunday, anything else Monday
    int arrowPos = 0;
    bool myClose = false; // ends PopUp's wait
    QDate RetDate;        // the picked day; null until one is picked
    int Arrow = 2;        // 0 no arrow, 1 arrow on the left edge, 2 on the top edge
    int Tag = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    CalenderCanvas *makeCell(int index);
    CalenderCanvas *makeButton(CalenderCanvas::Role role, QRect designRect);
    QLabel *makeCaption(int column);
    QTimer *makeTimer(void (BVCalender::*action)());
    void place(QWidget *child, QRect designRect);
    void stepMonth(CalenderCanvas *button);
    void onPoll();
    Pointer pointer() const;
    // Translucent, or opaque and cut to its outline: chosen once, before the
    // balloon first shows.
    void chooseSurface();
    void applyShape();

    std::array<CalenderCanvas *, BVCalenderLogic::CellCount> m_cells{};
    std::array<QLabel *, 7> m_captions{};
    CalenderCanvas *m_leftB = nullptr;
    CalenderCanvas *m_leftS = nullptr;
    CalenderCanvas *m_toDay = nullptr;
    CalenderCanvas *m_rightS = nullptr;
    CalenderCanvas *m_rightB = nullptr;
    QTimer *m_timerStart = nullptr;
    QTimer *m_timerClose = nullptr;
    QTimer *m_poll = nullptr;
    QEventLoop *m_loop = nullptr;
    bool m_shaped = false; // no translucent windows: cut to the outline, no shadow
    bool m_surfaceChosen = false;
    bool m_firstWait = false;
    std::function<Pointer()> m_probe;
    // Each child with its top-left corner at the design size.
    std::vector<std::pair<QWidget *, QPoint>> m_designPos;
};
