#pragma once

#include <QString>

// What a panel's selectors and key field hold at the moment of an operation:
// selector positions as the selectors give them (-1 when nothing is
// selected) and texts exactly as typed.

struct AesPanelSettings { // the AES and the AES GCM panel
    int mode = 0;
    int format = 0;
    int keyLength = 0;
    QString key;
};

struct SpeckPanelSettings {
    int mode = 0;
    int format = 0;
    int keyLength = 0;
    QString key;
};

struct SalsaPanelSettings { // the mode selector is stored but not used by the engine
    int format = 0;
    int keyLength = 0;
    QString key;
};

struct RsaPanelSettings {
    int keyLength = 0;
    int format = 0;
};

struct Sha3PanelSettings {
    int type = 0;
    int format = 0;
    int length = 0;
    int size = 0;
    QString outputBytes; // SHAEdit2: a count of bytes, for "Extended"
};
