#pragma once
// Whether a translucent top-level window really shows what lies behind it. Without a
// compositing manager an X11 server draws such a window opaque, so a dimming layer would
// black out the screen; callers leave translucent windows hidden where this is false.
// Asked afresh each time: a compositor can start or stop while the program runs.

bool TranslucentWindowsWork();
