// GScreenColor: a colour on the screen, red, green and blue from 0.0 to 1.0
// (no alpha).
#pragma once

struct GScreenColor {
    double fRed = 0.0;
    double fGreen = 0.0;
    double fBlue = 0.0;
};
