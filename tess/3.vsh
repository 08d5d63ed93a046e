#version 410 core

// The patch's corners pass through unchanged; the evaluation stage places them.
in vec3 position;
out vec3 vPosition;

void main()
{
    vPosition = position;
}
