#pragma once
// Reports a driver that crashes while tessview draws the user's stages.
//
// A user's stages can make a driver fault (a null read inside its shader
// compiler, say). While a DriverCrashGuard lives, a fault of SIGSEGV, SIGBUS,
// SIGILL or SIGFPE in any thread whose instruction lies outside tessview's
// own executable ends the process with status 1 after writing
// kDriverCrashLine (with the signal's number) to stderr. A fault in
// tessview's own code, or one of those signals sent by another process, goes
// to the handler there was before (the default one, or a sanitizer's), so
// that other crashes stay crashes.
//
// Arm it around the calls that draw the user's stages and the read-backs
// that wait for those draws (a driver may defer its work to them). Guards
// nest: the first installs the handlers, the last restores those before.
// Needs no GL context; for one thread (the GL thread) to make and end.
// Copying is disabled.

namespace tessview {

// printf-style: the signal's number goes in for %d.
extern const char kDriverCrashLine[];

class DriverCrashGuard {
public:
  DriverCrashGuard();
  ~DriverCrashGuard();
  DriverCrashGuard(const DriverCrashGuard&) = delete;
  DriverCrashGuard& operator=(const DriverCrashGuard&) = delete;
};

} // namespace tessview
