// Preloaded into the sanitizer test run: makes dlclose a no-op, so the GL
// driver that glvnd unloads at exit stays mapped and LeakSanitizer can name
// the module of each allocation it reports (and the suppressions can match).
extern "C" int dlclose(void*) { return 0; }
