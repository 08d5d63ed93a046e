#pragma once
// Whether the calling thread has a current GL context. Needs none itself;
// objects that own GL names use it to skip deletion once the context is gone
// (the names died with it).

namespace tesskit {

bool hasCurrentGlContext();

} // namespace tesskit
