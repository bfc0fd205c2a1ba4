// Leaks the leak checker reports that are not ours: fontconfig keeps its
// configuration and font patterns for the life of the process (pango reaches it
// when text is measured or drawn), and frees them only at its own teardown,
// which no program calls at exit.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
