// Built into every program of the sanitizer build. Tests start the program with a clean
// environment (as another user, or with env -i), where no ASAN_OPTIONS reaches it: the defaults
// travel with the binary instead. Leaks are left out because Qt, fontconfig and D-Bus keep their
// caches until the process ends.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
