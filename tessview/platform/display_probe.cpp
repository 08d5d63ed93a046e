#include "tessview/platform/display_probe.h"

namespace tessview {

bool DisplayProbe::open(const char* name) {
  close();
  connection = XOpenDisplay(name);
  return connection != nullptr;
}

bool DisplayProbe::hasGlx() const {
  int opcode = 0, event = 0, error = 0;
  return connection && XQueryExtension(connection, "GLX", &opcode, &event, &error);
}

void DisplayProbe::close() {
  if (connection)
    XCloseDisplay(connection);
  connection = nullptr;
}

} // namespace tessview
