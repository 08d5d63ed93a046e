# Writes OUT, a C++ file holding each of FILES as a NUL-ended char array
# named by NAMES (in tessview's namespace), so the page's HTML, CSS and script
# stay files a reader opens with highlighting.
#   cmake -DOUT=page.cpp "-DNAMES=kA;kB" "-DFILES=a.html;b.js" -P embed.cmake
set(text "// Made by embed.cmake from tessview/report/: edit those files.\nnamespace tessview {\n")
foreach(name file IN ZIP_LISTS NAMES FILES)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND text "extern const char ${name}[] = {${bytes}'\\0'};\n")
endforeach()
string(APPEND text "} // namespace tessview\n")
file(WRITE "${OUT}" "${text}")
