#pragma once

#include <QList>
#include <QWidget>

#include "kit/controlwindow.h"

// The window of a drawn control tested alone: it answers the look the test
// sets, and keeps what its controls told of the pointer.
class LookWindow : public QWidget, public ControlWindow
{
public:
    bool activeLook() const override { return active; }
    void pointerOverControl(bool over) override { pointerOver << over; }

    bool active = true;
    QList<bool> pointerOver;
};
