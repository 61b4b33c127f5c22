#version 440
// The sprite images are premultiplied already.
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 fragColor;
layout(binding = 1) uniform sampler2D tex;
void main()
{
    fragColor = texture(tex, vUv);
}
