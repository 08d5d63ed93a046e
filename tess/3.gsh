#version 410 core

// Passes each generated triangle on as it is: one triangle out per triangle in.
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

in vec3 tePatchDistance[];
out vec3 gPatchDistance;

void main()
{
    for (int i = 0; i < 3; ++i) {
        gPatchDistance = tePatchDistance[i];
        gl_Position = gl_in[i].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
