#version 440
// Scale colour (or the plain line colour), darkened as the facet tilts; premultiplied out.
layout(location = 0) in float vT;
layout(location = 1) in vec3 vPos;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 mvp;
    vec4 rect;
    vec4 map;
    vec4 misc;
    vec4 color;
    vec4 extra;
};
layout(binding = 1) uniform sampler2D scaleTex;
void main()
{
    vec4 c = misc.w > 0.5 ? texture(scaleTex, vec2((vT * 255.0 + 0.5) / 256.0, 0.5)) : color;
    if (extra.x > 0.0) {
        vec3 n = normalize(cross(dFdx(vPos), dFdy(vPos)));
        c.rgb *= 1.0 - extra.x * (1.0 - abs(n.z));
    }
    float a = c.a * misc.z;
    fragColor = vec4(c.rgb * a, a);
}
