#version 410 core

// Lines near the patch's border are brighter, inner lines a cooler tone.
in vec3 gPatchDistance;
out vec4 fragColor;

void main()
{
    float edge = min(min(gPatchDistance.x, gPatchDistance.y), gPatchDistance.z);
    vec3 inner = vec3(0.35, 0.75, 1.0);
    vec3 border = vec3(1.0, 0.9, 0.4);
    fragColor = vec4(mix(border, inner, smoothstep(0.0, 0.02, edge)), 1.0);
}
