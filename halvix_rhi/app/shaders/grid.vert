#version 440
// A grid node lifted by its value; t is the node's place on the colour scale.
layout(location = 0) in vec2 uv;
layout(location = 1) in float value;
layout(location = 0) out float vT;
layout(location = 1) out vec3 vPos;
layout(std140, binding = 0) uniform buf {
    mat4 mvp;
    vec4 rect;
    vec4 map;
    vec4 misc;
    vec4 color;
    vec4 extra;
};
void main()
{
    float h = value * map.x + map.y;
    float t = map.z > 0.5 ? abs(h) : (h + 1.0) * 0.5;
    t = clamp(t, 0.0, 1.0);
    if (map.w > 1.5)
        t = min(floor(t * (map.w - 1.0)), map.w - 1.0) / (map.w - 1.0);
    vec3 p = vec3(rect.x + uv.x * rect.z, rect.y + uv.y * rect.w, clamp(h, -1.0001, 1.0001) * misc.x + misc.y);
    vT = t;
    vPos = p;
    gl_Position = mvp * vec4(p, 1.0);
}
