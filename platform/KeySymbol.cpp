/*
 * Maps a Qt key to its X keysym, by arithmetic for consecutive ranges and by a switch for the
 * rest.
 */
#include "platform/KeySymbol.h"

#include <qnamespace.h>

quint32 keysymForKey(int key)
{
    if (key == Qt::Key_Space)
        return 0x0020;
    // Letters give the lower-case keysym: Key_C is two past Key_A, hence 'c'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32(key - Qt::Key_A + 'a');
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return quint32(key);
    // The function keys run consecutively in both numberings: F5 gives 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return quint32(0xffbe + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Period:
        return 0x002e;
    case Qt::Key_Comma:
        return 0x002c;
    case Qt::Key_Slash:
        return 0x002f;
    case Qt::Key_Semicolon:
        return 0x003b;
    case Qt::Key_Minus:
        return 0x002d;
    case Qt::Key_Equal:
        return 0x003d;
    default:
        return 0;
    }
}
