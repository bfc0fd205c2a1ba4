// LeakSanitizer's default suppressions for every test binary: fontconfig keeps the font configuration
// and its pattern caches for the life of the process (pango reads them when text is measured or drawn),
// and never frees them before exit. Those are the library's process caches, not leaks of ours.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
