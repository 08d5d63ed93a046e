// The tail of the surface capture's evaluation stage (surface_stages.h),
// after the program's own stage with its main renamed: each vertex of
// every primitive the tessellator makes writes its patch and the
// gl_Position the program's stage wrote.
#undef main
${PATCH_DECLARATIONS}
flat out int tessview_patch;
out vec4 tessview_position;
void main() {
  tessview_user_main();
  tessview_patch = ${PATCH_NUMBER};
  tessview_position = gl_Position;
}
