// The key table, keyDown, and where each key's press stands towards the
// frames.
#include "app/key_table.h"

#include "core/shared_state.h"

bool keyDown[256] = {};  // by virtual-key code: true from key-down to key-up (see below)

// Where a key's press stands towards the frames, by virtual-key code. A key
// pressed and released within one pass of the loop (a quick tap while a slow
// frame is drawn) would otherwise be gone before any frame looked: its
// key-up is held back until a frame has seen the key-down.
enum KeyLatch : unsigned char {
    keySeen,             // no key-down since the last frame looked
    keyPressUnseen,      // a key-down came since the last frame looked
    keyReleaseHeldBack,  // ... and its key-up too, which the next frame applies
};
static KeyLatch keyLatch[256] = {};

void NoteKeyDown(WPARAM virtualKey) {
    if (virtualKey < sizeof(keyDown)) {
        keyDown[virtualKey] = true;
        keyLatch[virtualKey] = keyPressUnseen;
    }
}

void NoteKeyUp(WPARAM virtualKey) {
    if (virtualKey < sizeof(keyDown)) {
        if (keyLatch[virtualKey] == keySeen) {
            keyDown[virtualKey] = false;
        } else {
            keyLatch[virtualKey] = keyReleaseHeldBack;
        }
    }
}

void NoteKeysSeenByFrame() {
    for (int code = 0; code < 256; ++code) {
        if (keyLatch[code] == keyReleaseHeldBack) {
            keyDown[code] = false;
        }
        keyLatch[code] = keySeen;
    }
}
