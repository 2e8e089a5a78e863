#pragma once

#include <QtGlobal>

// The X keysym of a Qt key, for the keys a global shortcut is made of
// (letters, digits, F1–F24, Space, Return, Tab and a few punctuation keys);
// 0 for any other key.
quint32 keysymForKey(int key);
