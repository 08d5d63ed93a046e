--vertex
#version 410 core
in vec3 position;
uniform mat4 transform;
void main() { gl_Position = transform * vec4(position, 1.0); }
--fragment
#version 410 core
uniform vec4 color;
out vec4 fragColor;
void main() { fragColor = color; }
