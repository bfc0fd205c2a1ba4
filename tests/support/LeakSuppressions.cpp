// LeakSanitizer's default suppressions for every test binary: fontconfig keeps the font configuration
// and its pattern caches for the life of the process (pango reads them when text is measured or drawn),
// and never frees them before exit. Those are the library's process caches, not leaks of ours.
// Likewise SDL2 keeps per-thread state (its error text) of the live window's thread, and the
// D-Bus connection it opens for the desktop session, until the process ends.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libSDL2-2.0.so\nleak:libdbus-1.so\n";
}
