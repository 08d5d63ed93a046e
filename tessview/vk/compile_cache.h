#pragma once
// An on-disk cache of what the Vulkan back end makes from stage text: the
// SPIR-V glslang compiles, and the capture stages' wrapped text (whose
// wrapping runs glslang's preprocessor). glslang builds its built-in tables
// for each kind of stage on first use in a process, about 20 ms each, so a
// run whose stages were all made before skips glslang altogether, as Mesa's
// shader cache spares GL the driver's compile. No Vulkan device needed.
//
// An entry is found by its key: the caller's whole input (the kind of
// result, the stage, its text), to which the cache adds the running
// program's build (its GNU build id) and glslang's version, so an entry never
// outlives the code that made it. Each entry is one file named by a hash of
// the key; it keeps the key itself, and an entry whose key, format or size
// does not match is not used. Only successes are stored: a stage that does
// not compile is compiled again, with its messages, every time.
//
// The folder: $TESSVIEW_CACHE_DIR, else $XDG_CACHE_HOME/tessview, else
// $HOME/.cache/tessview. Entries go to a folder of the build's own in it
// (its id in hex, marked by a file "tessview-compile-cache"), made when first
// written; making it removes the marked folders of other builds, so the
// cache keeps one build's entries. TESSVIEW_CACHE_DISABLE=1 turns it off. Failures to read or write
// only cost the compile: the cache never prints and never fails a run.

#include <string>

namespace tessview {

// The value stored under key; false when there is none usable.
bool loadCached(const std::string& key, std::string& value);
// Stores value under key, atomically (a reader sees the old file or the new).
void storeCached(const std::string& key, const std::string& value);

// The folder in use; empty when the cache is off or no folder can be named.
std::string compileCacheDir();

} // namespace tessview
