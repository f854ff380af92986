// HQ2X smoothing over all four channels.
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
uniform sampler2D qv_BaseTexture;

float D(vec4 a, vec4 b) { vec4 d = abs(a - b); return d.r + d.g + d.b + d.a; }
float S(vec4 a) { return a.r + a.g + a.b + a.a; }

void main() {
    const float x = 0.5 / 384.0;
    const float y = 0.5 / 216.0;
    vec2 uv = v_vTexcoord;
    vec4 c00 = texture2D(qv_BaseTexture, uv + vec2(-x, -y));
    vec4 c10 = texture2D(qv_BaseTexture, uv + vec2(0.0, -y));
    vec4 c20 = texture2D(qv_BaseTexture, uv + vec2(x, -y));
    vec4 c01 = texture2D(qv_BaseTexture, uv + vec2(-x, 0.0));
    vec4 c11 = texture2D(qv_BaseTexture, uv);
    vec4 c21 = texture2D(qv_BaseTexture, uv + vec2(x, 0.0));
    vec4 c02 = texture2D(qv_BaseTexture, uv + vec2(-x, y));
    vec4 c12 = texture2D(qv_BaseTexture, uv + vec2(0.0, y));
    vec4 c22 = texture2D(qv_BaseTexture, uv + vec2(x, y));

    float md1 = D(c00, c22);
    float md2 = D(c02, c20);
    float w1 = D(c22, c11) * md2;
    float w2 = D(c02, c11) * md1;
    float w3 = D(c00, c11) * md2;
    float w4 = D(c20, c11) * md1;
    float t1 = w1 + w3;
    float t2 = w2 + w4;
    float ww = max(t1, t2) + 0.0001;
    c11 = (w1 * c00 + w2 * c20 + w3 * c22 + w4 * c02 + ww * c11) / (t1 + t2 + ww);

    float lc1 = -0.25 / (0.12 * S(c10 + c12 + c11) + 0.25);
    float lc2 = -0.25 / (0.12 * S(c01 + c21 + c11) + 0.25);
    w1 = clamp(lc1 * D(c11, c10) + 0.325, -0.05, 0.25);
    w2 = clamp(lc2 * D(c11, c21) + 0.325, -0.05, 0.25);
    w3 = clamp(lc1 * D(c11, c12) + 0.325, -0.05, 0.25);
    w4 = clamp(lc2 * D(c11, c01) + 0.325, -0.05, 0.25);
    gl_FragColor = w1 * c10 + w2 * c21 + w3 * c12 + w4 * c01 + (1.0 - w1 - w2 - w3 - w4) * c11;
}
