#pragma once
// Whether the calling thread has a current GL context. Needs none itself;
// objects that own GL names use it to skip deletion once the context is gone
// (the names died with it).
//
// The library links neither GLX nor EGL: each call asks the GLX and EGL
// libraries that the process has already loaded (libGLX.so.0 or libGL.so.1
// for glXGetCurrentContext, libEGL.so.1 for eglGetCurrentContext), found at
// run time by name, and is true when either reports a current context. It
// cannot see a context made through a library it does not know by those
// names (OSMesa, a GL library linked statically or loaded under another
// name): for such a context it answers false. It tells nothing about which
// context is current, or about other threads.

namespace tesskit {

bool hasCurrentGlContext();

} // namespace tesskit
