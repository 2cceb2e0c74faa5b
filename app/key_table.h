// The key table: which keys are down, as the window procedure hears of them
// and as the frames see them. Below both the window procedure and the
// toggle keys, which both work on it.
#ifndef WATCH_APP_KEY_TABLE_H
#define WATCH_APP_KEY_TABLE_H

#include "platform/win32.h"

// A key's WM_KEYDOWN: its keyDown entry is set.
void NoteKeyDown(WPARAM virtualKey);
// A key's WM_KEYUP: its keyDown entry is cleared, except that a key-up coming
// before any frame has seen its key-down leaves the entry set until
// NoteKeysSeenByFrame. Codes beyond the table change nothing.
void NoteKeyUp(WPARAM virtualKey);

// Tells the key table that a frame has looked at it: the key-ups that came
// before any frame saw their key-down now clear their entries, and later
// key-ups clear theirs at once. Called after each frame's keys are handled.
void NoteKeysSeenByFrame();

#endif
