// HQ4X smoothing over red, green and blue; the result is opaque.
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
uniform sampler2D qv_BaseTexture;

float D(vec3 a, vec3 b) { vec3 d = abs(a - b); return d.r + d.g + d.b; }
float S(vec3 a) { return a.r + a.g + a.b; }
vec3 At(vec2 uv) { return texture2D(qv_BaseTexture, uv).rgb; }

void main() {
    const float x = 0.5 / 384.0;
    const float y = 0.5 / 216.0;
    vec2 uv = v_vTexcoord;
    vec3 c = At(uv);
    vec3 i1 = At(uv + vec2(-x, -y) * 0.5);
    vec3 i2 = At(uv + vec2(x, -y) * 0.5);
    vec3 i3 = At(uv + vec2(x, y) * 0.5);
    vec3 i4 = At(uv + vec2(-x, y) * 0.5);
    vec3 o1 = At(uv + vec2(-x, -y));
    vec3 o2 = At(uv + vec2(x, -y));
    vec3 o3 = At(uv + vec2(x, y));
    vec3 o4 = At(uv + vec2(-x, y));
    vec3 s1 = At(uv + vec2(0.0, -y));
    vec3 s2 = At(uv + vec2(x, 0.0));
    vec3 s3 = At(uv + vec2(0.0, y));
    vec3 s4 = At(uv + vec2(-x, 0.0));

    float ko1 = D(o1, c);
    float ko2 = D(o2, c);
    float ko3 = D(o3, c);
    float ko4 = D(o4, c);
    float k1 = min(D(i1, i3), max(ko1, ko3));
    float k2 = min(D(i2, i4), max(ko2, ko4));
    float w1 = k2;
    if (ko3 < ko1) w1 *= ko3 / ko1;
    float w2 = k1;
    if (ko4 < ko2) w2 *= ko4 / ko2;
    float w3 = k2;
    if (ko1 < ko3) w3 *= ko1 / ko3;
    float w4 = k1;
    if (ko2 < ko4) w4 *= ko2 / ko4;
    c = (w1 * o1 + w2 * o2 + w3 * o3 + w4 * o4 + 0.001 * c) / (w1 + w2 + w3 + w4 + 0.001);

    w1 = clamp(-1.10 * S(abs(i1 - c) + abs(i3 - c)) / (0.125 * S(i1 + i3) + 0.33) + 1.00, 0.03, 0.75);
    w2 = clamp(-1.10 * S(abs(i2 - c) + abs(i4 - c)) / (0.125 * S(i2 + i4) + 0.33) + 1.00, 0.03, 0.75);
    w3 = clamp(-1.10 * S(abs(s1 - c) + abs(s3 - c)) / (0.125 * S(s1 + s3) + 0.33) + 1.00, 0.03, 0.75);
    w4 = clamp(-1.10 * S(abs(s2 - c) + abs(s4 - c)) / (0.125 * S(s2 + s4) + 0.33) + 1.00, 0.03, 0.75);
    vec3 result = (w1 * (i1 + i3) + w2 * (i2 + i4) + w3 * (s1 + s3) + w4 * (s2 + s4) + c) /
                  (2.0 * (w1 + w2 + w3 + w4) + 1.0);
    gl_FragColor = vec4(result, 1.0);
}
